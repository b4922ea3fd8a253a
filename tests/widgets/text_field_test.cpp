/*
 * Drives the one-line text field through keys, clicks and direct calls, and checks its text, its
 * cursor and the strip of cells it draws. The tables of edits and clicks put a field in a window
 * and feed input through pass(), so focus handling is part of what they test. The limit cases call
 * the field directly. Where buffers are at risk, a heap check follows, because an overrun need not
 * show in the text itself.
 */
#include <functional>

#include "tests/support/case_name.h"
#include "tests/support/widget_fixture.h"

namespace {

using TextFieldTest = WidgetTest;

// ---- Editing ---------------------------------------------------------------------------

std::vector<uint16_t> keys_of(const std::string& text) {
  std::vector<uint16_t> keys;
  for (char c : text) keys.push_back(hl::char_key(c));
  return keys;
}
// The left side is taken by value, so chains such as kLeft + kLeft + kBs build on a copy and leave
// the shared constants as they are.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// These must stay above kEdits. Objects in one source file are initialised in order of definition,
// and the table below copies from these vectors while it is being built.
const std::vector<uint16_t> kBs = {hl::kBackspace}, kDel = {hl::kDel}, kHome = {hl::kHome},
                            kEnd = {hl::kEnd}, kLeft = {hl::kLeft}, kRight = {hl::kRight};

// One edit: the field is set up with a text and a cursor, the keys are sent one per pass, and the
// outcome is compared once after the last key.
struct EditCase {
  const char* name;
  int16_t width;
  // The cursor counts characters from 0, so a cursor equal to the text's length stands just after
  // its end.
  const char* start_text;
  int16_t start_cursor;
  std::vector<uint16_t> keys;
  const char* expected_text;
  int16_t expected_cursor;
};

// A field holds one character less than its width, which is why width 8 stops at "1234567".
// MixedSequence goes like this: two steps left take the cursor from 6 to 4, Backspace removes the
// second g and leaves "Dager" with the cursor at 3, and typing r gives "Dagrer" with the cursor at
// 4.
const EditCase kEdits[] = {
    {"TypeIntoEmpty", 10, "", 0, keys_of("abc"), "abc", 3},
    {"InsertInTheMiddle", 10, "Dagger", 3, keys_of("X"), "DagXger", 4},
    {"SpaceAndTildeArePrintable", 10, "", 0, keys_of(" ~"), " ~", 2},
    {"WidthEightHoldsSeven", 8, "", 0, keys_of("12345678"), "1234567", 7},
    {"FullFieldStillEdits", 8, "1234567", 7, keys_of("x") + kBs, "123456", 6},
    {"BackspaceDeletesBefore", 10, "Dagger", 3, kBs, "Dager", 2},
    {"BackspaceAtStartDoesNothing", 10, "Dagger", 0, kBs, "Dagger", 0},
    {"DeleteAtTheCursor", 10, "Dagger", 0, kDel, "agger", 0},
    {"DeleteAtTheEndDoesNothing", 10, "Dagger", 6, kDel, "Dagger", 6},
    {"Home", 10, "Dagger", 4, kHome, "Dagger", 0},
    {"End", 10, "Dagger", 1, kEnd, "Dagger", 6},
    {"RightStopsAtTheEnd", 10, "Dag", 2, kRight + kRight, "Dag", 3},
    {"LeftStopsAtTheStart", 10, "Dag", 1, kLeft + kLeft, "Dag", 0},
    {"OtherKeysMeanNothing", 10, "Dag", 1, {hl::kUp, hl::kPgDn, hl::kF1, hl::kIns}, "Dag", 1},
    {"MixedSequence", 10, "Dagger", 6, kLeft + kLeft + kBs + keys_of("r"), "Dagrer", 4},
    {"TypeAtTheStartAfterHome", 10, "word", 4, kHome + keys_of("a "), "a word", 2},
};

PRINTS_AS_ITS_NAME(EditCase)

class EditTest : public WidgetTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, TextAndCursor) {
  const EditCase& c = GetParam();
  fill_screen(0x17);
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, nullptr, 1, 0, 1, 15, 15, 14);
  TEXT_FIELD_TEXT field(20, 10, c.width, "Name:", 14, 1, 7, 0);
  field.change_text(c.start_text);
  // Written separately, because change_text does not put the cursor at the end of the new text; it
  // leaves a cursor that still fits where it was.
  field.cursor = c.start_cursor;
  int16_t index = window.push(&field);
  field.draw();
  // Keys reach the field only while it has the focus, so this has to come before the first pass.
  window.change_focus(index);

  // One key for each pass, since a pass takes a single keyboard snapshot. Editing must neither
  // report a code nor lose the focus on the way.
  for (uint16_t k : c.keys) {
    hl::key(k);
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.focus, index);
  }
  EXPECT_EQ(field_text(field), c.expected_text);
  EXPECT_EQ(field.cursor, c.expected_cursor);
  std::string strip = c.expected_text;
  // Padded with blanks to the full width, so that a letter left behind by a deletion would show up
  // as a difference.
  strip.resize(size_t(c.width), ' ');
  EXPECT_EQ(screen_text(20, 10, c.width, 1), strip) << "the strip shows the text";
  EXPECT_EQ(hl::cursor_column(), 20 + c.expected_cursor);
  EXPECT_EQ(hl::cursor_row(), 10);
  EXPECT_GT(pc::heap_check(), 0) << "the text stayed inside its buffer";
}

INSTANTIATE_TEST_SUITE_P(Edits, EditTest, ::testing::ValuesIn(kEdits),
                         CaseName());

// ---- The mouse --------------------------------------------------------------------------

// A field "Name:" of width 8 holding "Dagger" on row 10, its cursor at 3.
struct ClickCase {
  const char* name;
  int16_t field_x;
  int column, row;
  bool press_only;
  bool enabled;
  bool takes_focus;
  int16_t expected_cursor;
};

// With the field at 20, the five letters of the title stand in columns 13 to 17 and the strip
// covers 19 to 27. Clicks count from 12, one left of the title, to 27. The new cursor is the
// column minus 20, held between 0 and the text's length: column 22 gives 2, column 15 gives 0 and
// column 27 gives 6 instead of 7.
const ClickCase kClicks[] = {
    {"LeftOfTheArea", 20, 11, 10, false, true, false, 3},
    {"OneLeftOfTheTitle", 20, 12, 10, false, true, true, 0},
    {"OnTheTitle", 20, 15, 10, false, true, true, 0},
    {"OnTheLeadingCell", 20, 19, 10, false, true, true, 0},
    {"OnTheFirstCharacter", 20, 20, 10, false, true, true, 0},
    {"InTheText", 20, 22, 10, false, true, true, 2},
    {"JustAfterTheText", 20, 26, 10, false, true, true, 6},
    {"OnTheLastCell", 20, 27, 10, false, true, true, 6},
    {"RightOfTheStrip", 20, 28, 10, false, true, false, 3},
    {"AnotherRow", 20, 22, 11, false, true, false, 3},
    {"APressAlone", 20, 22, 10, true, true, false, 3},
    {"DisplayOnly", 20, 22, 10, false, false, false, 3},
    {"AreaStartsAtTheScreensEdge", 4, 1, 10, false, true, true, 0},
};

PRINTS_AS_ITS_NAME(ClickCase)

class ClickTest : public WidgetTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, FocusAndCursor) {
  const ClickCase& c = GetParam();
  WINDOW_TEXT window;  // not movable: a click on column 1 is on its frame
  window.init(1, 1, 80, 50, nullptr, 0, 0, 1, 15, 15, 14);
  TEXT_FIELD_TEXT field(c.field_x, 10, 8, "Name:", 14, 1, 7, 0);
  field.change_text("Dagger");
  // No accepted click in the table leads to 3, so an unchanged cursor proves that the click was
  // not taken.
  field.cursor = 3;
  field.enabled = c.enabled;
  int16_t index = window.push(&field);
  field.draw();

  // A click needs two passes, one for the press and one for the release. With press_only the
  // second pass sees no release, so the field must stay without the focus.
  if (c.press_only) {
    hl::mouse_press(c.column, c.row);
    pass(window);
  } else {
    hl::click(c.column, c.row);
    GUI_RETURN press = pass(window);
    EXPECT_EQ(press.focus, -1) << "the press alone does nothing";
  }
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.focus, c.takes_focus ? index : -1);
  EXPECT_EQ(r.code, 0) << "a click is never reported";
  EXPECT_EQ(field.cursor, c.expected_cursor);
  if (c.takes_focus) {
    EXPECT_TRUE(hl::cursor_visible());
    EXPECT_EQ(hl::cursor_column(), c.field_x + c.expected_cursor);
    EXPECT_EQ(hl::cursor_row(), 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickTest, ::testing::ValuesIn(kClicks),
                         CaseName());

TEST_F(TextFieldTest, TheHardwareCursorFollowsTheFocus) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, nullptr, 1, 0, 1, 15, 15, 14);
  TEXT_FIELD_TEXT name(10, 5, 20, "Name:", 14, 1, 7, 0);
  BUTTON_TEXT ok(10, 10, 8, 3, 1, "OK", nullptr, 0, 4, 3);
  name.change_text("Sword");
  name.cursor = 2;
  window.push(&name);
  window.push(&ok);
  window.draw();
  // Hidden beforehand, so that a visible cursor after Tab can only come from the field taking the
  // focus.
  pc::set_cursor_visible(false);

  hl::key(hl::kTab);
  pass(window);
  EXPECT_TRUE(name.has_focus);
  EXPECT_TRUE(hl::cursor_visible());
  // The field's column 10 plus its cursor 2.
  EXPECT_EQ(hl::cursor_column(), 12);
  EXPECT_EQ(hl::cursor_row(), 5);

  hl::key(hl::kTab);
  pass(window);
  EXPECT_TRUE(ok.has_focus);
  EXPECT_FALSE(hl::cursor_visible());

  // Column 13 is three cells into the text, so the click moves the cursor from 2 to 3 besides
  // giving the focus back.
  hl::click(13, 5);
  pass(window);
  pass(window);
  EXPECT_TRUE(name.has_focus) << "a click gives the focus back";
  EXPECT_TRUE(hl::cursor_visible());
  EXPECT_EQ(hl::cursor_column(), 13);

  hl::key(hl::kEnter);
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(hl::cursor_visible()) << "Enter takes the focus and the cursor away";
}

// ---- Limits of the text and the width --------------------------------------------------

struct LimitCase {
  const char* name;
  int16_t width;
  const char* text;
  int16_t cursor;
  // Takes the base type, so a case can call whichever of the field's methods it is about.
  std::function<void(TEXT_FIELD&)> change;
  int16_t expected_width;
  const char* expected_text;
  int16_t expected_cursor;
};

// The width is held between 0 and 79 and the text to one character less than the width. Narrowing
// cuts the text and then pulls the cursor back: "Dagger" at width 4 becomes "Dag" and the cursor
// goes from 6 to 3.
TEST_F(TextFieldTest, ChangeTextAndWidthKeepTheirLimits) {
  const LimitCase cases[] = {
      {"long text keeps width - 1", 8, "", 0, [](TEXT_FIELD& f) { f.change_text("Ebony Dai-Katana +3"); }, 8,
       "Ebony D", 0},
      {"cursor follows a shorter text", 20, "", 15, [](TEXT_FIELD& f) { f.change_text("Dagger"); }, 20,
       "Dagger", 6},
      {"cursor inside the text stays", 20, "", 2, [](TEXT_FIELD& f) { f.change_text("Dagger"); }, 20,
       "Dagger", 2},
      {"null text is empty", 8, "Dagger", 4, [](TEXT_FIELD& f) { f.change_text(nullptr); }, 8, "", 0},
      {"width 1 holds nothing", 1, "", 0, [](TEXT_FIELD& f) { f.change_text("Dagger"); }, 1, "", 0},
      {"width above 79", 8, "Dagger", 6, [](TEXT_FIELD& f) { f.change_width(100); }, 79, "Dagger", 6},
      {"negative width", 8, "Dagger", 6, [](TEXT_FIELD& f) { f.change_width(-5); }, 0, "", 0},
      {"narrower cuts the text", 10, "Dagger", 6, [](TEXT_FIELD& f) { f.change_width(4); }, 4, "Dag", 3},
      {"wider keeps the text", 4, "Dag", 1, [](TEXT_FIELD& f) { f.change_width(30); }, 30, "Dag", 1},
  };
  for (const LimitCase& c : cases) {
    TEXT_FIELD_TEXT field;
    // The width goes first, because change_text cuts to the width in force when it is called. The
    // cursor goes last, so that a case can start with one beyond the text.
    field.change_width(c.width);
    field.change_text(c.text);
    field.cursor = c.cursor;
    c.change(field);
    EXPECT_EQ(field.width, c.expected_width) << c.name;
    EXPECT_EQ(field_text(field), c.expected_text) << c.name;
    EXPECT_EQ(field.cursor, c.expected_cursor) << c.name;
  }
  EXPECT_GT(pc::heap_check(), 0);
}

TEST_F(TextFieldTest, AWidestFieldTakesSeventyEightCharacters) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, nullptr, 1, 0, 1, 15, 15, 14);
  TEXT_FIELD_TEXT field(2, 10, 100, nullptr, 14, 1, 7, 0);
  window.change_focus(window.push(&field));
  // The asked width of 100 is reduced to 79, which leaves room for 78 characters, so the last two
  // of the 80 keys must be dropped.
  for (int i = 0; i < 80; ++i) {
    hl::key(hl::char_key(char('a' + i % 26)));
    pass(window);
  }
  EXPECT_EQ(field.width, 79);
  EXPECT_EQ(field_text(field).size(), 78u);
  EXPECT_GT(pc::heap_check(), 0);
}

TEST_F(TextFieldTest, ConstructedAndConfigured) {
  TEXT_FIELD_TEXT plain;
  EXPECT_EQ(plain.type, GUI_TEXT_FIELD);
  EXPECT_EQ(plain.width, 8);
  EXPECT_STREQ(plain.text, "");
  EXPECT_EQ(plain.title, nullptr);
  EXPECT_EQ(plain.title_fore_color, 14);
  EXPECT_EQ(plain.title_back_color, 3);
  EXPECT_EQ(plain.fore_color, 7);
  EXPECT_EQ(plain.back_color, 0);
  EXPECT_EQ(plain.input(), 0);

  TEXT_FIELD_TEXT input(30, "Find:", alttext_colors);
  EXPECT_EQ(input.width, 30);
  EXPECT_STREQ(input.title, "Find:");
  EXPECT_EQ(input.title_fore_color, 0);
  EXPECT_EQ(input.title_back_color, 7);
  EXPECT_EQ(input.fore_color, 7);
  EXPECT_EQ(input.back_color, 0);

  // Measured before the field exists and compared after its block ends, so a title or text that is
  // replaced by init or freed by destroy must be given back exactly once.
  long start = pc::heap_free_bytes();
  {
    TEXT_FIELD_TEXT field(1, 1, 32, "Name:", 14, 1, 7, 0);
    field.init(5, 5, 12, "Calc Cost:", 14, 1, 15, 1);
    field.change_text("125");
    EXPECT_STREQ(field.title, "Calc Cost:");
    field.destroy();
    EXPECT_EQ(field.text, nullptr);
    EXPECT_EQ(field.title, nullptr);
    field.draw();  // nothing to draw
    hl::key(hl::char_key('x'));
    // process_keys works from the snapshot that check takes, so without this call the field would
    // have no key to refuse.
    keyboard.check();
    EXPECT_EQ(field.process_keys(), 0) << "a destroyed field takes no keys";
  }
  EXPECT_EQ(pc::heap_free_bytes(), start);
}

// ---- The look -----------------------------------------------------------------------------

TEST_F(TextFieldTest, TitleThenStrip) {
  fill_screen(0x4F);
  TEXT_FIELD_TEXT name(10, 5, 32, "Name:", 14, 1, 7, 0);
  name.change_text("Dagger");
  name.cursor = 6;
  name.draw();
  // Two blanks, five letters of title, the untouched column 8 and the strip's leading cell, then
  // "Dagger" from column 10 and 28 blanks up to column 43.
  EXPECT_EQ(screen_text(1, 5, 43, 1), "  Name:  Dagger" + std::string(28, ' '));
  EXPECT_EQ(screen_attrs(1, 5, 43, 1, "TA.", {0x1E, 0x07, 0x4F}),
            "..TTTTT." + std::string(33, 'A') + "..")
      << "title at 3 to 7, column 8 untouched, strip from 9 to 41";
  EXPECT_EQ(hl::cursor_column(), 16) << "on the first cell after the text";
  EXPECT_EQ(hl::cursor_row(), 5);

  name.change_text("");
  name.cursor = 0;
  // Redraws the strip alone and must blank the six old letters.
  name.draw_text();
  EXPECT_EQ(screen_text(9, 5, 33, 1), std::string(33, ' '));
  EXPECT_EQ(hl::cursor_column(), 10);
}

TEST_F(TextFieldTest, TitleThatWouldStartLeftOfTheScreen) {
  fill_screen(0x4F);
  TEXT_FIELD_TEXT name(4, 5, 8, "Name:", 14, 1, 7, 0);
  name.change_text("Dagger");
  name.draw();
  // There is no room for the title left of the strip, so it starts at column 1. The strip is drawn
  // after it, from column 3 on, and only "Na" survives.
  EXPECT_EQ(screen_text(1, 5, 13, 1), "Na Dagger    ");
  EXPECT_EQ(screen_attrs(1, 5, 13, 1, "TA.", {0x1E, 0x07, 0x4F}), "TTAAAAAAAAA..")
      << "the strip's leading cell covers the title's third letter";
}

TEST_F(TextFieldTest, HiddenFieldIsNotDrawnAndTakesNoClick) {
  fill_screen(0x4F);
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, nullptr, 1, 0, 1, 15, 15, 14);
  TEXT_FIELD_TEXT name(10, 5, 8, "Name:", 14, 1, 7, 0);
  // Both halves are checked: draw leaves the background attribute alone, and a full click of two
  // passes gives no focus.
  name.visible = 0;
  window.push(&name);
  name.draw();
  EXPECT_EQ(hl::cell(10, 5).attr, 0x4F);
  hl::click(11, 5);
  pass(window);
  EXPECT_EQ(pass(window).focus, -1);
}

}  // namespace
