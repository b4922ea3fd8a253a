#include "common/keyboard.h"

#include "common/genutil.h"

KEYBOARD_TYPE keyboard;

KEYBOARD_TYPE::KEYBOARD_TYPE()
    : key_char(0), key_code(0), installed(0), old_handler(nullptr), new_handler(nullptr) {}

KEYBOARD_TYPE::~KEYBOARD_TYPE() { KEYBOARD_TYPE::destroy(); }

void KEYBOARD_TYPE::destroy() {
  key_char = 0;
  key_code = 0;
  if (installed && old_handler) {
    installed = 0;
    write_log_entry("Replacing Keyboard Interrupt with Original Routine");
    pc::set_vector(9, old_handler);
  }
}

int16_t KEYBOARD_TYPE::install(pc::InterruptHandler handler) {
  if (!handler) return 0;
  write_log_entry("Replacing Keyboard Interrupt");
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
  if (!key_hit()) {
    key_char = 0;
    key_code = 0;
    return 0;
  }
  get_key();
  if (key_char != 0) {
    switch (key_char) {
      case 8: key_code = 0x0E; key_char = 0; break;
      case 9: key_code = 0x0F; key_char = 0; break;
      case 13: key_code = 0x1C; key_char = 0; break;
      case 27: key_code = 0x01; key_char = 0; break;
      default: key_code = 0; break;
    }
    return 1;
  }
  key_char = get_key();
  switch (key_char) {
    case 0x47: key_code = 0xC7; break;
    case 0x49: key_code = 0xC9; break;
    case 0x4F: key_code = 0xCF; break;
    case 0x51: key_code = 0xD1; break;
    case 0x52: key_code = 0xD2; break;
    case 0x53: key_code = 0xD3; break;
    case 0x4A: key_char = 0x2B; key_code = 0; return 1;
    case 0x4C: key_char = 0x35; key_code = 0; return 1;
    default: key_code = key_char; break;
  }
  key_char = 0;
  return 1;
}

int16_t KEYBOARD_TYPE::get_enter_state() { return key_code == 0x1C || key_code == 0x9C; }
int16_t KEYBOARD_TYPE::get_esc_state() { return key_code == 0x01; }
int16_t KEYBOARD_TYPE::get_up_state() { return key_code == 0x48; }
int16_t KEYBOARD_TYPE::get_down_state() { return key_code == 0x50; }
int16_t KEYBOARD_TYPE::get_left_state() { return key_code == 0x4B; }
int16_t KEYBOARD_TYPE::get_right_state() { return key_code == 0x4D; }
int16_t KEYBOARD_TYPE::get_home_state() { return key_code == 0x47 || key_code == 0xC7; }
int16_t KEYBOARD_TYPE::get_end_state() { return key_code == 0x4F || key_code == 0xCF; }
int16_t KEYBOARD_TYPE::get_pgup_state() { return key_code == 0x49 || key_code == 0xC9; }
int16_t KEYBOARD_TYPE::get_pgdn_state() { return key_code == 0x51 || key_code == 0xD1; }
int16_t KEYBOARD_TYPE::get_bs_state() { return key_code == 0x0E; }
int16_t KEYBOARD_TYPE::get_del_state() { return key_code == 0xD3 || key_code == 0x53; }
int16_t KEYBOARD_TYPE::get_ctrlhome_state() { return key_code == 0x77; }
int16_t KEYBOARD_TYPE::get_ctrlend_state() { return key_code == 0x75; }

int16_t KEYBOARD_TYPE::get_press_state(int16_t k) {
  if (!pc::bios_key_waiting()) return 0;
  uint16_t word = pc::bios_read_key();
  return k == int16_t(word >> 8) || k == int16_t(word & 0xFF);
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

int16_t KEYBOARD_TYPE::get_alt_key(int16_t k) { return key_code == k && get_alt_state(); }
int16_t KEYBOARD_TYPE::get_ctrl_key(int16_t k) { return key_code == k && get_ctrl_state(); }
int16_t KEYBOARD_TYPE::get_shift_key(int16_t k) { return key_code == k && get_shift_state(); }
