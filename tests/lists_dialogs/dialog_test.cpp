/*
 * Opens the modal dialogs on an 80 by 50 text screen, feeds them scripted keys and clicks, and
 * compares what they drew, answered and left behind. A dialog call returns only once it is
 * answered, so a test first builds an hl::Script, hands it to hl::run and then makes the call; the
 * dialog's own polls take the steps, and a check step looks at the screen while the box is still
 * open. Copies of the screen made before the call show whether closing restored it. The order
 * matters: the background is filled first, then copied, then the dialog is opened. Tables of cases
 * drive the tests of size, answers and clipping, and the smaller tests cover colours, focus and
 * formatting.
 */
#include "tests/support/case_name.h"
#include "tests/support/widget_fixture.h"

#include <cstring>
#include <functional>

namespace {

using DialogTest = WidgetTest;

// The dialog window as found on the screen: its double-line corners.
struct Frame {
  // Columns and rows count from 1. A width of 0 means that no frame was found; dialog_shown and
  // the loops of find_frame rely on it.
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Frame& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Lets a failed comparison print a frame as, for example, (32,21 20x9).
std::ostream& operator<<(std::ostream& os, const Frame& f) {
  return os << "(" << f.x << "," << f.y << " " << f.w << "x" << f.h << ")";
}

// Scans row by row for an upper left corner, then right along that row for the upper right one and
// down that column for the lower left one. Both ends count: corners at columns 32 and 51 give a
// width of 20, rows 21 and 29 a height of 9. The first corner with a partner on its row ends the
// search, so the background must not hold these characters. The downward search goes on to row 60,
// ten rows past the screen.
Frame find_frame() {
  Frame f;
  for (int r = 1; r <= 50 && !f.w; ++r)
    for (int c = 1; c <= 80 && !f.w; ++c) {
      if (hl::cell(c, r).ch != 0xC9) continue;
      f.x = c;
      f.y = r;
      for (int e = c + 1; e <= 80 && !f.w; ++e)
        if (hl::cell(e, r).ch == 0xBB) f.w = e - c + 1;
      for (int b = r + 1; b <= 60 && !f.h; ++b)
        if (hl::cell(c, b).ch == 0xC8) f.h = b - r + 1;
    }
  return f;
}

// Needs both upper corners on one row, since only then is the width set.
bool dialog_shown() { return find_frame().w > 0; }

// The last line has no newline, so the text has exactly n lines: 3 gives "01\n02\n03". A trailing
// newline could count as one more line and change the expected height.
std::string numbered_lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    char line[8];
    snprintf(line, sizeof line, i < n ? "%02d\n" : "%02d", i % 100);
    s += line;
  }
  return s;
}

// Opens the dialog of `kind` (m message, e error, p prompt, i input with a
// field of `length`, t the box for a long text) on `message`, titled
// "Title"; a prompt is expected to be answered yes, an input accepted.
void open_dialog(char kind, const std::string& message, int length) {
  // Starts empty and is larger than the longest field length in the tables, 200.
  char buffer[256] = "";
  switch (kind) {
    // The text goes in as the argument of %s, so a percent sign in it is not read as a conversion.
    case 'm': msg_window("Title", "%s", message.c_str()); break;
    case 'e': error_window("Title", "%s", message.c_str()); break;
    case 'p': EXPECT_EQ(prompt_window("Title", "%s", message.c_str()), 1); break;
    case 'i': EXPECT_EQ(input_window(buffer, length, "Title", "%s", message.c_str()), 1); break;
    default: text_window("Title", message.c_str());
  }
}

// ---- Size and position ---------------------------------------------------------

struct SizeCase {
  const char* name;
  char kind;  // m message, e error, p prompt, i input
  std::string message;
  int length;  // input only
  // The expected frames fit one reckoning. The width is the longest line plus 7, at least 20, or
  // the field length plus 21 if that is more, and at most 80; the height is the lines plus 8, or 9
  // with a field, at most 50. The row is (50 - h) / 2 + 1 and the column (80 - w) / 2 + 2, one
  // more for prompt and input, moved left where the box would pass column 80. The 27-character
  // line gives w 34 and x 23 + 2 = 25.
  Frame frame;
};
PRINTS_AS_ITS_NAME(SizeCase)

const SizeCase kSizeCases[] = {
    {"TenCharMessage", 'm', "0123456789", 0, {32, 21, 20, 9}},
    {"TenCharError", 'e', "0123456789", 0, {32, 21, 20, 9}},
    {"TenCharPrompt", 'p', "0123456789", 0, {33, 21, 20, 9}},
    {"TenCharInputLength15", 'i', "0123456789", 15, {25, 21, 36, 10}},
    {"InputLength30", 'i', "Name?", 30, {17, 21, 51, 10}},
    {"SixtyLinesMessage", 'm', numbered_lines(60), 0, {32, 1, 20, 50}},
    {"SixtyLinesError", 'e', numbered_lines(60), 0, {32, 1, 20, 50}},
    {"SixtyLinesPrompt", 'p', numbered_lines(60), 0, {33, 1, 20, 50}},
    {"SixtyLinesInput", 'i', numbered_lines(60), 15, {25, 1, 36, 50}},
    {"TwoLinesWidestCounts", 'm', "Could not load file 'SAVE0'\n     Bad header", 0,
     {25, 21, 34, 10}},
    {"SeventyCharMessage", 'm', std::string(70, 'x'), 0, {3, 21, 77, 9}},
    {"SeventyCharPrompt", 'p', std::string(70, 'x'), 0, {4, 21, 77, 9}},
    {"TooWideMessageKeptOnScreen", 'm', std::string(100, 'x'), 0, {1, 21, 80, 9}},
    {"TooLongInputKeptOnScreen", 'i', "Name?", 70, {1, 21, 80, 10}},
    {"EmptyMessage", 'm', "", 0, {32, 22, 20, 8}},
};

// The fixture already brings the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring that base in a second time.
class SizeTest : public WidgetTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTest, SizedAndCentred) {
  const SizeCase& c = GetParam();
  fill_screen(0x07);
  // Copied after the fill and before the dialog draws, or the comparison at the end would have
  // nothing to hold against.
  std::vector<uint8_t> before = screen_bytes();
  Frame seen;
  std::string first_line;
  hl::Script s;
  // This step runs inside open_dialog, while the box is shown. It only records; the expectations
  // follow once the dialog has closed. The locals it captures by reference must therefore outlive
  // that call.
  s.check([&] {
     seen = find_frame();
     first_line = hl::text(seen.x + 2, seen.y + 2, 2);
   }).key(c.kind == 'p' ? hl::char_key('y') : uint16_t(hl::kEnter));
  // Only installs the script. It must come before the dialog, which would otherwise wait with no
  // input to end it.
  hl::run(s);
  open_dialog(c.kind, c.message, c.length);
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(seen, c.frame);
  // An empty message has no label line to compare.
  if (!c.message.empty()) {
    EXPECT_EQ(first_line, c.message.substr(0, 2)) << "the label at x + 2, y + 2";
  }
  EXPECT_EQ(screen_bytes(), before) << "restored: " << differences(screen_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Messages, SizeTest, ::testing::ValuesIn(kSizeCases),
                         CaseName());

TEST_F(DialogTest, InputFieldPlacedFromItsTitle) {
  fill_screen(0x07);
  char buffer[31] = "Dagger";
  hl::Script s;
  s.check([] {
     // Length 30: window at column 17, 51 wide; buttons on row 28, the
     // field three rows above them.
     EXPECT_EQ(screen_text(21, 25, 12, 1), "Enter Value:");
     // Each letter stands for the attribute at its place in the list: w is 0x7F, t is 0x70, s is
     // 0x07. Column 20 is w, the twelve cells of the title at 21 to 32 are t, 33 is w again, and
     // 34 and 35 belong to the strip.
     EXPECT_EQ(screen_attrs(20, 25, 16, 1, "wts", {0x7F, 0x70, 0x07}),
               "wttttttttttttwss")
         << "column 33 is the window's, 34 the strip's leading cell";
     EXPECT_EQ(screen_text(35, 25, 7, 1), "Dagger ");
     EXPECT_EQ(hl::cursor_row(), 25);
     EXPECT_EQ(hl::cursor_column(), 35) << "the cursor at the start of the text";
     EXPECT_TRUE(hl::cursor_visible());
     // Ok covers columns 32 to 39 with its shadow at 40, and Cancel covers 45 to 52.
     EXPECT_EQ(screen_text(32, 28, 21, 1), "   Ok   ▄     Cancel ");
   }).key(hl::kEnter);
  hl::run(s);
  // Enter with no typing accepts the initial text unchanged.
  EXPECT_EQ(input_window(buffer, 30, "Rename", "Name?"), 1);
  EXPECT_STREQ(buffer, "Dagger");
}

// ---- Colours ---------------------------------------------------------------------

TEST_F(DialogTest, MessageAndErrorColours) {
  // An attribute holds the background in its high four bits and the text colour in the low four:
  // 0x74 is red (4) on grey (7), 0x4E yellow (14) on red (4).
  struct {
    bool error;
    uint8_t frame, title, label, face, caption;
  } cases[] = {
      {false, 0x7F, 0x74, 0x70, 0x20, 0x20},  // white on grey, red title, black on green Ok
      {true, 0x47, 0x4E, 0x4F, 0x7F, 0x70},   // grey on red, yellow title, white on red text
  };
  for (auto& c : cases) {
    fill_screen(0x07);
    hl::Script s;
    s.check([&] {
       // The probes rest on the 20 by 9 box at (32, 21) that ten characters give: its corner, the
       // first letter of the title, the label two cells in and two down, a blank cell of the
       // button's face, and the O of its caption.
       EXPECT_EQ(hl::cell(32, 21).attr, c.frame);
       EXPECT_EQ(screen_text(40, 21, 4, 1), "Note");
       EXPECT_EQ(hl::cell(40, 21).attr, c.title);
       EXPECT_EQ(hl::cell(34, 23).attr, c.label);
       EXPECT_EQ(screen_text(37, 26, 8, 1), "   Ok   ");
       EXPECT_EQ(hl::cell(37, 26).attr, c.face);
       EXPECT_EQ(hl::cell(40, 26).attr, c.caption);
     }).key(hl::kEnter);
    hl::run(s);
    if (c.error)
      error_window("Note", "0123456789");
    else
      msg_window("Note", "0123456789");
    EXPECT_TRUE(hl::script_finished());
  }
}

// Follows the focus through the prompt: at first neither button has it, the first Tab gives it to
// Yes, the second to No. In all three states both captions must differ from their background, and
// a focused one is 0x2F.
TEST_F(DialogTest, PromptCaptionsReadableFocusedOrNot) {
  fill_screen(0x07);
  auto readable = [](int column) {
    uint8_t a = hl::cell(column, 26).attr;
    // Compares the text colour with the three background bits; the top bit, which can mean
    // blinking, is left out. 0x2F gives 15 against 2 and is readable, 0x77 gives 7 against 7 and
    // is not.
    return (a & 15) != (a >> 4 & 7);
  };
  hl::Script s;
  s.check([&] {
     EXPECT_EQ(hl::cell(33, 21).attr, 0x7F);
     EXPECT_EQ(hl::cell(35, 23).attr, 0x70);
     // The window (33 .. 52) is too narrow for the buttons at 32 and 48:
     // they stand at its edges, Yes at 35 .. 41, No at 45 .. 50.
     EXPECT_EQ(screen_text(35, 26, 18, 1), "  Yes  ▄    No  ▄║");
     // Column 37 is the Y of Yes and 47 the N of No.
     EXPECT_TRUE(readable(37));
     EXPECT_TRUE(readable(47));
   })
      .key(hl::kTab)
      .check([&] {
        EXPECT_EQ(hl::cell(37, 26).attr, 0x2F) << "focused: white";
        EXPECT_TRUE(readable(37));
        EXPECT_TRUE(readable(47));
      })
      .key(hl::kTab)
      .check([&] {
        EXPECT_TRUE(readable(37));
        EXPECT_EQ(hl::cell(47, 26).attr, 0x2F);
      })
      .key(hl::char_key('n'));
  hl::run(s);
  // The n answers no by itself; the focus that Tab left on No is not needed for it.
  EXPECT_EQ(prompt_window("Sure", "0123456789"), 0);
  EXPECT_TRUE(hl::script_finished());
}

// ---- Keys and clicks --------------------------------------------------------------

// The dialogs read the mouse before the keyboard, and the keyboard test of
// the pass that sees a scripted click asks for the next step: a script
// that ends with a click ends with an idle step.
struct ResultCase {
  const char* name;
  // Adds the case's input to an empty script. The last step has to be the one that ends the
  // dialog, or an idle step after a closing click.
  std::function<void(hl::Script&)> steps;
  // Not compared for messages, whose table holds 0 and a null text in these two places.
  int result;           // prompt and input
  const char* text;     // input: the buffer afterwards
};
PRINTS_AS_ITS_NAME(ResultCase)

// 10-character message: Ok at (37, 26) .. (44, 26).
const ResultCase kMessageCases[] = {
    {"EnterEnds", [](hl::Script& s) { s.key(hl::kEnter); }, 0, nullptr},
    {"EscapeEnds", [](hl::Script& s) { s.key(hl::kEsc); }, 0, nullptr},
    {"OkClickEnds", [](hl::Script& s) { s.click(40, 26).idle(); }, 0, nullptr},
    {"OtherKeysDoNot",
     [](hl::Script& s) {
       // The check comes after x and Tab have been handled, so a box that either of them closed
       // would already be gone.
       s.type("x").key(hl::kTab).check([] { EXPECT_TRUE(dialog_shown()); }).key(hl::kEnter);
     },
     0, nullptr},
    {"ClickBesideTheButtonDoesNot",
     [](hl::Script& s) {
       // Ok ends at column 44, so the click at 46 is two cells to its right.
       s.click(46, 26).check([] { EXPECT_TRUE(dialog_shown()); }).key(hl::kEsc);
     },
     0, nullptr},
};

// 10-character prompt: Yes at (35, 26) .. (41, 26), No at (45, 26) .. (50, 26).
const ResultCase kPromptCases[] = {
    {"LowerY", [](hl::Script& s) { s.type("y"); }, 1, nullptr},
    {"UpperY", [](hl::Script& s) { s.type("Y"); }, 1, nullptr},
    {"LowerN", [](hl::Script& s) { s.type("n"); }, 0, nullptr},
    {"UpperN", [](hl::Script& s) { s.type("N"); }, 0, nullptr},
    {"ClickYes", [](hl::Script& s) { s.click(38, 26).idle(); }, 1, nullptr},
    {"ClickNo", [](hl::Script& s) { s.click(47, 26).idle(); }, 0, nullptr},
    {"EscapeLeavesItOpen",
     [](hl::Script& s) {
       s.key(hl::kEsc).check([] { EXPECT_TRUE(dialog_shown()); }).type("n");
     },
     0, nullptr},
    {"EnterWithoutAFocusedButtonDoesNothing",
     [](hl::Script& s) {
       s.key(hl::kEnter).check([] { EXPECT_TRUE(dialog_shown()); }).type("y");
     },
     1, nullptr},
    {"EnterOnYesAfterTab", [](hl::Script& s) { s.key(hl::kTab).key(hl::kEnter); }, 1, nullptr},
    {"EnterOnNoAfterTwoTabs",
     [](hl::Script& s) { s.key(hl::kTab).key(hl::kTab).key(hl::kEnter); }, 0, nullptr},
    {"KeyWinsOverButtonInTheSamePass",
     [](hl::Script& s) { s.press(38, 26).release(38, 26).type("n"); }, 0, nullptr},
    {"OtherKeysDoNot",
     [](hl::Script& s) { s.type("q").check([] { EXPECT_TRUE(dialog_shown()); }).type("Y"); },
     1, nullptr},
};

// 10-character input, length 15: field text from (43, 25), Ok at (32, 28)
// .. (39, 28), Cancel at (45, 28) .. (52, 28); the initial text is "init".
const ResultCase kInputCases[] = {
    {"EnterInTheFieldAccepts", [](hl::Script& s) { s.type("ab").key(hl::kEnter); }, 1,
     "abinit"},
    {"OkAccepts", [](hl::Script& s) { s.type("z").click(35, 28).idle(); }, 1, "zinit"},
    {"CancelKeepsTheText", [](hl::Script& s) { s.type("z").click(48, 28).idle(); }, 0, "init"},
    {"EscapeOnlyDropsTheFocus",
     [](hl::Script& s) {
       // After Escape the q has no field to go to, and its absence from the result shows that. The
       // click at column 45 is two cells into the text that starts at 43, so r lands between "in"
       // and "it": "inrit".
       s.key(hl::kEsc)
           .check([] {
             EXPECT_TRUE(dialog_shown());
             EXPECT_FALSE(hl::cursor_visible());
           })
           .type("q")
           .click(45, 25)  // back into the field, the cursor at 2
           .idle()
           .check([] { EXPECT_TRUE(hl::cursor_visible()); })
           .type("r")
           .key(hl::kEnter);
     },
     1, "inrit"},
    {"TabToOkThenEnter", [](hl::Script& s) { s.type("w").key(hl::kTab).key(hl::kEnter); }, 1,
     "winit"},
    {"TabTabToCancelThenEnter",
     [](hl::Script& s) { s.type("w").key(hl::kTab).key(hl::kTab).key(hl::kEnter); }, 0, "init"},
};

// One case type serves three fixtures, because an instantiation feeds a whole table to every test
// of its suite and the three dialogs need different tables.
class MessageResultTest : public WidgetTest, public ::testing::WithParamInterface<ResultCase> {};
class PromptResultTest : public WidgetTest, public ::testing::WithParamInterface<ResultCase> {};
class InputResultTest : public WidgetTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(MessageResultTest, EndsOrNot) {
  fill_pattern();
  std::vector<uint8_t> before = screen_bytes();
  hl::Script s;
  GetParam().steps(s);
  hl::run(s);
  msg_window("Note", "0123456789");
  // Catches a dialog that closes too early, with steps left over. One that does not close polls
  // past the last step, and that ends the whole test process.
  EXPECT_TRUE(hl::script_finished()) << "ended before its input was used";
  EXPECT_EQ(screen_bytes(), before) << differences(screen_bytes(), before);
}

TEST_P(PromptResultTest, Answer) {
  fill_pattern();
  std::vector<uint8_t> before = screen_bytes();
  hl::Script s;
  GetParam().steps(s);
  hl::run(s);
  // The answer is 1 for yes and 0 for no, by key or by button.
  EXPECT_EQ(prompt_window("Sure", "0123456789"), GetParam().result);
  EXPECT_TRUE(hl::script_finished()) << "ended before its input was used";
  EXPECT_EQ(screen_bytes(), before) << differences(screen_bytes(), before);
}

TEST_P(InputResultTest, AnswerAndText) {
  fill_pattern();
  std::vector<uint8_t> before = screen_bytes();
  hl::Script s;
  GetParam().steps(s);
  hl::run(s);
  // As long as the length handed over, which counts the ending zero: 14 characters fit. The cursor
  // starts before the text, so typing ab gives "abinit".
  char buffer[15] = "init";
  EXPECT_EQ(input_window(buffer, 15, "Value", "0123456789"), GetParam().result);
  EXPECT_TRUE(hl::script_finished()) << "ended before its input was used";
  // On Cancel the buffer must still hold "init" although z or w was typed, so edits may reach it
  // only when the input is accepted.
  EXPECT_STREQ(buffer, GetParam().text);
  EXPECT_EQ(screen_bytes(), before) << differences(screen_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Message, MessageResultTest, ::testing::ValuesIn(kMessageCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Prompt, PromptResultTest, ::testing::ValuesIn(kPromptCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Input, InputResultTest, ::testing::ValuesIn(kInputCases), CaseName());

// The key that ends a dialog is the dialog's: whoever called it, the rest of
// that pass sees no key.
TEST_F(DialogTest, TheClosingKeyIsGoneAfterwards) {
  struct {
    const char* name;
    uint16_t key;
    // Opens the dialog and returns once the one scripted key has closed it.
    std::function<void()> call;
  } cases[] = {
      {"message by Enter", hl::kEnter, [] { msg_window("Note", "0123456789"); }},
      {"error by Escape", hl::kEsc, [] { error_window("Oops", "0123456789"); }},
      {"prompt by y", hl::char_key('y'), [] { EXPECT_EQ(prompt_window("Sure", "0123"), 1); }},
      {"input by Enter", hl::kEnter, [] {
         char b[8] = "";
         EXPECT_EQ(input_window(b, 8, "T", "0123"), 1);
       }},
  };
  for (auto& c : cases) {
    hl::Script s;
    s.key(c.key);
    hl::run(s);
    c.call();
    EXPECT_TRUE(hl::script_finished()) << c.name;
    // The keyboard object is shared by all who read it. If the dialog left its last key there, the
    // caller's window would handle the same key later in its pass.
    EXPECT_EQ(keyboard.key_char, 0) << c.name;
    EXPECT_EQ(keyboard.key_code, 0) << c.name;
  }
}

// A plain function serves as the button's callback and can capture nothing, so the count is
// global; the test resets it before use.
int reports_opened = 0;
// Opens a dialog from within the callback, so the outer window's pass does not go on until that
// dialog is closed.
int16_t open_report() {
  ++reports_opened;
  msg_window("Report", "0123456789");
  return 0;
}

// A click on a button runs its callback in the window's check step; the
// focused button's keys come later in the same pass. The Enter that closed
// the callback's dialog must not activate the button once more.
TEST_F(DialogTest, EnterClosingADialogDoesNotActivateItsButtonAgain) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 0, 1, 15, 15, 14);
  BUTTON_TEXT report;
  report.init(5, 45, 8, 1, 0, "Report", open_report, 0, 4, 3);
  window.push(&report);
  window.draw();
  reports_opened = 0;
  hl::Script s;
  // The click makes two steps, a press and a release, then Enter closes the report and Escape is a
  // spare. The point at column 7 lies in the button, which starts at 5 and is 8 wide.
  s.click(7, 45).key(hl::kEnter).key(hl::kEsc);  // Escape would close a second one
  hl::run(s);
  pass(window);  // the press: the button takes the focus
  GUI_RETURN r = pass(window);  // the release: the report opens and Enter closes it
  EXPECT_EQ(r.code, GUI_ACTIVATED);
  EXPECT_EQ(reports_opened, 1);
  // Had the closing Enter activated the button again, a second report would have opened, used up
  // the Escape and raised the count to 2.
  EXPECT_FALSE(hl::script_finished()) << "the Escape was never needed";
}

TEST_F(DialogTest, InputLength15ShowsAndReturnsTheFirst14) {
  fill_screen(0x07);
  // Twenty letters and the ending zero, more than the length of 15 given below allows. N is the
  // 14th letter.
  char buffer[21] = "ABCDEFGHIJKLMNOPQRST";
  hl::Script s;
  s.check([] { EXPECT_EQ(screen_text(43, 25, 16, 1), "ABCDEFGHIJKLMN  "); }).key(hl::kEnter);
  hl::run(s);
  EXPECT_EQ(input_window(buffer, 15, "Value", "0123456789"), 1);
  // Accepting writes the cut text back even though nothing was typed.
  EXPECT_STREQ(buffer, "ABCDEFGHIJKLMN");
}

// ---- The message as it stands -----------------------------------------------------

TEST_F(DialogTest, PercentSignsInArgumentsAreShown) {
  // The text must be formatted exactly once. A second formatting would take the signs in "%d%s%n"
  // for conversions and read arguments that were not passed. The row with 50%% shows that the
  // first one does take place.
  struct {
    const char* shown;
    std::function<void()> call;
    // Read only to choose the closing key: 35 marks the prompt, which ends on y, and the other
    // rows end on Enter.
    int label_x;
  } cases[] = {
      {"100% sure", [] { msg_window("Note", "%s", "100% sure"); }, 34},
      {"50% of 8", [] { msg_window("Note", "50%% of %d", 8); }, 34},
      {"%d%s%n", [] { error_window("Oops", "%s", "%d%s%n"); }, 34},
      {"%n%n%s", [] { EXPECT_EQ(prompt_window("Sure", "%s", "%n%n%s"), 1); }, 35},
      {"5% %x", [] { char b[8] = ""; EXPECT_EQ(input_window(b, 8, "T", "%s", "5% %x"), 1); }, 32},
  };
  for (auto& c : cases) {
    fill_screen(0x07);
    std::string seen;
    size_t n = strlen(c.shown);
    hl::Script s;
    s.check([&] {
       Frame f = find_frame();
       // Found through the frame, since the box's column differs between the dialogs; just as many
       // cells are read as the text has.
       seen = screen_text(f.x + 2, f.y + 2, int(n), 1);
     }).key(c.label_x == 35 ? hl::char_key('y') : uint16_t(hl::kEnter));
    hl::run(s);
    c.call();
    EXPECT_TRUE(hl::script_finished());
    EXPECT_EQ(seen, c.shown);
  }
}

TEST_F(DialogTest, NullMessageFormatShowsAnEmptyBox) {
  const char* no_format = nullptr;
  // 0 is the message and 1 the error dialog.
  for (int kind = 0; kind < 2; ++kind) {
    fill_screen(0x07);
    std::string inside;
    hl::Script s;
    s.check([&] {
       Frame f = find_frame();
       inside = screen_text(f.x + 2, f.y + 2, 8, 1);
     }).key(hl::kEnter);
    hl::run(s);
    if (kind == 0) msg_window("Note", no_format);
    else error_window("Oops", no_format);
    EXPECT_TRUE(hl::script_finished());
    // Eight blanks from where the label would start: nothing, not even a placeholder for null, may
    // be shown.
    EXPECT_EQ(inside, "        ");
  }
}

TEST_F(DialogTest, LongMessageCutAt255) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "abcdefgh\n";  // 270 characters
  fill_screen(0x07);
  Frame seen;
  std::string last, after_last;
  hl::Script s;
  s.check([&] {
     seen = find_frame();
     // 255 = 28 lines of 9 and "abc": the 29th line, at label row + 28.
     last = screen_text(seen.x + 2, seen.y + 2 + 28, 4, 1);
     // The row under the cut line must be blank, so that no part of the 30th line is shown.
     after_last = screen_text(seen.x + 2, seen.y + 2 + 29, 8, 1);
   }).key(hl::kEnter);
  hl::run(s);
  msg_window("Long", "%s", text.c_str());
  // The row follows from the height: (50 - 37) / 2 + 1 = 7. The longest line has 8 characters,
  // which leaves the least width of 20.
  EXPECT_EQ(seen, (Frame{32, 7, 20, 37})) << "29 lines: 37 rows high";
  EXPECT_EQ(last, "abc ");
  EXPECT_EQ(after_last, "        ");

  // The dialog's own buffer cuts the same way.
  fill_screen(0x07);
  hl::Script s2;
  s2.key(hl::kEsc);
  hl::run(s2);
  MESSAGE_TEXT d;
  // The two arguments make 274 characters together. The cut falls on the formatted whole, so
  // "tail" is lost with the end of the text.
  d.open(1, 1, "Long", "%s%s", text.c_str(), "tail");
  EXPECT_EQ(d.label->length, 255);
  EXPECT_EQ(std::string(d.label->text), text.substr(0, 255));
}

}  // namespace

namespace {

// A line wider than the window is cut at the window's inner edge: it no
// longer runs over the frame into the next row, where the window's own
// restore would not find it.
TEST_F(DialogTest, LinesWiderThanTheWindowAreCutAtItsInnerEdge) {
  // The first line is wider than the screen; the short second one shows whether the first ran over
  // into the row below.
  const std::string message = std::string(120, 'x') + "\nend";
  for (char kind : {'m', 'e', 'p', 'i'}) {
    fill_pattern();
    std::vector<uint8_t> before = screen_bytes();
    Frame seen;
    std::string line, next_line, outside;
    bool frame_whole = true;
    hl::Script s;
    s.check([&] {
       seen = find_frame();
       // From two cells inside the left edge up to the last cell before the right one: with the
       // box at column 1 and 80 wide, columns 3 to 79, which is 77 cells.
       line = hl::text(seen.x + 2, seen.y + 2, seen.w - 3);
       // Starts one cell further left than the label, so the blank margin is part of it and the
       // text reads " end".
       next_line = hl::text(seen.x + 1, seen.y + 3, seen.w - 2);
       for (int r = seen.y + 1; r < seen.y + seen.h - 1; ++r)
         frame_whole = frame_whole && hl::cell(seen.x, r).ch == 0xBA &&
                       hl::cell(seen.x + seen.w - 1, r).ch == 0xBA;
       std::vector<uint8_t> now = screen_bytes();
       for (int r = 1; r <= 50; ++r)
         for (int c = 1; c <= 80; ++c) {
           // The box ends at x + w - 1, so the upper bounds are exclusive. The cells inside are
           // meant to change while it is open and are left out.
           bool inside = c >= seen.x && c < seen.x + seen.w && r >= seen.y && r < seen.y + seen.h;
           size_t at = cell_offset(c, r);
           // A cell is two bytes, the character and its attribute; a change of colour alone counts
           // too.
           if (!inside && (now[at] != before[at] || now[at + 1] != before[at + 1]))
             outside += "(" + std::to_string(c) + "," + std::to_string(r) + ") ";
         }
     }).key(kind == 'p' ? hl::char_key('y') : uint16_t(hl::kEnter));
    hl::run(s);
    char buffer[16] = "";
    switch (kind) {
      case 'm': msg_window("Wide", "%s", message.c_str()); break;
      case 'e': error_window("Wide", "%s", message.c_str()); break;
      case 'p': prompt_window("Wide", "%s", message.c_str()); break;
      default: input_window(buffer, 10, "Wide", "%s", message.c_str());
    }
    EXPECT_TRUE(hl::script_finished()) << kind;
    // Row and height are taken from what was seen, so only the column and the width are tested
    // here; the height differs between the dialogs.
    EXPECT_EQ(seen, (Frame{1, seen.y, 80, seen.h})) << kind << ": the window as wide as the screen";
    EXPECT_EQ(line, std::string(77, 'x')) << kind << ": the line fills the inner width";
    EXPECT_EQ(next_line.substr(0, 4), " end") << kind << ": the next line as it was written";
    EXPECT_TRUE(frame_whole) << kind << ": no text over the frame";
    EXPECT_EQ(outside, "") << kind << ": cells outside the window changed";
    EXPECT_EQ(screen_bytes(), before) << kind << ": " << differences(screen_bytes(), before);
  }
}

}  // namespace

namespace {

// ---- Every dialog whole on the screen ---------------------------------------------

std::string lines_of(int n, int width) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    std::string line(size_t(width), char('a' + i % 26));
    line[0] = char('0' + i / 10 % 10);
    line[1] = char('0' + i % 10);
    s += line;
    if (i < n) s += '\n';
  }
  return s;
}

// One line of 155 characters without a newline: wider than the screen, yet with the words around
// it still below the 255 at which a message is cut. It must stand above kWholeCases, which is
// built from it when the program starts, in the order of definition.
const std::string kLongPath =
    "C:\\GAMES\\DAGGER\\SAVE3\\" + std::string(120, 'D') + "\\SAVETREE.DAT";

// The captions move by as much as the box. A 72-character prompt is 79 wide and would start at 3
// and end at 81, so it stands at 2, with its captions at 33 and 49; at 80 wide it moves by two, to
// 1, and they stand at 32 and 48.
struct WholeCase {
  const char* name;
  char kind;  // m message, e error, p prompt, i input, t text window
  std::string message;
  int length;   // input only
  Frame frame;  // where the box stands: the design's place wherever that fits
  int caption;  // the columns of the first and second buttons' captions,
  int second;   // moved with the box (0: none)
};
PRINTS_AS_ITS_NAME(WholeCase)

const WholeCase kWholeCases[] = {
    // What fitted stands where it stood.
    {"ShortMessage", 'm', "0123456789", 0, {32, 21, 20, 9}, 40, 0},
    {"ShortError", 'e', "0123456789", 0, {32, 21, 20, 9}, 40, 0},
    {"ShortPrompt", 'p', "0123456789", 0, {33, 21, 20, 9}, 37, 47},
    {"ShortInput", 'i', "0123456789", 15, {25, 21, 36, 10}, 35, 46},
    {"ShortText", 't', "0123456789", 0, {32, 21, 20, 9}, 40, 0},
    {"Width72Message", 'm', std::string(72, 'x'), 0, {2, 21, 79, 9}, 40, 0},
    {"Width72Error", 'e', std::string(72, 'x'), 0, {2, 21, 79, 9}, 40, 0},
    {"Width72Text", 't', std::string(72, 'x'), 0, {2, 21, 79, 9}, 40, 0},
    // From here the design's column would put the right edge past 80.
    {"Width72Prompt", 'p', std::string(72, 'x'), 0, {2, 21, 79, 9}, 33, 49},
    {"Width72Input", 'i', std::string(72, 'x'), 15, {2, 21, 79, 10}, 34, 45},
    {"Width73Message", 'm', std::string(73, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width73Error", 'e', std::string(73, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width73Prompt", 'p', std::string(73, 'x'), 0, {1, 21, 80, 9}, 32, 48},
    {"Width73Input", 'i', std::string(73, 'x'), 15, {1, 21, 80, 10}, 33, 44},
    {"Width73Text", 't', std::string(73, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width75Message", 'm', std::string(75, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width75Prompt", 'p', std::string(75, 'x'), 0, {1, 21, 80, 9}, 32, 48},
    {"Width75Text", 't', std::string(75, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width76Error", 'e', std::string(76, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width76Input", 'i', std::string(76, 'x'), 15, {1, 21, 80, 10}, 33, 44},
    {"Width76Text", 't', std::string(76, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width200Message", 'm', std::string(200, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"Width200Prompt", 'p', std::string(200, 'x'), 0, {1, 21, 80, 9}, 32, 48},
    {"Width200Input", 'i', std::string(200, 'x'), 15, {1, 21, 80, 10}, 33, 44},
    {"Width200Text", 't', std::string(200, 'x'), 0, {1, 21, 80, 9}, 39, 0},
    {"LongPathError", 'e', "Could not save file '" + kLongPath + "'", 0, {1, 21, 80, 9}, 39, 0},
    {"LongPathPrompt", 'p', "Replace '" + kLongPath + "'? [Y/N]", 0, {1, 21, 80, 9}, 32, 48},
    {"LongPathText", 't', "Could not save file '" + kLongPath + "'", 0, {1, 21, 80, 9}, 39, 0},
    {"SeveralLinesError", 'e',
     "Could not save file '" + std::string(90, 'p') + "'\n     Bad header", 0, {1, 21, 80, 10}, 39, 0},
    {"SeveralLinesInput", 'i', "Short\n" + std::string(90, 'q') + "\nlast", 15, {1, 20, 80, 12}, 33, 44},
    {"SeveralLinesText", 't', lines_of(5, 30) + "\n" + std::string(90, 'r') + "\nlast", 0,
     {1, 18, 80, 15}, 39, 0},
    // More lines than the screen holds: the box is the screen's height.
    {"SixtyLinesMessage", 'm', lines_of(60, 2), 0, {32, 1, 20, 50}, 40, 0},
    {"SixtyLinesPrompt", 'p', lines_of(60, 2), 0, {33, 1, 20, 50}, 37, 47},
    {"SixtyLinesInput", 'i', lines_of(60, 2), 15, {25, 1, 36, 50}, 35, 46},
    {"SixtyWideLinesText", 't', lines_of(60, 100), 0, {1, 1, 80, 50}, 39, 0},
    // A field longer than the widest box leaves.
    {"InputLength70", 'i', "Name?", 70, {1, 21, 80, 10}, 33, 44},
    {"InputLength200", 'i', "Name?", 200, {1, 21, 80, 10}, 33, 44},
};

class WholeTest : public WidgetTest, public ::testing::WithParamInterface<WholeCase> {};

// The cells that differ between two buffers outside a rectangle, and past
// the screen's 50 rows anywhere.
std::string changed_outside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                            const Frame& f) {
  std::string s;
  for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2) {
    // Turns a byte offset into a position: offset 162 is cell 81, so column 2 of row 2. Past the
    // screen the row exceeds 50 and lies outside every frame that fits.
    int c = int(i / 2 % 80) + 1, r = int(i / 2 / 80) + 1;
    bool inside = c >= f.x && c < f.x + f.w && r >= f.y && r < f.y + f.h;
    if (!inside && (a[i] != b[i] || a[i + 1] != b[i + 1]))
      s += "(" + std::to_string(c) + "," + std::to_string(r) + ") ";
  }
  return s;
}

// A copy of the whole text buffer, including the bytes past the 50 visible rows, so that writing
// below the screen is noticed as well.
std::vector<uint8_t> whole_buffer() {
  return std::vector<uint8_t>(textvga_ptr, textvga_ptr + pc::kTextBufferBytes);
}

// Where the frame's double lines are missing.
std::string broken_frame(const Frame& f) {
  std::string s;
  auto expect = [&](int c, int r, uint8_t ch) {
    // The bounds are tested first, so no cell off the screen is read; such a position counts as
    // missing.
    if (c < 1 || c > 80 || r < 1 || r > 50 || hl::cell(c, r).ch != ch)
      s += "(" + std::to_string(c) + "," + std::to_string(r) + ") ";
  };
  int right = f.x + f.w - 1, bottom = f.y + f.h - 1;
  expect(f.x, f.y, 0xC9);
  expect(right, f.y, 0xBB);
  expect(f.x, bottom, 0xC8);
  expect(right, bottom, 0xBC);
  for (int r = f.y + 1; r < bottom; ++r) {
    expect(f.x, r, 0xBA);
    expect(right, r, 0xBA);
  }
  // Only the bottom edge is tested for its line; the title stands in the top one.
  for (int c = f.x + 1; c < right; ++c) expect(c, bottom, 0xCD);
  return s;
}

// Line `k` (from 1) of a text, as a label `cells` wide shows it.
std::string line_shown(const std::string& text, int k, int cells) {
  // Skips k - 1 newlines. When the text has fewer lines the start becomes npos and the result is
  // all blanks.
  size_t start = 0;
  for (int i = 1; i < k && start != std::string::npos; ++i) {
    start = text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  // On the last line find returns npos; the count is then larger than what is left, and substr
  // stops at the end of the text.
  std::string line = start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
  // Pads a short line and cuts a long one: with 77 cells, 200 letters become 77.
  line.resize(size_t(cells), ' ');
  return line;
}

TEST_P(WholeTest, StaysWholeOnTheScreen) {
  const WholeCase& c = GetParam();
  const Frame& f = c.frame;
  fill_pattern();
  // Gives the bytes past the 8000 of the visible screen known, changing values, so that a stray
  // write there differs from the copy.
  for (int i = 80 * 50 * 2; i < pc::kTextBufferBytes; ++i) textvga_ptr[i] = uint8_t(i * 7);
  const std::vector<uint8_t> before = whole_buffer();
  // The box is as high as the lines it holds, with 8 rows more (9 with the field).
  const int held = f.h - (c.kind == 'i' ? 9 : 8);
  Frame seen;
  std::string broken, outside, first_line, last_line, after_last, buttons;
  hl::Script s;
  s.check([&] {
     seen = find_frame();
     // Tested at the expected place, not at the one found, so a box that is whole but displaced is
     // reported too.
     broken = broken_frame(f);
     outside = changed_outside(whole_buffer(), before, f);
     first_line = hl::text(f.x + 2, f.y + 2, f.w - 3);
     last_line = hl::text(f.x + 2, f.y + 1 + held, f.w - 3);
     after_last = hl::text(f.x + 1, f.y + 2 + held, f.w - 2);
     // The captions' row, counted from the box's bottom: 21 + 9 - 4 = 26 for a message, 21 + 10 -
     // 3 = 28 for an input.
     buttons = hl::text(f.x + 1, f.y + f.h - (c.kind == 'i' ? 3 : 4), f.w - 2);
   }).key(c.kind == 'p' ? hl::char_key('y') : uint16_t(hl::kEnter));
  hl::run(s);
  open_dialog(c.kind, c.message, c.length);
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(seen, f);
  EXPECT_EQ(broken, "") << "the frame's cells missing or off the screen";
  EXPECT_EQ(outside, "") << "cells written outside the box";
  EXPECT_EQ(first_line, line_shown(c.message, 1, f.w - 3)) << "cut at the inner edge";
  EXPECT_EQ(last_line, line_shown(c.message, held, f.w - 3)) << "the last line the box holds";
  EXPECT_EQ(after_last, std::string(size_t(f.w - 2), ' ')) << "no line below the last held";
  for (const char* caption : {c.kind == 'p' ? "Yes" : "Ok", c.kind == 'p' ? "No" : "",
                              c.kind == 'i' ? "Cancel" : ""})
    EXPECT_NE(buttons.find(caption), std::string::npos) << caption << " in " << buttons;
  // The row was read from column x + 1, so that is added to the index: Ok found at 7 in a box at
  // column 32 stands at 40.
  EXPECT_EQ(int(buttons.find(c.kind == 'p' ? "Yes" : "Ok")) + f.x + 1, c.caption);
  if (c.second) {
    EXPECT_EQ(int(buttons.find(c.kind == 'p' ? "No" : "Cancel")) + f.x + 1, c.second);
  }
  EXPECT_TRUE(whole_buffer() == before) << "restored: " << differences(whole_buffer(), before);
}

// A field longer than the widest box leaves holds what that box shows: two
// cells before the frame, as a field that fits has.
TEST_F(DialogTest, InputFieldLongerThanTheScreenIsCutToTheBox) {
  fill_screen(0x07);
  char buffer[81];
  memset(buffer, 'v', 80);
  buffer[80] = '\0';
  std::string strip;
  hl::Script s;
  // The 63 cells reach from column 18 to the frame at 80: one blank, 58 letters, three blanks and
  // the frame. End moves the cursor behind the text, so the w would be added there if there were
  // room.
  s.check([&] { strip = hl::text(18, 25, 63); }).key(hl::kEnd).type("w").key(hl::kEnter);
  hl::run(s);
  EXPECT_EQ(input_window(buffer, 70, "Rename", "Name?"), 1);
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(strip, " " + std::string(58, 'v') + "   \xBA") << "the strip from column 18, the frame at 80";
  // The initial 80 letters come back as 58: the buffer gets what the shortened field holds, not
  // the 69 that the length of 70 would allow.
  EXPECT_EQ(std::string(buffer), std::string(58, 'v')) << "no room for the typed w";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, WholeTest, ::testing::ValuesIn(kWholeCases), CaseName());

}  // namespace
