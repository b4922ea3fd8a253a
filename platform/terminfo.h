// What the terminfo entry of a terminal type says about the few things the
// terminal back end takes from it. The only file that includes <term.h>,
// whose capability macros would otherwise collide with ordinary names.
#pragma once

#include <string>
#include <vector>

#include "platform/term_input.h"

namespace pc::term {

struct TerminalType {
  int colours = 8;
  std::string enter_alternate;  // smcup; empty where the type has no alternate screen
  std::string leave_alternate;  // rmcup
  std::string keypad_on;        // smkx
  std::string keypad_off;       // rmkx
  std::string cursor_hide;      // civis
  std::string cursor_show;      // cnorm
  std::vector<KeyString> keys;
};

// Reads the entry of `name`; false with a reason when there is none. The
// current terminfo entry of the process is left as it was.
bool load_terminal_type(const char* name, TerminalType* type, std::string* error);

}  // namespace pc::term
