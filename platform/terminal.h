// The terminal back end of the PC: the text screen shown on the user's
// terminal, keys and mouse read from it, the terminal given back exactly as
// it was on mode 3, at exit and on the signals that end the program.
#pragma once

#include <string>

namespace pc::terminal {

// Installs the back end over standard input and output. False, with the
// reason in `reason`, when they are not a terminal of a usable type (not a
// tty, TERM unset, "dumb" or unknown); the machine is then left alone.
bool install(std::string* reason);

}  // namespace pc::terminal
