// What every widget test starts from: the headless machine in 80 x 50, a
// fresh mouse driver, empty snapshots, and passes run as the program runs them.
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
    mouse.event = MOUSE_NO_EVENT;
  }

  // One pass of the main loop: both snapshots, then the window's pass.
  static GUI_RETURN pass(WINDOW_TYPE& window) { return window_pass(window); }

  // The snapshots for a widget asked directly, outside any window.
  static void poll() { take_snapshots(); }

  static void fill_screen(uint8_t attr) {
    for (int i = 0; i < 80 * 50; ++i) {
      textvga_ptr[2 * i] = ' ';
      textvga_ptr[2 * i + 1] = attr;
    }
  }

  // Every cell differs from its neighbours, so anything left behind shows.
  static void fill_pattern() {
    for (int i = 0; i < 80 * 50; ++i) {
      textvga_ptr[2 * i] = uint8_t('a' + i % 26);
      textvga_ptr[2 * i + 1] = uint8_t(0x10 + i % 7);
    }
  }

  static std::vector<uint8_t> screen_bytes() {
    return std::vector<uint8_t>(textvga_ptr, textvga_ptr + 80 * 50 * 2);
  }

  // Cells (column, row) where two screens differ, for a readable failure.
  static std::string differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::string s;
    for (size_t i = 0; i < a.size() && i < b.size(); i += 2)
      if (a[i] != b[i] || a[i + 1] != b[i + 1])
        s += "(" + std::to_string(i / 2 % 80 + 1) + "," + std::to_string(i / 2 / 80 + 1) + ") ";
    return s;
  }

  // Moves the clock on until `n` ticks have passed since tick `since`.
  static void wait_until_tick(uint32_t since, uint32_t n) {
    while (pc::bios_ticks() - since < n) hl::advance_ms(1);
  }
};

inline std::string field_text(const TEXT_FIELD& f) { return f.text ? f.text : "(null)"; }

// A list's names from the head, with the value of dual entries after '#'.
inline std::string list_order(LIST_TYPE& list) {
  std::string s;
  for (DBLENTRY* e = list.entries.head; e; e = e->next) {
    const char* name = static_cast<const char*>(e->body);
    if (!s.empty()) s += ' ';
    s += name;
    size_t n = std::string(name).size();
    if (e->size == n + 5) {
      const uint8_t* v = static_cast<const uint8_t*>(e->body) + n + 1;
      s += '#' + std::to_string(int32_t(v[0] | v[1] << 8 | v[2] << 16 | uint32_t(v[3]) << 24));
    }
  }
  return s;
}
