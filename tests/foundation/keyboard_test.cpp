/*
 * Feeds key words to the headless keyboard and checks what the shared keyboard object makes of
 * them: a character or a key code, state queries, modifiers and the press test. Words queued with
 * hl::key are taken one at a time by keyboard.check(), and the queries then answer about that key.
 * The object outlives a test, so the fixture installs the headless back end before each one. The
 * vector test uses a KEYBOARD_TYPE of its own and ends with destroy() to put vector 9 back.
 */
#include <gtest/gtest.h>

#include "common/keyboard.h"
#include "platform/headless.h"

namespace {

namespace hl = pc::headless;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::install(); }
};

TEST_F(KeyboardTest, BiosWordsDecodeToCharacterOrKeyCode) {
  // One of the two results is zero in each row: a key gives a character or a code. Tab and
  // Shift+Tab both give 0x0F, so the modifiers must tell them apart, and keypad 5 counts as a
  // character.
  struct {
    const char* name;
    uint16_t word;
    int key_char, key_code;
  } cases[] = {
      {"letter", hl::char_key('a'), 'a', 0},
      {"shifted letter", hl::char_key('A'), 'A', 0},
      {"space", hl::char_key(' '), ' ', 0},
      {"Enter", hl::kEnter, 0, 0x1C},
      {"Escape", hl::kEsc, 0, 0x01},
      {"Tab", hl::kTab, 0, 0x0F},
      {"Shift+Tab", hl::kShiftTab, 0, 0x0F},
      {"Backspace", hl::kBackspace, 0, 0x0E},
      {"Home", hl::kHome, 0, 0xC7},
      {"Page Up", hl::kPgUp, 0, 0xC9},
      {"End", hl::kEnd, 0, 0xCF},
      {"Page Down", hl::kPgDn, 0, 0xD1},
      {"Insert", hl::kIns, 0, 0xD2},
      {"Delete", hl::kDel, 0, 0xD3},
      {"Up", hl::kUp, 0, 0x48},
      {"Down", hl::kDown, 0, 0x50},
      {"Left", hl::kLeft, 0, 0x4B},
      {"Right", hl::kRight, 0, 0x4D},
      {"keypad 5", hl::kPad5, '5', 0},
      {"keypad plus", 0x4A00, '+', 0},
      {"F1", hl::kF1, 0, 0x3B},
      {"Alt+S", hl::alt_key('s'), 0, 0x1F},
      {"Alt+X", hl::alt_key('x'), 0, 0x2D},
      {"Alt+1", hl::alt_key('1'), 0, 0x78},
      {"Alt+Shift+1", hl::alt_key('!'), 0, 0x78},
      {"Alt+0", hl::alt_key('0'), 0, 0x81},
      {"Alt+-", hl::alt_key('-'), 0, 0x82},
      {"Alt+=", hl::alt_key('='), 0, 0x83},
      {"Ctrl+Home", hl::kCtrlHome, 0, 0x77},
  };
  for (const auto& c : cases) {
    hl::key(c.word);
    keyboard.check();
    EXPECT_EQ(keyboard.key_char, c.key_char) << c.name;
    EXPECT_EQ(keyboard.key_code, c.key_code) << c.name;
  }
}

TEST_F(KeyboardTest, NoKeyMeansEveryQueryIsFalse) {
  keyboard.check();
  EXPECT_EQ(keyboard.key_char, 0);
  EXPECT_EQ(keyboard.key_code, 0);
  EXPECT_FALSE(keyboard.get_enter_state() || keyboard.get_esc_state() || keyboard.get_up_state() ||
               keyboard.get_down_state() || keyboard.get_left_state() || keyboard.get_right_state() ||
               keyboard.get_home_state() || keyboard.get_end_state() || keyboard.get_pgup_state() ||
               keyboard.get_pgdn_state() || keyboard.get_bs_state() || keyboard.get_del_state() ||
               keyboard.get_ctrlhome_state() || keyboard.get_ctrlend_state());
}

TEST_F(KeyboardTest, KeysTypedAheadArriveOnePerPass) {
  hl::key(hl::kDown);
  hl::key(hl::char_key('x'));
  keyboard.check();
  EXPECT_TRUE(keyboard.get_down_state());
  EXPECT_EQ(keyboard.key_char, 0);
  keyboard.check();
  EXPECT_EQ(keyboard.key_char, 'x');
  EXPECT_EQ(keyboard.key_code, 0);
  EXPECT_FALSE(keyboard.get_down_state());
}

TEST_F(KeyboardTest, ModifiersLastFromTheReadUntilTheNextKeyTest) {
  hl::key(hl::alt_key('s'), pc::kAlt | pc::kLeftAlt);
  keyboard.check();
  EXPECT_TRUE(keyboard.get_alt_key(pc::scan::kS));
  EXPECT_FALSE(keyboard.get_alt_key(pc::scan::kF));
  EXPECT_FALSE(keyboard.get_ctrl_state());
  hl::hold_modifiers(0);  // Alt let go before the hot keys are tested
  // No check() came between, so the key code is still that of S; the query fails because it looks
  // at the modifiers as they are now.
  EXPECT_FALSE(keyboard.get_alt_key(pc::scan::kS));

  hl::key(hl::kShiftTab, pc::kLeftShift);
  keyboard.check();
  EXPECT_TRUE(keyboard.get_shift_key(pc::scan::kTab));
  keyboard.check();  // the next test of the keyboard: nothing held any more
  EXPECT_FALSE(keyboard.get_shift_state());
  hl::key(hl::kTab);
  keyboard.check();
  EXPECT_FALSE(keyboard.get_shift_key(pc::scan::kTab)) << "plain Tab";
}

TEST_F(KeyboardTest, PressStateConsumesTheWaitingKey) {
  // The press test reads the keyboard itself, without a check() before it, and answers false at
  // once when nothing waits.
  EXPECT_FALSE(keyboard.get_press_state('y'));
  hl::key(hl::char_key('y'));
  EXPECT_TRUE(keyboard.get_press_state('y'));
  hl::key(hl::char_key('n'));
  EXPECT_TRUE(keyboard.get_press_state(pc::scan::kN)) << "its scan code";
  hl::key(hl::char_key('q'));
  EXPECT_FALSE(keyboard.get_press_state('y'));
  EXPECT_FALSE(keyboard.key_hit()) << "consumed although it did not match";
}

void handler() {}

TEST_F(KeyboardTest, InstallKeepsTheFirstOriginalVector) {
  KEYBOARD_TYPE k;
  EXPECT_EQ(k.install(nullptr), 0);
  pc::InterruptHandler original = pc::get_vector(9);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(k.install(handler), 1);
  EXPECT_EQ(pc::get_vector(9), handler);
  // A second install finds its own handler in the vector. Saving that as the original would make
  // destroy() restore the handler instead of what stood there first.
  k.install(handler);
  EXPECT_EQ(k.old_handler, original);
  k.destroy();
  EXPECT_EQ(k.installed, 0);
  EXPECT_EQ(pc::get_vector(9), original);
}

}  // namespace
