#include "platform/terminfo.h"

#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace pc::term {
namespace {

std::string capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::string();
  return std::string(value);
}

struct KeyCapability {
  const char* name;
  Key key;
  uint8_t modifiers;
};

const KeyCapability kKeyCapabilities[] = {
    {"kcuu1", Key::kUp, 0},       {"kcud1", Key::kDown, 0},      {"kcub1", Key::kLeft, 0},
    {"kcuf1", Key::kRight, 0},    {"khome", Key::kHome, 0},      {"kend", Key::kEnd, 0},
    {"kpp", Key::kPageUp, 0},     {"knp", Key::kPageDown, 0},    {"kich1", Key::kInsert, 0},
    {"kdch1", Key::kDelete, 0},   {"kb2", Key::kPad5, 0},        {"kcbt", Key::kBackTab, 0},
    {"kent", Key::kKeypadEnter, 0}, {"kf1", Key::kF1, 0},        {"kf2", Key::kF2, 0},
    {"kf3", Key::kF3, 0},         {"kf4", Key::kF4, 0},          {"kf5", Key::kF5, 0},
    {"kf6", Key::kF6, 0},         {"kf7", Key::kF7, 0},          {"kf8", Key::kF8, 0},
    {"kf9", Key::kF9, 0},         {"kf10", Key::kF10, 0},        {"kf11", Key::kF11, 0},
    {"kf12", Key::kF12, 0},       {"kri", Key::kUp, kModShift},  {"kind", Key::kDown, kModShift},
    {"kLFT", Key::kLeft, kModShift}, {"kRIT", Key::kRight, kModShift},
    {"kHOM", Key::kHome, kModShift}, {"kEND", Key::kEnd, kModShift},
    {"kIC", Key::kInsert, kModShift}, {"kDC", Key::kDelete, kModShift},
    {"kPRV", Key::kPageUp, kModShift}, {"kNXT", Key::kPageDown, kModShift},
};

}  // namespace

bool load_terminal_type(const char* name, TerminalType* type, std::string* error) {
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(const_cast<char*>(name), STDERR_FILENO, &status) != OK) {
    set_curterm(previous);
    if (error) *error = std::string("the terminal type '") + name + "' is not known";
    return false;
  }
  TERMINAL* mine = cur_term;
  int colours = tigetnum(const_cast<char*>("colors"));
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
    if (bytes.size() >= 2) type->keys.push_back(KeyString{bytes, k.key, k.modifiers});
  }
  set_curterm(previous);
  del_curterm(mine);
  return true;
}

}  // namespace pc::term
