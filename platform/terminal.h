// The terminal back end of the PC: the text screen shown on the user's
// terminal, keys and mouse read from it, the terminal given back exactly as
// it was on mode 3, at exit and on the signals that end the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc::terminal {

// While the terminal is smaller than the program's screen, a notice shows
// instead of the screen and only one key reaches the program: the one that
// ends it, since nothing else could be seen to act.
struct TooSmall {
  // The notice's lines, shown centred, for a terminal of `columns` x `rows`
  // that needs to be `needed_columns` x `needed_rows`.
  std::function<std::vector<std::string>(int needed_columns, int needed_rows, int columns,
                                         int rows)>
      notice;
  uint16_t key_word = 0;   // the key that passes,
  uint16_t key_flags = 0;  // held with any of these shift flags (0: whatever is held)
};

// Installs the back end over standard input and output. False, with the
// reason in `reason`, when they are not a terminal of a usable type (not a
// tty, TERM unset, "dumb" or unknown); the machine is then left alone.
bool install(TooSmall too_small, std::string* reason);

}  // namespace pc::terminal
