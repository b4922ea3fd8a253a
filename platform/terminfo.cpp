/*
 * Looks up one terminal type in the terminfo database and copies the few answers the back end
 * needs into a plain struct. The curses library answers from one current entry for the whole
 * process, so the loader makes the named entry current, queries it, then puts the former one back
 * and frees its own. Text capabilities and key strings pass through one helper that turns a
 * missing answer into an empty string.
 */
#include "platform/terminfo.h"

#include <unistd.h>

#include "platform/keys.h"

#include <curses.h>
#include <term.h>

namespace pc::term {
namespace {

std::string capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::string();
  // A copy, because the entry's own storage goes with del_curterm.
  return std::string(value);
}

struct KeyCapability {
  const char* name;
  uint8_t scan_code;
  uint8_t modifiers;
};

const KeyCapability kKeyCapabilities[] = {
    {"kcuu1", scan::kUp, 0}, {"kcud1", scan::kDown, 0}, {"kcub1", scan::kLeft, 0},
    {"kcuf1", scan::kRight, 0}, {"khome", scan::kHome, 0}, {"kend", scan::kEnd, 0},
    {"kpp", scan::kPgUp, 0}, {"knp", scan::kPgDn, 0}, {"kich1", scan::kIns, 0},
    {"kdch1", scan::kDel, 0}, {"kb2", scan::kPad5, 0}, {"kcbt", scan::kTab, 0},
    {"kent", scan::kEnter, 0}, {"kf1", scan::kF1, 0}, {"kf2", scan::kF2, 0},
    {"kf3", scan::kF3, 0}, {"kf4", scan::kF4, 0}, {"kf5", scan::kF5, 0},
    {"kf6", scan::kF6, 0}, {"kf7", scan::kF7, 0}, {"kf8", scan::kF8, 0},
    {"kf9", scan::kF9, 0}, {"kf10", scan::kF10, 0}, {"kf11", scan::kF11, 0},
    {"kf12", scan::kF12, 0}, {"kri", scan::kUp, kModShift}, {"kind", scan::kDown, kModShift},
    {"kLFT", scan::kLeft, kModShift}, {"kRIT", scan::kRight, kModShift},
    {"kHOM", scan::kHome, kModShift},
    {"kEND", scan::kEnd, kModShift}, {"kIC", scan::kIns, kModShift}, {"kDC", scan::kDel, kModShift},
    {"kPRV", scan::kPgUp, kModShift}, {"kNXT", scan::kPgDn, kModShift},
};

}  // namespace

bool load_terminal_type(const char* name, TerminalType* type, std::string* error) {
  TERMINAL* previous = cur_term;
  int status = 0;
  // Given a status pointer, setupterm returns an error instead of printing a message and exiting.
  if (setupterm(const_cast<char*>(name), STDERR_FILENO, &status) != OK) {
    set_curterm(previous);
    if (error) *error = std::string("the terminal type '") + name + "' is not known";
    return false;
  }
  TERMINAL* mine = cur_term;
  int colours = tigetnum(const_cast<char*>("colors"));
  // A missing number comes back negative and becomes 0, not the struct's default of 8.
  type->colours = colours > 0 ? colours : 0;
  type->enter_alternate = capability("smcup");
  type->leave_alternate = capability("rmcup");
  type->keypad_on = capability("smkx");
  type->keypad_off = capability("rmkx");
  type->cursor_hide = capability("civis");
  type->cursor_show = capability("cnorm");
  type->keys.clear();
  for (const KeyCapability& k : kKeyCapabilities) {
    std::string bytes = capability(k.name);
    // Single bytes (Backspace as ^H or ^?) are characters, not keys.
    if (bytes.size() >= 2) type->keys.push_back(KeyString{bytes, k.scan_code, k.modifiers});
  }
  // Switched back first, so that cur_term never points to the freed entry.
  set_curterm(previous);
  del_curterm(mine);
  return true;
}

}  // namespace pc::term
