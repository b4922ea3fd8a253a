// The keyboard as a once-per-pass snapshot that every widget may query.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// Call check() once per pass before the state queries; calling it again replaces the key they see.
class KEYBOARD_TYPE {
 public:
  KEYBOARD_TYPE();
  ~KEYBOARD_TYPE();

  virtual void destroy();
  virtual int16_t check();
  virtual int16_t get_key();
  // Returns 0 and changes nothing for a null handler.
  virtual int16_t install(pc::InterruptHandler handler);
  virtual int16_t key_hit();
  virtual int16_t get_del_state();
  virtual int16_t get_bs_state();
  virtual int16_t get_enter_state();
  virtual int16_t get_up_state();
  virtual int16_t get_down_state();
  virtual int16_t get_left_state();
  virtual int16_t get_right_state();
  virtual int16_t get_home_state();
  virtual int16_t get_end_state();
  virtual int16_t get_pgup_state();
  virtual int16_t get_pgdn_state();
  virtual int16_t get_esc_state();
  virtual int16_t get_ctrlhome_state();
  virtual int16_t get_ctrlend_state();
  virtual int16_t get_press_state(int16_t k);
  virtual int16_t get_alt_state();
  virtual int16_t get_alt_key(int16_t k);
  virtual int16_t get_ctrl_state();
  virtual int16_t get_ctrl_key(int16_t k);
  virtual int16_t get_shift_state();
  virtual int16_t get_shift_key(int16_t k);

  // After check(), the typed character, or 0 if there was no key or key_code describes it.
  int16_t key_char;
  // Zero for typed characters, so test key_char as well before deciding that no key came.
  int16_t key_code;
  int16_t installed;
  // Vector 9 as the first install() found it; it is kept after destroy().
  pc::InterruptHandler old_handler;
  pc::InterruptHandler new_handler;
};

extern KEYBOARD_TYPE keyboard;
