#include "tests/support/case_name.h"
#include "tests/support/widget_fixture.h"

namespace {

class ButtonTest : public WidgetTest {
 protected:
  // The bordered "Next" button, 8 x 3 at (10, 5), drawn in a window on the
  // blue background.
  static void show_next_button(WINDOW_TEXT& window, BUTTON_TEXT& button) {
    fill_screen(0x17);
    window.init(1, 1, 80, 50, nullptr, 1, 0, 1, 15, 15, 14);
    button.init(10, 5, 8, 3, 1, "Next", nullptr, 0, 4, 3);
    window.push(&button);
    button.draw();
  }
};

int calls = 0;
int16_t count_call() {
  ++calls;
  return 7;  // ignored
}

struct RecordingButton : BUTTON_TEXT {
  std::vector<int> checks;
  int16_t check() override {
    int16_t c = BUTTON_TEXT::check();
    checks.push_back(c);
    return c;
  }
};

// The button of every sequence: 8 x 3 at (10, 5), so (12, 6) is on it and
// (30, 20) is not.
constexpr int kOnX = 12, kOnY = 6, kOffX = 30, kOffY = 20;

// One mouse action a pass: P press on, p press off, M move on, m move off,
// R release on, r release off, . nothing.
struct MouseSequence {
  const char* name;
  const char* actions;
  const char* state;  // how the button is set up: v visible and enabled, h hidden, d disabled
  std::vector<int> checks;       // what check() returned in each pass
  std::vector<int> codes;        // the code each pass reported
  const char* pressed;           // `pressed` after each pass
  const char* highlighted;       // `highlighted` after each pass
  std::vector<int> calls_after;  // callbacks run so far, after each pass
};

const MouseSequence kSequences[] = {
    {"ClickOnTheButton", "PR", "v", {1, 2}, {0, 2}, "10", "00", {0, 1}},
    {"PressHeldThenReleased", "P..R", "v", {1, 0, 0, 2}, {0, 0, 0, 2}, "1110", "0111", {0, 0, 0, 1}},
    {"DraggedOffIsCancelled", "Pmr", "v", {1, 0, 0}, {0, 0, 0}, "100", "000", {0, 0, 0}},
    {"PressElsewhereDraggedOn", "pMR", "v", {0, 1, 2}, {0, 0, 2}, "010", "011", {0, 0, 1}},
    {"DraggedOffAndBackOn", "PmMR", "v", {1, 0, 1, 2}, {0, 0, 0, 2}, "1010", "0011", {0, 0, 0, 1}},
    {"HoverLightsUpAndGoesOut", "MmM", "v", {0, 0, 0}, {0, 0, 0}, "000", "101", {0, 0, 0}},
    {"ReleaseOffAfterPressOffDoesNothing", "pr", "v", {0, 0}, {0, 0}, "00", "00", {0, 0}},
    {"HiddenButtonIgnoresTheMouse", "MPR", "h", {0, 0, 0}, {0, 0, 0}, "000", "000", {0, 0, 0}},
    {"DisabledButtonIgnoresTheMouse", "MPR", "d", {0, 0, 0}, {0, 0, 0}, "000", "000", {0, 0, 0}},
};

PRINTS_AS_ITS_NAME(MouseSequence)

class ButtonSequenceTest : public WidgetTest, public ::testing::WithParamInterface<MouseSequence> {};

TEST_P(ButtonSequenceTest, EachPass) {
  const MouseSequence& c = GetParam();
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  RecordingButton button;
  button.init(10, 5, 8, 3, 1, "Next", count_call, 0, 4, 3);
  if (*c.state == 'h') button.visible = 0;
  if (*c.state == 'd') button.enabled = 0;
  int16_t index = window.push(&button);
  window.draw();
  calls = 0;

  for (size_t i = 0; c.actions[i]; ++i) {
    switch (c.actions[i]) {
      case 'P': hl::mouse_press(kOnX, kOnY); break;
      case 'p': hl::mouse_press(kOffX, kOffY); break;
      case 'M': hl::mouse_move(kOnX, kOnY); break;
      case 'm': hl::mouse_move(kOffX, kOffY); break;
      case 'R': hl::mouse_release(kOnX, kOnY); break;
      case 'r': hl::mouse_release(kOffX, kOffY); break;
      default: break;
    }
    GUI_RETURN r = pass(window);
    SCOPED_TRACE(std::string("pass ") + std::to_string(i) + " '" + c.actions[i] + "'");
    ASSERT_EQ(button.checks.size(), i + 1);
    EXPECT_EQ(button.checks[i], c.checks[i]);
    EXPECT_EQ(r.code, c.codes[i]);
    if (r.code == 2) {
      EXPECT_EQ(r.index, index);
    }
    EXPECT_EQ(button.pressed, c.pressed[i] - '0');
    EXPECT_EQ(button.highlighted, c.highlighted[i] - '0');
    EXPECT_EQ(calls, c.calls_after[i]) << "the callback runs inside the pass that reports 2";
    if (c.checks[i] == 1) {
      EXPECT_EQ(r.focus, index) << "a press takes the focus";
    }
    // Drawn as its state says: pressed, the left column is blank.
    if (button.visible) {
      EXPECT_EQ(hl::cell(10, 5).ch, button.pressed ? ' ' : 0xDA);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, ButtonSequenceTest, ::testing::ValuesIn(kSequences),
                         CaseName());

// ---- The look -------------------------------------------------------------------------

// Legend of the attributes: B border and face (black on cyan), C caption
// (red on cyan), W white on cyan (the caption with the focus, the border
// under the pointer), S shadow (black on the blue background), . the
// background itself.
const std::string kLegend = "BCWS.";
const std::basic_string<uint8_t> kLegendAttrs = {0x30, 0x34, 0x3F, 0x10, 0x17};

const char* const kUp =
    "┌──────┐▄ \n"
    "│ Next │█ \n"
    "└──────┘█ \n"
    " ▀▀▀▀▀▀▀▀ ";
const char* const kDown =
    " ┌──────┐ \n"
    " │ Next │ \n"
    " └──────┘ \n"
    "          ";
// The attributes of kDown with the pointer on the button.
const char* const kDownLit =
    "SWWWWWWWW.\n"
    "SWBWWWWBW.\n"
    "SWWWWWWWW.\n"
    ".SSSSSSSS.";

TEST_F(ButtonTest, BorderedButtonUpPressedAndUpAgain) {
  WINDOW_TEXT window;
  BUTTON_TEXT button;
  show_next_button(window, button);
  EXPECT_EQ(screen_text(10, 5, 10, 4), kUp);
  EXPECT_EQ(screen_attrs(10, 5, 10, 4, kLegend, kLegendAttrs),
            "BBBBBBBBS.\n"
            "BBCCCCBBS.\n"
            "BBBBBBBBS.\n"
            ".SSSSSSSS.");

  hl::mouse_move(kOnX, kOnY);
  pass(window);  // hover first, as a hand does
  hl::mouse_press(kOnX, kOnY);
  pass(window);
  EXPECT_EQ(screen_text(10, 5, 10, 4), kDown);
  EXPECT_EQ(screen_attrs(10, 5, 10, 4, kLegend, kLegendAttrs), kDownLit)
      << "one column right, lit, focused; the uncovered cells blank on the background";

  hl::mouse_release(kOnX, kOnY);
  pass(window);
  EXPECT_EQ(screen_text(10, 5, 10, 4), kUp);
  EXPECT_EQ(screen_attrs(10, 5, 10, 4, kLegend, kLegendAttrs),
            "WWWWWWWWS.\n"
            "WBWWWWBWS.\n"
            "WWWWWWWWS.\n"
            ".SSSSSSSS.");

  hl::mouse_move(kOffX, kOffY);
  pass(window);
  EXPECT_EQ(screen_attrs(10, 5, 10, 1, kLegend, kLegendAttrs), "BBBBBBBBS.") << "the light goes out";
}

TEST_F(ButtonTest, APressWithoutHoverLightsTheBorderWhereTheButtonIs) {
  WINDOW_TEXT window;
  BUTTON_TEXT button;
  show_next_button(window, button);
  hl::mouse_press(kOnX, kOnY);
  pass(window);
  pass(window);  // held: now the pointer is seen resting on it
  EXPECT_EQ(button.highlighted, 1);
  EXPECT_EQ(screen_text(10, 5, 10, 4), kDown) << "the lit border stays on the pressed button";
  EXPECT_EQ(screen_attrs(10, 5, 10, 4, kLegend, kLegendAttrs), kDownLit);
}

TEST_F(ButtonTest, OneRowSchemeButtonHasNoBorder) {
  fill_screen(0x17);
  BUTTON_TEXT ok(8, 1, "OK", nullptr, nullptr, gray_colors);
  EXPECT_EQ(ok.border, 1);
  EXPECT_EQ(ok.border_attr, 0x0F);
  EXPECT_EQ(ok.face_attr, 0x7F);
  EXPECT_EQ(ok.text_attr, 0x70);
  ok.move(20, 10);
  ok.draw();
  EXPECT_EQ(ok.border, 0) << "a border needs three rows; switched off for good";
  EXPECT_EQ(screen_text(20, 10, 10, 2),
            "   OK   ▄ \n"
            " ▀▀▀▀▀▀▀▀ ");
  EXPECT_EQ(screen_attrs(20, 10, 10, 2, "FCS.", {0x7F, 0x70, 0x10, 0x17}),
            "FFFCCFFFS.\n"
            ".SSSSSSSS.");
}

TEST_F(ButtonTest, ShadowTakesTheBackgroundItStandsOn) {
  fill_screen(0x17);
  for (int c = 1; c <= 80; ++c) put_textcell(c, 8, ' ', 0x6E);  // a brown row under it
  BUTTON_TEXT button(10, 5, 8, 3, 1, "Next", nullptr, 0, 4, 3);
  button.draw();
  EXPECT_EQ(hl::cell(18, 5).attr, 0x60) << "black on the background found below the button";
  EXPECT_EQ(hl::cell(11, 8).attr, 0x60);
}

TEST_F(ButtonTest, EnterOnTheFocusedButtonPausesAndTogglesTheCaption) {
  fill_screen(0x17);
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, nullptr, 1, 0, 1, 15, 15, 14);
  BUTTON_TEXT sound;
  sound.init(10, 5, 8, 3, 1, "Off", count_call, 0, 4, 3);
  sound.change_text1("On");
  int16_t index = window.push(&sound);
  window.draw();
  window.change_focus(index);
  calls = 0;

  hl::key(hl::char_key('x'));
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.code, 0) << "only Enter activates";

  unsigned long long before = hl::virtual_ms();
  hl::key(hl::kEnter);
  r = pass(window);
  EXPECT_EQ(r.index, index);
  EXPECT_EQ(r.type, GUI_BUTTON);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.focus, index) << "a button keeps the focus";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(hl::virtual_ms() - before, 100u);
  EXPECT_EQ(sound.toggled, 1);
  EXPECT_EQ(screen_text(11, 6, 6, 1), "  On  ");

  hl::click(12, 6);
  pass(window);
  pass(window);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(sound.toggled, 0) << "a click flips it back";
  EXPECT_EQ(screen_text(11, 6, 6, 1), " Off  ");
}

TEST_F(ButtonTest, FocusedButtonHidesTheTextCursor) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, nullptr, 1, 0, 1, 15, 15, 14);
  BUTTON_TEXT button(10, 5, 8, 3, 1, "Go", nullptr, 0, 4, 3);
  window.push(&button);
  pc::set_cursor_visible(true);
  hl::key(hl::kTab);
  pass(window);
  EXPECT_TRUE(button.has_focus);
  EXPECT_FALSE(pc::cursor_visible());
  EXPECT_EQ(hl::cell(13, 6).attr, 0x3F) << "the focused caption is white";
}

TEST_F(ButtonTest, CaptionsAreOwnedCopies) {
  long start = pc::heap_free_bytes();
  {
    char caption[] = "Save";
    BUTTON_TEXT button(6, 1, caption, "Saved", nullptr, altbut_colors);
    caption[0] = 'X';
    EXPECT_STREQ(button.text, "Save");
    button.init(6, 1, "Load", nullptr, nullptr, altbut_colors);
    EXPECT_STREQ(button.text, "Load");
    EXPECT_STREQ(button.text1, "Saved") << "a null caption keeps the earlier one";
    button.change_text1(nullptr);
    EXPECT_EQ(button.text1, nullptr);
    button.init(1, 1, 8, 3, 1, nullptr, nullptr, 0, 4, 3);
    EXPECT_EQ(button.text, nullptr);
  }
  EXPECT_EQ(pc::heap_free_bytes(), start) << "every copy is released";
  EXPECT_GT(pc::heap_check(), 0);
}

}  // namespace
