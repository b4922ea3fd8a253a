/*
 * Drives a text-mode window and its children through the headless machine and checks what they
 * report, how they are linked and which cells they leave on the screen. A typical test sets up a
 * window with init(), adds children by push() or open(), draws, queues input through hl:: and runs
 * pass(), which takes the keyboard and mouse snapshots before event_loop() reads them. The
 * GUI_RETURN, the fields and the raw screen bytes are then compared with fixed expectations.
 * Columns and rows count from 1, and a cell is a character byte followed by an attribute byte. The
 * children belong to the test, not to the window, which merely links them.
 */
#include <functional>
#include <memory>

#include "tests/support/case_name.h"
#include "tests/support/widget_fixture.h"

namespace {

using WindowTest = WidgetTest;

// ---- The pass and the focus walk ---------------------------------------------------

TEST_F(WindowTest, EmptyWindowReportsNothingAndTabClearsTheFocus) {
  // A new GUI_RETURN holds -1 in all four fields, while a quiet pass below gives type 0 and code
  // 0, so a result that no pass has filled can be told from a pass in which nothing happened.
  GUI_RETURN fresh;
  EXPECT_EQ(fresh.index, -1);
  EXPECT_EQ(fresh.type, -1);
  EXPECT_EQ(fresh.code, -1);
  EXPECT_EQ(fresh.focus, -1);

  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  // The window has no children, so 3 names nobody. A pass without a key must not correct it; the
  // Tab further down finds no child to take the focus and sets it to -1.
  window.focus = 3;  // as the application writes it
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.focus, 3) << "a quiet pass keeps the focus";

  hl::key(hl::kTab);
  r = pass(window);
  EXPECT_EQ(r.focus, -1);
  EXPECT_EQ(window.focus, -1);

  // The base class refuses to move: the result is 0 and the position stays at 4, 5.
  BASE_GUI base;
  base.x = 4;
  base.y = 5;
  EXPECT_EQ(base.move(10, 10), 0);
  EXPECT_EQ(base.x, 4);
  EXPECT_EQ(base.y, 5);
}

// Children are given as letters, in the order they are added (index 0
// first): b button, h hidden button, d disabled button, l label, f field.
// Keys: '>' Tab, '<' Shift+Tab.
struct FocusWalk {
  const char* name;
  // A letter's position in the string is the child's index in the window, so in "bhdb" the two
  // plain buttons are 0 and 3.
  const char* children;
  int start_focus;  // written into `focus` directly before the passes
  const char* keys;
  // One entry for each key in `keys`: the index that has the focus after that key's pass, or -1
  // for nobody.
  std::vector<int> focus_after_each;
};

// Two rows traced: in "bhdb" the candidates are 0 and 3, so three Tabs from -1 give 0, 3, 0, and
// two Shift+Tabs then give 3, 0. In "lbh" only 1 can take the focus; a Tab from there finds no
// other candidate and gives -1, and the next Tab finds 1 again.
const FocusWalk kFocusWalks[] = {
    {"TabCyclesInAddingOrder", "bbb", 0, ">>>", {1, 2, 0}},
    {"ShiftTabWalksBackAndWraps", "bbb", 0, "<<<", {2, 1, 0}},
    {"NoFocusTabTakesEarliest", "bbb", -1, ">", {0}},
    {"NoFocusShiftTabTakesLatest", "bbb", -1, "<", {2}},
    {"HiddenAndDisabledAreSkipped", "bhdb", -1, ">>><<", {0, 3, 0, 3, 0}},
    {"LabelsNeverTakeTheFocus", "lblbl", -1, ">>><", {1, 3, 1, 3}},
    {"FieldsTakeTheFocusLikeButtons", "fbf", 2, ">><", {0, 1, 0}},
    {"OnlyEligibleChildTogglesTheFocus", "lbh", -1, ">>><<", {1, -1, 1, -1, 1}},
    {"NothingEligible", "lhd", -1, "><", {-1, -1}},
    {"FocusNamingNobodyTabWrapsToEarliest", "bbb", 7, ">", {0}},
    {"FocusNamingNobodyShiftTabWrapsToLatest", "bbb", 7, "<", {2}},
};

PRINTS_AS_ITS_NAME(FocusWalk)

class FocusWalkTest : public WidgetTest, public ::testing::WithParamInterface<FocusWalk> {};

TEST_P(FocusWalkTest, FocusAfterEachKey) {
  const FocusWalk& c = GetParam();
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Walk", 1, 1, 1, 15, 15, 14);
  // Declared after the window, so the children are deleted first. That order is allowed because a
  // window does not touch its children when it goes.
  std::vector<std::unique_ptr<BASE_GUI>> children;
  int16_t row = 3;
  // Rows step by 4 and the buttons are 3 high, so no two children overlap.
  for (const char* k = c.children; *k; ++k, row = int16_t(row + 4)) {
    BASE_GUI* child = nullptr;
    if (*k == 'f') {
      auto* f = new TEXT_FIELD_TEXT(20, row, 10, "F:", 14, 1, 7, 0);
      child = f;
    } else if (*k == 'l') {
      child = new LABEL_TEXT(2, row, "Label", 15, 1);
    } else {
      auto* b = new BUTTON_TEXT(2, row, 8, 3, 1, "B", nullptr, 0, 4, 3);
      // The flags are changed before push() and draw(), so the child is already hidden or disabled
      // when the window first deals with it.
      if (*k == 'h') b->visible = 0;
      if (*k == 'd') b->enabled = 0;
      child = b;
    }
    // The list owns the child and the window gets the bare pointer. Both keep the adding order, on
    // which the indexes in the table rest.
    children.emplace_back(child);
    window.push(child);
  }
  window.draw();
  // Written straight into the field, so a start value such as 7, which names no child, can be
  // tried as well.
  window.focus = int16_t(c.start_focus);

  for (size_t i = 0; c.keys[i]; ++i) {
    if (c.keys[i] == '>')
      hl::key(hl::kTab);
    else
      hl::key(hl::kShiftTab, pc::kLeftShift);
    GUI_RETURN r = pass(window);
    // Stops the test before the next line could read past the end of the expected values, should a
    // row list more keys than results.
    ASSERT_LT(i, c.focus_after_each.size());
    EXPECT_EQ(r.focus, c.focus_after_each[i]) << "after key " << i;
    EXPECT_EQ(r.code, 0) << "focus keys report nothing";
    // The flag in each child must agree with the window's index: set in the child named by r.focus
    // and clear in the others, so with -1 nobody has it.
    for (auto& child : children)
      EXPECT_EQ(child->has_focus, child->index == r.focus ? 1 : 0) << "child " << child->index;
  }
}

// Each row of the table runs as a test of its own, with a fresh SetUp().
INSTANTIATE_TEST_SUITE_P(Walks, FocusWalkTest, ::testing::ValuesIn(kFocusWalks),
                         CaseName());

// Records what the window's pass got from check() and process_keys().
struct RecordingButton : BUTTON_TEXT {
  std::vector<int> checks;
  // The button's own check() runs once and its result is handed on unchanged, so the window acts
  // as it would with an ordinary button while the test keeps a list of the answers.
  int16_t check() override {
    int16_t c = BUTTON_TEXT::check();
    checks.push_back(c);
    return c;
  }
};

// Shared by the two callbacks below. The numbers they add, 0 and 1, equal the indexes their
// buttons get from push(), which lets the test compare the list with those indexes.
std::vector<int> callback_order;
int16_t note_first() {
  callback_order.push_back(0);
  return 0;
}
int16_t note_second() {
  callback_order.push_back(1);
  return 0;
}

TEST_F(WindowTest, TwoChildrenReportingInOnePassTheEarliestAddedWins) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  // Both buttons cover the same cells, so one click reaches both and the window has to choose
  // between two reports.
  RecordingButton earlier, later;  // one on top of the other
  earlier.init(10, 10, 8, 3, 1, "One", note_first, 0, 4, 3);
  later.init(10, 10, 8, 3, 1, "Two", note_second, 0, 4, 3);
  int16_t earlier_index = window.push(&earlier);
  int16_t later_index = window.push(&later);
  window.draw();
  // The list is global and outlives a test run, so it is emptied before the click is queued.
  callback_order.clear();

  // One click lasts two passes: the first sees the press, for which check() gives 1, and the
  // second sees the release, for which it gives 2.
  hl::click(12, 11);
  GUI_RETURN pressed = pass(window);
  // The later button also answered 1, so it was asked and not skipped, although the earlier one
  // gets the focus.
  EXPECT_EQ(earlier.checks.back(), 1);
  EXPECT_EQ(later.checks.back(), 1);
  EXPECT_EQ(pressed.focus, earlier_index) << "the press nearest the earliest added wins too";
  EXPECT_EQ(pressed.code, 0);

  GUI_RETURN released = pass(window);
  EXPECT_EQ(earlier.checks.back(), 2);
  EXPECT_EQ(later.checks.back(), 2);
  EXPECT_EQ(released.index, earlier_index);
  EXPECT_EQ(released.type, GUI_BUTTON);
  EXPECT_EQ(released.code, 2);
  // The callbacks run from the newest child to the oldest, giving 1, 0, while the result returned
  // is that of child 0. The order of the callbacks is therefore not the order of precedence.
  EXPECT_EQ(callback_order, (std::vector<int>{later_index, earlier_index}))
      << "both callbacks run inside the pass, the most recent child first";
}

TEST_F(WindowTest, TabSearchStartsFromTheFocusBeforeThePass) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  BUTTON_TEXT b0(2, 3, 8, 3, 1, "A", nullptr, 0, 4, 3), b1(2, 7, 8, 3, 1, "B", nullptr, 0, 4, 3),
      b2(2, 11, 8, 3, 1, "C", nullptr, 0, 4, 3);
  window.push(&b0);
  window.push(&b1);
  window.push(&b2);
  window.draw();
  window.change_focus(0);
  // The press and the Tab are both queued before the single pass, so they meet in it. A search
  // that started at the clicked button 2 would wrap round to 0; one that starts at the old focus 0
  // gives 1.
  hl::mouse_press(3, 12);  // on b2
  hl::key(hl::kTab);
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.focus, 1) << "Tab from 0, not from the clicked 2";
  // The press still takes hold of b2, although the Tab decides where the focus goes.
  EXPECT_EQ(b2.pressed, 1);
}

TEST_F(WindowTest, FieldEnterIsReportedAndDropsTheFocusEscapeOnlyDrops) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  TEXT_FIELD_TEXT name(10, 5, 20, "Name:", 14, 1, 7, 0);
  BUTTON_TEXT ok(10, 10, 8, 3, 1, "OK", nullptr, 0, 4, 3);
  int16_t name_index = window.push(&name);
  window.push(&ok);
  window.draw();

  // The steps build on each other: Enter and Escape reach the field because the Tab before them
  // gave it the focus. The second Tab starts from -1, so it lands on the field again and not on
  // the button after it.
  struct Step {
    uint16_t key;
    int index, type, code, focus;
  } steps[] = {
      {hl::kTab, -1, 0, 0, name_index},
      {hl::kEnter, name_index, GUI_TEXT_FIELD, 2, -1},
      {hl::kTab, -1, 0, 0, name_index},
      {hl::kEsc, -1, 0, 0, -1},
  };
  for (const Step& s : steps) {
    hl::key(s.key);
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.index, s.index) << std::hex << s.key;
    EXPECT_EQ(r.type, s.type) << std::hex << s.key;
    EXPECT_EQ(r.code, s.code) << std::hex << s.key;
    EXPECT_EQ(r.focus, s.focus) << std::hex << s.key;
    EXPECT_EQ(name.has_focus, s.focus == name_index ? 1 : 0);
  }
}

TEST_F(WindowTest, DisplayOnlyFieldNeverSeesKeys) {
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  TEXT_FIELD_TEXT cost(10, 5, 12, "Calc Cost:", 14, 1, 15, 1);
  cost.change_text("120");
  // A disabled field is passed over by Tab, so change_focus() below puts the focus on it directly.
  // Even then the 7 is not typed, and Enter neither reports code 2 nor drops the focus, as it
  // would in an enabled field.
  cost.enabled = 0;
  int16_t i = window.push(&cost);
  window.change_focus(i);
  hl::key(hl::char_key('7'));
  pass(window);
  hl::key(hl::kEnter);
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.focus, i);
  EXPECT_EQ(field_text(cost), "120");
}

// ---- The frame and dragging -----------------------------------------------------------

TEST_F(WindowTest, OnlyAPressOnTheFrameStartsADrag) {
  WINDOW_TEXT window;
  window.init(10, 5, 20, 8, "Drag", 1, 1, 1, 15, 15, 14);
  window.move_enabled = 0;  // the frame test alone, no modal loop
  // The window covers columns 10 to 29 (10 + 20 - 1) and rows 5 to 12 (5 + 8 - 1). Just the
  // outermost ring of cells gives 2; the cells directly inside and directly outside it give 0.
  struct Case {
    const char* name;
    int column, row;
    int16_t expected;
  } cases[] = {
      {"top-left corner", 10, 5, 2},      {"top edge", 20, 5, 2},
      {"top-right corner", 29, 5, 2},     {"right edge", 29, 9, 2},
      {"bottom-right corner", 29, 12, 2}, {"bottom edge", 15, 12, 2},
      {"bottom-left corner", 10, 12, 2},  {"left edge", 10, 8, 2},
      {"inside the frame", 11, 6, 0},     {"interior", 20, 9, 0},
      {"left of the window", 9, 8, 0},    {"below the window", 15, 13, 0},
      {"right of the window", 30, 5, 0},
  };
  for (const Case& c : cases) {
    hl::mouse_press(c.column, c.row);
    mouse.check(0);
    EXPECT_EQ(window.check(), c.expected) << c.name;
    // The button is let go after each case, so that the next case begins with a new press and not
    // with one still held.
    hl::mouse_release(c.column, c.row);
    mouse.check(0);
    EXPECT_EQ(window.check(), 0) << c.name << ": a release never drags";
  }
  // The same corner gave 2 in the first case, so the 0 here comes from this flag alone.
  window.movable = 0;
  hl::mouse_press(10, 5);
  mouse.check(0);
  EXPECT_EQ(window.check(), 0) << "a window that is not movable";
}

TEST_F(WindowTest, DraggedByTheFrameItRestoresWhatLayUnderIt) {
  fill_pattern();
  // Taken before the window exists: this is the screen that must show again wherever the window is
  // not.
  const std::vector<uint8_t> before = screen_bytes();
  WINDOW_TEXT window;
  window.init(10, 5, 20, 8, "Drag", 1, 1, 1, 15, 15, 14);
  LABEL_TEXT inside(0, 0, "inside", 15, 1);
  window.open(2, 2, &inside);
  window.draw();
  const std::string picture = screen_text(10, 5, 20, 8);

  // The drag runs in a loop of its own inside the one pass() below, so the moves and the release
  // have to be scripted in advance. The pointer goes from 10, 5 to 30, 15, and the window and its
  // child shift by the same 20 columns and 10 rows.
  hl::run(hl::Script()
              .press(10, 5)
              .move(20, 10)
              .move(30, 15)
              .release(30, 15));
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(r.type, GUI_WINDOW);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.focus, -1);
  EXPECT_TRUE(hl::script_finished());

  EXPECT_EQ(window.x, 30);
  EXPECT_EQ(window.y, 15);
  EXPECT_EQ(inside.x, 32) << "children move with the window";
  EXPECT_EQ(inside.y, 17);
  EXPECT_EQ(screen_text(30, 15, 20, 8), picture) << "the window's picture moved along";
  const std::vector<uint8_t> after = screen_bytes();
  for (int row = 1; row <= 50; ++row)
    for (int col = 1; col <= 80; ++col) {
      // The new place is columns 30 to 49 and rows 15 to 22. Every other cell, those of the old
      // place included, must be as it was before the window was drawn.
      bool under_window = col >= 30 && col < 50 && row >= 15 && row < 23;
      if (under_window) continue;
      int i = cell_offset(col, row);
      // ASSERT and not EXPECT, so one wrong cell ends the test and does not bring thousands of
      // messages.
      ASSERT_EQ(after[i], before[i]) << col << "," << row;
      ASSERT_EQ(after[i + 1], before[i + 1]) << col << "," << row;
    }
  window.put_back();
  EXPECT_EQ(screen_bytes(), before) << "closing at the new place leaves the old screen";
}

TEST_F(WindowTest, ADraggedPassAsksNoChild) {
  WINDOW_TEXT window;
  window.init(10, 5, 20, 8, "Drag", 1, 1, 1, 15, 15, 14);
  RecordingButton on_frame;  // covers the frame's bottom-left corner
  on_frame.init(0, 0, 8, 3, 1, "X", nullptr, 0, 4, 3);
  // Lands at 10, 11 and is 3 rows high, so it covers the frame's corner at 10, 12. The press there
  // is on both the button and the frame, and the frame has to win.
  window.open(0, 6, &on_frame);
  TEXT_FIELD_TEXT field(0, 0, 8, "F:", 14, 1, 7, 0);
  int16_t field_index = window.open(5, 2, &field);
  window.draw();
  // Gives the field the focus first, so that losing it to the drag can be seen.
  window.change_focus(field_index);

  hl::run(hl::Script().press(10, 12).move(12, 13).release(12, 13).idle());
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.type, GUI_WINDOW);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(on_frame.checks.empty()) << "the button under the press was not asked";
  EXPECT_EQ(on_frame.pressed, 0);
  EXPECT_EQ(field.has_focus, 0) << "a drag drops the focus";
  EXPECT_EQ(window.focus, -1);
  EXPECT_EQ(window.x, 12);
  EXPECT_EQ(window.y, 6);
}

// A drag whose release never comes (a terminal can drop it) ends at the
// next key: Escape puts the window back where the drag began and is used
// up; any other key leaves the window where it stands and is the next
// pass's key, handled as usual.
struct KeyEndsDragCase {
  const char* name;
  uint16_t word;
  uint16_t flags;
  int x, y;               // where the window stands afterwards
  // A character key fills key_char and leaves key_code 0; a key such as F1 does the reverse. Both
  // 0 means that no key was waiting.
  int16_t key_char, key_code;  // what the next pass takes
};

TEST_F(WindowTest, AKeyEndsADragWhoseReleaseNeverCame) {
  const KeyEndsDragCase cases[] = {
      {"Escape puts it back and is used up", hl::kEsc, 0, 10, 5, 0, 0},
      {"a letter leaves it and is typed", hl::char_key('a'), 0, 14, 7, 'a', 0},
      {"F1 leaves it and is F1", hl::kF1, 0, 14, 7, 0, pc::scan::kF1},
      {"Alt+X leaves it and is Alt+X", hl::alt_key('x'), pc::kAlt | pc::kLeftAlt, 14, 7, 0,
       pc::scan::kX},
  };
  for (const KeyEndsDragCase& c : cases) {
    // The framework calls SetUp() once per test, but each case here needs a fresh machine, without
    // the button still held down or the key left over from the case before.
    SetUp();
    fill_pattern();
    const std::vector<uint8_t> before = screen_bytes();
    WINDOW_TEXT window;
    window.init(10, 5, 20, 8, "Drag", 1, 1, 1, 15, 15, 14);
    window.draw();
    const std::vector<uint8_t> drawn = screen_bytes();
    // No release is scripted. The pointer has moved by 4 columns and 2 rows when the key arrives,
    // so the window stands at 14, 7 unless Escape sends it back to 10, 5.
    hl::run(hl::Script().press(10, 5).move(12, 6).move(14, 7).key(c.word, c.flags).idle());
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.type, GUI_WINDOW) << c.name;
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(window.x, c.x) << c.name;
    EXPECT_EQ(window.y, c.y) << c.name;
    if (c.x == 10) {
      EXPECT_EQ(screen_bytes(), drawn) << c.name << ": drawn where it was";
    }
    // This pass shows whether the drag used the key up: the letter, F1 and Alt+X arrive in its
    // keyboard snapshot, while after Escape both fields are 0.
    pass(window);
    EXPECT_EQ(keyboard.key_char, c.key_char) << c.name;
    EXPECT_EQ(keyboard.key_code, c.key_code) << c.name;
    // Run from wherever the case left the window, this shows that the saved background followed it
    // to that place.
    window.put_back();
    EXPECT_EQ(screen_bytes(), before) << c.name << ": the screen under it is whole";
  }
}

TEST_F(WindowTest, ARefusedMoveKeepsItsReferencePoint) {
  WINDOW_TEXT window;
  window.init(61, 10, 20, 8, "Edge", 1, 1, 1, 15, 15, 14);
  window.draw();
  // The window fills columns 61 to 80, so 5 to the right would need column 85. The refused step
  // must not shift the reference point: from 61 the pointer at 56 means 5 left, giving 56, while
  // from 66 it would mean 10 left, giving 51.
  hl::run(hl::Script()
              .press(61, 12)
              .move(66, 12)  // would leave the screen: refused
              .check([&] { EXPECT_EQ(window.x, 61); })
              .move(56, 12)
              .release(56, 12)
              .idle());
  pass(window);
  EXPECT_EQ(window.x, 56) << "the pointer went 5 left of where the drag began";
  EXPECT_EQ(window.y, 10);
}

TEST_F(WindowTest, AFullScreenWindowDoesNotMove) {
  fill_pattern();
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  window.draw();
  const std::vector<uint8_t> drawn = screen_bytes();
  // An 80 x 50 window has 1, 1 as its single possible place, so both calls give 0.
  EXPECT_EQ(window.move(5, 5), 0);
  EXPECT_EQ(window.moverel(-1, 0), 0);
  // The press is on the bottom-right corner of the frame. It still counts as a drag and is
  // reported as GUI_WINDOW, although the window stays where it is.
  hl::run(hl::Script().press(80, 50).move(70, 40).release(70, 40).idle());
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.type, GUI_WINDOW);
  EXPECT_EQ(window.x, 1);
  EXPECT_EQ(window.y, 1);
  EXPECT_EQ(screen_bytes(), drawn);
}

// ---- How a window looks -------------------------------------------------------------

TEST_F(WindowTest, DrawnWindowCells) {
  // Gives the cells outside the window a known look. The reads below take one column and one row
  // more than the window's 40 x 5, so a cell drawn too far would show.
  fill_screen(0x07);
  WINDOW_TEXT window;
  window.init(1, 1, 40, 5, "Title", 1, 1, 1, 15, 15, 14);
  window.draw();
  EXPECT_EQ(screen_text(1, 1, 41, 6),
            "╔═══════════════ Title ════════════════╗ \n"
            "║                                      ║ \n"
            "║                                      ║ \n"
            "║                                      ║ \n"
            "╚══════════════════════════════════════╝ \n"
            "                                         ");
  // The high digit of an attribute is the background and the low one the foreground: 0x1F is 15 on
  // 1 for the frame, 0x1E is 14 on 1 for the title. Just the five letters in columns 18 to 22 have
  // the title's colour; the space on either side has the frame's 0x1F.
  EXPECT_EQ(screen_attrs(1, 1, 41, 2, "FT.", {0x1F, 0x1E, 0x07}),
            "FFFFFFFFFFFFFFFFFTTTTTFFFFFFFFFFFFFFFFFF.\n"
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF.");
  EXPECT_EQ(hl::cell(17, 1).ch, ' ');
  EXPECT_EQ(hl::cell(23, 1).ch, ' ');
}

TEST_F(WindowTest, LowWindowsAndEmptyTitles) {
  fill_screen(0x07);
  WINDOW_TEXT flat;
  // With a height of 2 there is a top and a bottom edge and no row between them.
  flat.init(5, 3, 10, 2, "", 0, 0, 4, 7, 14, 15);
  flat.draw();
  EXPECT_EQ(screen_text(5, 3, 10, 3),
            "╔═══  ═══╗\n"
            "╚════════╝\n"
            "          ");
  // The empty title's two spaces sit at x - 1 + width / 2 and x + width / 2.
  EXPECT_EQ(hl::cell(9, 3).ch, ' ');
  EXPECT_EQ(hl::cell(10, 3).ch, ' ');
  // Foreground 14 on background 4. The last colour, 15, is for the title's letters, and an empty
  // title has none.
  EXPECT_EQ(hl::cell(9, 3).attr, 0x4E);

  WINDOW_TEXT scheme;
  // This form of init() takes the colours from a scheme and switches on movable and save_back by
  // itself.
  scheme.init(20, 10, 12, 4, "Msg", altdef_colors);
  EXPECT_EQ(scheme.frame_color, 15);
  EXPECT_EQ(scheme.back_color, 7);
  EXPECT_EQ(scheme.title_color, 4);
  EXPECT_EQ(scheme.movable, 1);
  EXPECT_EQ(scheme.save_back, 1);
  scheme.draw();
  EXPECT_EQ(screen_text(20, 10, 12, 1), "╔══ Msg ═══╗");
  EXPECT_EQ(hl::cell(20, 10).attr, 0x7F);
  EXPECT_EQ(hl::cell(25, 10).attr, 0x74);
}

TEST_F(WindowTest, FitsKeepsTheWindowOnTheScreen) {
  // At 40 x 10 the last place that fits is column 41 (80 - 40 + 1) and row 41 (50 - 10 + 1), which
  // is where positions too far right or down are pulled back to.
  WINDOW_TEXT window;
  window.init(10, 10, 40, 10, nullptr, 1, 1, 1, 15, 15, 14);
  struct Case {
    const char* name;
    short x, y;
    short expected_x, expected_y;
    int16_t expected_result;
  } cases[] = {
      {"left of the screen", 0, 10, 1, 10, 1},
      {"past the right edge", 60, 10, 41, 10, 1},
      {"above the screen", 10, -3, 10, 1, 1},
      {"below the screen", 10, 45, 10, 41, 1},
      {"on the screen", 20, 20, 20, 20, 1},
      {"where it is", 10, 10, 10, 10, 0},
  };
  for (const Case& c : cases) {
    // fits() corrects the position through its arguments, so each case passes copies. The result
    // tells whether the corrected place differs from the window's own 10, 10, not whether a
    // correction was needed: 20, 20 is left alone and still gives 1.
    short x = c.x, y = c.y;
    EXPECT_EQ(window.fits(x, y, 40, 10), c.expected_result) << c.name;
    EXPECT_EQ(x, c.expected_x) << c.name;
    EXPECT_EQ(y, c.expected_y) << c.name;
  }
  WINDOW_TYPE plain;
  EXPECT_EQ(plain.move(5, 5), 0) << "a plain window never fits anywhere";
}

TEST_F(WindowTest, SavedBackgroundComesBackAndSwapsTwiceToNothing) {
  fill_pattern();
  const std::vector<uint8_t> before = screen_bytes();
  WINDOW_TEXT window;
  window.init(5, 5, 12, 6, "Box", 1, 1, 2, 15, 15, 14);
  window.draw();
  ASSERT_NE(window.back_buffer, nullptr) << "the first draw saves the screen under it";
  const std::vector<uint8_t> drawn = screen_bytes();
  // 12 columns by 6 rows at 2 bytes a cell, 144 bytes, copied out because the swaps below write
  // into the buffer itself.
  std::vector<uint8_t> saved(window.back_buffer, window.back_buffer + 12 * 6 * 2);

  // One swap exchanges the screen and the buffer, so the second must bring both back to what they
  // were.
  window.swap_back();
  window.swap_back();
  EXPECT_EQ(screen_bytes(), drawn);
  EXPECT_EQ(std::vector<uint8_t>(window.back_buffer, window.back_buffer + 12 * 6 * 2), saved);

  window.put_back();
  EXPECT_EQ(screen_bytes(), before);
  window.draw();
  window.put_back();
  EXPECT_EQ(screen_bytes(), before) << "the buffer is kept: shown and hidden again";

  window.destroy();
  EXPECT_EQ(window.back_buffer, nullptr);
  window.put_back();  // nothing without a buffer
  EXPECT_EQ(screen_bytes(), before);
}

TEST_F(WindowTest, MovingWithoutSavedBackgroundRedraws) {
  fill_pattern();
  WINDOW_TEXT window;
  window.init(5, 5, 12, 6, "Box", 1, 0, 2, 15, 15, 14);
  window.draw();
  EXPECT_EQ(window.back_buffer, nullptr);
  const std::string picture = screen_text(5, 5, 12, 6);
  // There is no saved background to put back, so the window is just drawn again at 15, 7 (5 + 10,
  // 5 + 2).
  EXPECT_EQ(window.moverel(10, 2), 1);
  EXPECT_EQ(screen_text(15, 7, 12, 6), picture);
  // 0xC9 is the top-left double corner in the PC character set. Column 5 lies outside the new
  // place, which starts at column 15, so the old corner is still there.
  EXPECT_EQ(hl::cell(5, 5).ch, 0xC9) << "the old place is left as it was drawn";
}

TEST_F(WindowTest, ChildrenIndexesAndDestroy) {
  WINDOW_TEXT window;
  window.init(10, 5, 30, 10, "Kids", 1, 1, 1, 15, 15, 14);
  BUTTON_TEXT a, b;
  LABEL_TEXT c;
  EXPECT_EQ(window.open(2, 3, &a), 0);
  EXPECT_EQ(window.open(12, 3, &b), 1);
  EXPECT_EQ(window.push(&c), 2);
  EXPECT_EQ(a.x, 12) << "open places children relative to the window";
  EXPECT_EQ(a.y, 8);
  EXPECT_EQ(c.x, 0) << "push leaves the position alone";
  // The list runs from the newest child to the oldest: c, b, a. `next` leads to the one added
  // before and `prev` to the one added after, while the indexes count up in adding order.
  EXPECT_EQ(window.first, &c);
  EXPECT_EQ(window.last, &a);
  EXPECT_EQ(c.next, &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(a.prev, &b);
  EXPECT_EQ(window.num_children, 3);

  window.change_focus(1);
  window.destroy();
  EXPECT_EQ(window.first, nullptr);
  EXPECT_EQ(window.last, nullptr);
  // b stood in the middle and had both links set, so it shows that destroy() clears the children's
  // own links too, not just the window's ends of the list. It can then be pushed again below.
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(b.prev, nullptr);
  EXPECT_EQ(window.focus, 1) << "destroy leaves the focus and the title";
  EXPECT_STREQ(window.title, "Kids");
  EXPECT_EQ(window.push(&b), 0) << "indexes start again";

  window.change_title(nullptr);
  EXPECT_EQ(window.title, nullptr);
}

TEST_F(WindowTest, ChildrenMayGoBeforeTheirWindow) {
  // Measured before anything is created, so that anything the window or the button fails to give
  // back shows as a difference at the end.
  long start = pc::heap_free_bytes();
  auto* window = new WINDOW_TEXT(5, 5, 20, 6, "Short", altdef_colors);
  auto* button = new BUTTON_TEXT(2, 2, "Go", nullptr, nullptr, altbut_colors);
  window->open(2, 2, button);
  window->draw();
  delete button;  // its window does not own it
  delete window;  // and does not touch it again
  EXPECT_EQ(pc::heap_free_bytes(), start);
}

TEST_F(WindowTest, OverlongTextsStayInsideTheBuffer) {
  fill_screen(0x07);
  WINDOW_TEXT window;
  // The title has 33 characters for a window 10 wide, and the caption further down has 22 for a
  // button 4 wide.
  window.init(5, 45, 10, 4, "A title far wider than its window", 1, 0, 1, 15, 15, 14);
  window.draw();
  EXPECT_EQ(screen_text(5, 45, 10, 4),
            "╔════════╗\n"
            "║        ║\n"
            "║        ║\n"
            "╚════════╝")
      << "the centring lands beyond the text buffer, where nothing is written";
  BUTTON_TEXT button(70, 48, 4, 1, 0, "Far too long a caption", nullptr, 0, 4, 3);
  button.draw();
  EXPECT_EQ(screen_text(70, 48, 4, 1), "    ");
  // The screen can look right even after a write outside an allocated block, so the heap is
  // checked as well.
  EXPECT_GT(pc::heap_check(), 0);
}

TEST_F(WindowTest, EveryDrawingShowsThePointerAgain) {
  WINDOW_TEXT window;
  window.init(10, 5, 20, 8, "Ptr", 1, 1, 1, 15, 15, 14);
  BUTTON_TEXT button(12, 7, 8, 3, 1, "B", nullptr, 0, 4, 3);
  LABEL_TEXT label(12, 11, "L", 15, 1);
  TEXT_FIELD_TEXT field(20, 11, 6, "F:", 14, 1, 7, 0);
  // The routines run in this order on the same window, and the order matters: get_back() comes
  // before put_back() and swap_back(), so those two have a saved background to work with.
  struct Routine {
    const char* name;
    std::function<void()> run;
  } routines[] = {
      {"draw_window", [&] { window.draw_window(); }},
      {"get_back", [&] { window.get_back(); }},
      {"put_back", [&] { window.put_back(); }},
      {"swap_back", [&] { window.swap_back(); }},
      {"button draw", [&] { button.draw(); }},
      {"button draw_border", [&] { button.draw_border(); }},
      {"label draw", [&] { label.draw(); }},
      {"field draw_title", [&] { field.draw_title(); }},
      {"field draw_text", [&] { field.draw_text(); }},
  };
  for (const Routine& r : routines) {
    // Hidden anew before each routine and confirmed on the next line, so a pointer left visible by
    // the routine before cannot make this one pass.
    mouse.hide();
    ASSERT_TRUE(pc::mouse_pointer_hidden());
    r.run();
    EXPECT_FALSE(pc::mouse_pointer_hidden()) << r.name;
  }
}

}  // namespace
