/*
 * Drives the shared mouse object with headless presses, moves and releases and checks the events
 * and positions it reports. A poll with mouse.check(0) yields at most one event of button 0, so a
 * test polls again for the next. The state lives in globals such as MouseX and MouseHidden, so the
 * fixture runs mouse_init() before each test, after the headless back end is installed.
 */
#include <gtest/gtest.h>

#include "common/mouse.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

namespace hl = pc::headless;

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::install();
    MouseButtonCount = 0;
    mouse_init();
  }
};

TEST_F(MouseTest, ClickBetweenPollsIsPressThenRelease) {
  hl::mouse_press(10, 5);
  hl::mouse_move(12, 6);
  hl::mouse_release(12, 6);
  EXPECT_EQ(mouse.check(0), MOUSE_PRESSED);
  EXPECT_EQ(mouse.buttonx(), 10);
  EXPECT_EQ(mouse.buttony(), 5);
  // The position is already the latest one, while the button position stays where the press
  // happened.
  EXPECT_EQ(mouse.x(), 12);
  EXPECT_EQ(mouse.check(0), MOUSE_RELEASED);
  EXPECT_EQ(mouse.buttonx(), 12);
  EXPECT_EQ(mouse.buttony(), 6);
  EXPECT_EQ(mouse.check(0), MOUSE_NO_EVENT);
  EXPECT_EQ(mouse.buttonx(), 12) << "no event leaves the button position";
}

TEST_F(MouseTest, TwoFastClicksAreFourEvents) {
  hl::click(3, 3);
  hl::click(3, 3);
  int events[5];
  for (int& e : events) e = mouse.check(0);
  EXPECT_EQ(events[0], MOUSE_PRESSED);
  EXPECT_EQ(events[1], MOUSE_RELEASED);
  EXPECT_EQ(events[2], MOUSE_PRESSED);
  EXPECT_EQ(events[3], MOUSE_RELEASED);
  EXPECT_EQ(events[4], MOUSE_NO_EVENT);
}

TEST_F(MouseTest, HoldingAndMovingGivesPositionsButNoEvents) {
  hl::mouse_press(1, 1);
  mouse.check(0);
  hl::mouse_move(40, 20);
  EXPECT_EQ(mouse.check(0), MOUSE_NO_EVENT);
  EXPECT_EQ(mouse.x(), 40);
  EXPECT_EQ(mouse.y(), 20);
  EXPECT_EQ(mouse.button_status() & 1, 1);
}

TEST_F(MouseTest, OtherButtonsKeepTheirOwnEvents) {
  hl::mouse_press(5, 5, 1);
  // The press of button 1 is kept until get_event(1) asks for it.
  EXPECT_EQ(mouse.check(0), MOUSE_NO_EVENT);
  EXPECT_EQ(mouse.get_event(1), MOUSE_PRESSED);
  EXPECT_EQ(mouse.button, 1);
}

TEST_F(MouseTest, UnitsAreEightPerCell) {
  MouseX = 0;
  // A cell is units / 8 + 1: 632 and 638 both give 79 + 1 = 80.
  EXPECT_EQ(mouse.textx(), 1);
  MouseX = 7;
  EXPECT_EQ(mouse.textx(), 1);
  MouseX = 632;
  EXPECT_EQ(mouse.textx(), 80);
  MouseX = 638;
  EXPECT_EQ(mouse.textx(), 80);
  hl::mouse_move(80, 25);
  mouse.get_pos();
  EXPECT_EQ(MouseX, 79 * 8);
  EXPECT_EQ(MouseY, 24 * 8);
}

TEST_F(MouseTest, ThePointerReachesEveryRowOfTheMode) {
  // 319 and 199 units end at column 40, row 25, yet the pointer must reach column 80 and row 50
  // below once the mode has 50 rows.
  mouse.window(0, 0, 319, 199);
  hl::mouse_move(1, 50);
  mouse.get_pos();
  EXPECT_EQ(mouse.y(), 1) << "no row 50 in 80 x 25";
  pc::set_text_mode(pc::kModeC4350);
  hl::mouse_move(80, 50);
  mouse.get_pos();
  EXPECT_EQ(mouse.x(), 80);
  EXPECT_EQ(mouse.y(), 50);
}

TEST_F(MouseTest, ShowAndHideTrackOneFlag) {
  EXPECT_EQ(MouseHidden, 1);
  mouse.hide();
  mouse.hide();
  // One show undoes two hides: the state is a flag, not a count.
  mouse.show();
  EXPECT_EQ(MouseHidden, 0);
  EXPECT_FALSE(pc::mouse_pointer_hidden());
  mouse.show();
  EXPECT_EQ(MouseHidden, 0);
}

TEST_F(MouseTest, NoDriverAnswersNothing) {
  int16_t saved = MouseInstalled;
  MouseInstalled = 0;
  MouseX = MouseY = 0;
  hl::click(9, 9);
  EXPECT_EQ(mouse.check(0), MOUSE_NO_EVENT);
  EXPECT_EQ(mouse.x(), 1);
  EXPECT_EQ(mouse.y(), 1);
  MouseInstalled = saved;
}

}  // namespace
