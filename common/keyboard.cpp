/*
 * Turns raw key reads into a snapshot, key_char and key_code, that lasts until the next check(). A
 * typed character sets key_char and leaves key_code 0; other keys do the reverse, and the state
 * queries compare key_code alone. The modifier queries and get_press_state() ask the BIOS layer at
 * the moment of the call instead. install() and destroy() exchange interrupt vector 9 and do not
 * affect how check() reads keys.
 */
#include "common/keyboard.h"

#include "common/genutil.h"

KEYBOARD_TYPE keyboard;

namespace {

namespace scan = pc::scan;

// The key codes of Home, End, Page Up, Page Down, Insert and Delete, and
// Enter's second one: their scan codes with the top bit set.
constexpr int16_t with_top_bit(uint8_t scan_code) { return int16_t(scan_code | 0x80); }

}  // namespace

KEYBOARD_TYPE::KEYBOARD_TYPE()
    : key_char(0), key_code(0), installed(0), old_handler(nullptr), new_handler(nullptr) {}

KEYBOARD_TYPE::~KEYBOARD_TYPE() { KEYBOARD_TYPE::destroy(); }

void KEYBOARD_TYPE::destroy() {
  key_char = 0;
  key_code = 0;
  // Clearing installed makes a second call, such as the destructor's after an explicit destroy(),
  // leave the vector alone.
  if (installed && old_handler) {
    installed = 0;
    write_log_entry("Replacing Keyboard Interrupt with Original Routine");
    pc::set_vector(9, old_handler);
  }
}

int16_t KEYBOARD_TYPE::install(pc::InterruptHandler handler) {
  if (!handler) return 0;
  write_log_entry("Replacing Keyboard Interrupt");
  // Saved only once, so installing a second handler does not record the first one as the original.
  if (!old_handler) old_handler = pc::get_vector(9);
  pc::set_vector(9, handler);
  new_handler = handler;
  installed = 1;
  return 1;
}

int16_t KEYBOARD_TYPE::get_key() {
  key_char = int16_t(pc::rt_getch());
  return key_char;
}

int16_t KEYBOARD_TYPE::key_hit() { return pc::rt_kbhit() ? 1 : 0; }

int16_t KEYBOARD_TYPE::check() {
  // With no key waiting both fields are cleared, so the previous key is not acted on twice.
  if (!key_hit()) {
    key_char = 0;
    key_code = 0;
    return 0;
  }
  get_key();
  // Backspace, Tab, Enter and Esc arrive as characters but are reported as key codes, with
  // key_char 0 so that they are not taken for text.
  if (key_char != 0) {
    switch (key_char) {
      case '\b': key_code = scan::kBackspace; key_char = 0; break;
      case '\t': key_code = scan::kTab; key_char = 0; break;
      case '\r': key_code = scan::kEnter; key_char = 0; break;
      case 0x1B: key_code = scan::kEsc; key_char = 0; break;
      default: key_code = 0; break;
    }
    return 1;
  }
  // A first read of 0 announces an extended key, whose scan code comes with a second read.
  key_char = get_key();
  switch (key_char) {
    case scan::kHome:
    case scan::kPgUp:
    case scan::kEnd:
    case scan::kPgDn:
    case scan::kIns:
    // The top bit marks these six keys: a scan code of 0x47 is stored as 0xC7, which is 199 and
    // still positive in int16_t.
    case scan::kDel: key_code = with_top_bit(uint8_t(key_char)); break;
    // Keypad minus types '+': the design's mapping, kept as it is, though
    // it reads like a slip.
    case scan::kPadMinus: key_char = '+'; key_code = 0; return 1;
    // Returns here because the code after the switch would clear key_char.
    case scan::kPad5: key_char = '5'; key_code = 0; return 1;
    default: key_code = key_char; break;
  }
  key_char = 0;
  return 1;
}

int16_t KEYBOARD_TYPE::get_enter_state() {
  return key_code == scan::kEnter || key_code == with_top_bit(scan::kEnter);
}
int16_t KEYBOARD_TYPE::get_esc_state() { return key_code == scan::kEsc; }
int16_t KEYBOARD_TYPE::get_up_state() { return key_code == scan::kUp; }
int16_t KEYBOARD_TYPE::get_down_state() { return key_code == scan::kDown; }
int16_t KEYBOARD_TYPE::get_left_state() { return key_code == scan::kLeft; }
int16_t KEYBOARD_TYPE::get_right_state() { return key_code == scan::kRight; }
// check() stores the form with the top bit; the plain scan code is accepted as well.
int16_t KEYBOARD_TYPE::get_home_state() {
  return key_code == scan::kHome || key_code == with_top_bit(scan::kHome);
}
int16_t KEYBOARD_TYPE::get_end_state() {
  return key_code == scan::kEnd || key_code == with_top_bit(scan::kEnd);
}
int16_t KEYBOARD_TYPE::get_pgup_state() {
  return key_code == scan::kPgUp || key_code == with_top_bit(scan::kPgUp);
}
int16_t KEYBOARD_TYPE::get_pgdn_state() {
  return key_code == scan::kPgDn || key_code == with_top_bit(scan::kPgDn);
}
int16_t KEYBOARD_TYPE::get_bs_state() { return key_code == scan::kBackspace; }
int16_t KEYBOARD_TYPE::get_del_state() {
  return key_code == with_top_bit(scan::kDel) || key_code == scan::kDel;
}
int16_t KEYBOARD_TYPE::get_ctrlhome_state() { return key_code == scan::kCtrlHome; }
int16_t KEYBOARD_TYPE::get_ctrlend_state() { return key_code == scan::kCtrlEnd; }

// Reads a key of its own without touching the snapshot, and returns 0 at once if none waits. k may
// be either a scan code or a character.
int16_t KEYBOARD_TYPE::get_press_state(int16_t k) {
  if (!pc::bios_key_waiting()) return 0;
  uint16_t word = pc::bios_read_key();
  return k == pc::scan_code_of(word) || k == pc::character_of(word);
}

int16_t KEYBOARD_TYPE::get_alt_state() {
  return (pc::bios_shift_flags() & (pc::kAlt | pc::kLeftAlt | pc::kRightAlt)) != 0;
}
int16_t KEYBOARD_TYPE::get_ctrl_state() {
  return (pc::bios_shift_flags() & (pc::kCtrl | pc::kLeftCtrl | pc::kRightCtrl)) != 0;
}
int16_t KEYBOARD_TYPE::get_shift_state() {
  return (pc::bios_shift_flags() & (pc::kLeftShift | pc::kRightShift)) != 0;
}

// Joins the snapshot's key with the modifier's state now, so Alt must still be down when this is
// asked. The match is exact: for Home, k needs the top bit.
int16_t KEYBOARD_TYPE::get_alt_key(int16_t k) { return key_code == k && get_alt_state(); }
int16_t KEYBOARD_TYPE::get_ctrl_key(int16_t k) { return key_code == k && get_ctrl_state(); }
int16_t KEYBOARD_TYPE::get_shift_key(int16_t k) { return key_code == k && get_shift_state(); }
