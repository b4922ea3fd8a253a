// What every widget test starts from: the headless machine in 80 x 50, a
// fresh mouse driver, and passes run the way the program runs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/gui_gen.h"
#include "common/guitext.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "common/screen.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/support/screen_text.h"

namespace hl = pc::headless;

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::install();
    hl::echo_console(false);
    pc::set_text_mode(pc::kModeC4350);
    MouseButtonCount = 0;
    mouse_init();
    keyboard.key_char = keyboard.key_code = 0;
    mouse.event = 0;
  }

  // One pass of a loop: the two snapshots, then the window's pass.
  static GUI_RETURN pass(WINDOW_TYPE& window) {
    keyboard.check();
    mouse.check(0);
    return window.event_loop();
  }

  // Every cell a space in `attr`.
  static void fill_screen(uint8_t attr) {
    for (int i = 0; i < 80 * 50; ++i) {
      textvga_ptr[2 * i] = ' ';
      textvga_ptr[2 * i + 1] = attr;
    }
  }

  // A screen where every cell differs from its neighbours, to see what a
  // window left behind.
  static void fill_pattern() {
    for (int i = 0; i < 80 * 50; ++i) {
      textvga_ptr[2 * i] = uint8_t('a' + i % 26);
      textvga_ptr[2 * i + 1] = uint8_t(0x10 + i % 7);
    }
  }

  static std::vector<uint8_t> screen_bytes() {
    return std::vector<uint8_t>(textvga_ptr, textvga_ptr + 80 * 50 * 2);
  }
};

inline std::string field_text(const TEXT_FIELD& f) { return f.text ? f.text : "(null)"; }
