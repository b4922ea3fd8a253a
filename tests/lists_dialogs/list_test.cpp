/*
 * Tests the text-mode list LIST_TEXT, from the bytes of one entry up to its behaviour inside a
 * window. The data-driven tests write a starting state straight into the list's fields, make one
 * call or feed one input, and compare the result code, selection, top and scroll bar with a table
 * row. Keyboard tests queue a key, poll and ask the list itself; mouse and wheel tests mostly go
 * through pass(window), which reaches the list's check(), and a click needs two passes, one for
 * the press and one for the release. In the results, 6 means the selection changed and 2 that an
 * entry was activated. The last tests cover drawing and the heap that the parts are allocated
 * from.
 */
#include "tests/support/case_name.h"
#include "tests/support/widget_fixture.h"

#include <cstring>
#include <functional>

#include "platform/seams.h"
#include "tests/support/child.h"

namespace {

using ListTest = WidgetTest;

// ---- Entries -------------------------------------------------------------------

struct SortCase {
  // CaseName() supplies the gtest parameter names for these tables, and gtest accepts only
  // letters, digits and underscores there, without duplicates in one suite.
  const char* name;
  std::vector<const char*> names;  // added in this order, value = position
  const char* order;               // the list from the head
};
PRINTS_AS_ITS_NAME(SortCase)

const SortCase kSortCases[] = {
    {"EqualNamesNewestFirst", {"b", "a", "c", "a"}, "a#3 a#1 b#0 c#2"},
    {"UpperCaseBeforeLowerCase", {"apple", "Zebra", "banana", "Apple"},
     "Apple#3 Zebra#1 apple#0 banana#2"},
    {"PrefixBeforeLongerName", {"Fire", "Fireball", "Fir"}, "Fir#2 Fire#0 Fireball#1"},
    {"EmptyNameFirst", {"m", "", "a"}, "#1 a#2 m#0"},
    {"HighBytesAfterAscii", {"\x82t\x82", "zinc", "Zinc"}, "Zinc#2 zinc#1 \x82t\x82#0"},
    {"ReverseInput", {"d", "c", "b", "a"}, "a#3 b#2 c#1 d#0"},
    {"ThreeEqualNames", {"x", "x", "x"}, "x#2 x#1 x#0"},
};

class SortTest : public WidgetTest, public ::testing::WithParamInterface<SortCase> {};

// A new entry goes in front of the first one that is not smaller, so equal names come out newest
// first. Adding b, a, c, a gives b, then a b, then a b c, and the last a lands before the older
// one: a#3 a#1 b#0 c#2. Bytes compare as unsigned values, which puts 0x82 after z.
TEST_P(SortTest, DualSortOrder) {
  const SortCase& c = GetParam();
  LIST_TEXT list;
  // The position doubles as the entry's value, so list_order() can tell entries with equal names
  // apart.
  for (size_t i = 0; i < c.names.size(); ++i)
    EXPECT_EQ(list.add_dual_sort(c.names[i], long(i)), int16_t(i)) << "the result is count() - 1";
  EXPECT_EQ(list_order(list), c.order);
}

INSTANTIATE_TEST_SUITE_P(Orders, SortTest, ::testing::ValuesIn(kSortCases),
                         CaseName());

// Both kinds of entry share one ordering by name. The later plain "a" stands before the "a" with
// the largest value, and the later "b" with -1 before the plain one, so neither the value nor the
// kind breaks a tie.
TEST_F(ListTest, PlainSortMixesWithDualSortAndValuesTakeNoPart) {
  LIST_TEXT list;
  list.add_sort("b");
  list.add_dual_sort("a", 0x7FFFFFFF);
  list.add_sort("c");
  list.add_sort("a");
  list.add_dual_sort("b", -1);
  EXPECT_EQ(list_order(list), "a a#2147483647 b#-1 b c");
}

TEST_F(ListTest, TailAndHeadKeepInsertionOrder) {
  LIST_TEXT list;
  list.add_tail("m");
  list.add_tail("a");
  list.add_head("z");
  list.add_dual_tail("b", 5);
  EXPECT_EQ(list_order(list), "z m a b#5");
}

// A dual entry is stored as its name, a NUL and four value bytes, lowest byte first: "Fire" takes
// 4 + 1 + 4 = 9 bytes. The value follows the NUL directly, so it is unaligned for most name
// lengths.
TEST_F(ListTest, DualEntryBytesAndValues) {
  LIST_TEXT list;
  list.add_dual_tail("Fire", 7);
  DBLENTRY* e = list.entries.head;
  // ASSERT rather than EXPECT: the memcmp below reads 9 bytes of the body, which must not happen
  // when the entry is shorter.
  ASSERT_EQ(e->size, 9);
  const uint8_t expected[] = {0x46, 0x69, 0x72, 0x65, 0x00, 0x07, 0x00, 0x00, 0x00};
  EXPECT_EQ(memcmp(e->body, expected, 9), 0);
  EXPECT_EQ(list.get_dual_value(), 7);

  list.add_dual_tail("Ice", -1);
  list.add_dual_tail("Big", 0x12345678L);
  list.add_tail("Plain");
  const uint8_t minus_one[] = {'I', 'c', 'e', 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(memcmp(e->next->body, minus_one, 8), 0);
  const uint8_t big[] = {'B', 'i', 'g', 0, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(memcmp(e->next->next->body, big, 8), 0);
  EXPECT_EQ(e->next->next->next->size, 6) << "a plain entry is its name and NUL";

  // The last pick returns from entry 3 to entry 0, so the lookup must follow the selection
  // backwards as well as forwards. "Plain" has no value bytes and has to read as 0, not as memory
  // past its NUL.
  struct { int16_t selected; int32_t value; const char* name; } picks[] = {
      {1, -1, "Ice"}, {2, 0x12345678, "Big"}, {3, 0, "Plain"}, {0, 7, "Fire"}};
  for (auto& p : picks) {
    list.selected = p.selected;
    EXPECT_EQ(list.get_dual_value(), p.value) << p.name;
    EXPECT_STREQ(list.get_name(), p.name);
  }
}

// An entry matches when its value under the mask equals the one asked for. With mask 0xFFFF both
// 0x00010007 and 0x00020007 become 7, and the search from the head gives position 0; with the full
// mask only the exact value matches.
TEST_F(ListTest, FindDualValueGivesTheFirstMatchUnderTheMaskAndKeepsTheSelection) {
  LIST_TEXT list;
  list.add_dual_tail("Fire", 0x00010007);
  list.add_tail("Plain");
  list.add_dual_tail("Ice", -1);
  list.add_dual_tail("Frost", 0x00020007);
  // The selection rests on "Ice", so a search that moved it and did not put it back would show in
  // both checks after the loop.
  list.selected = 2;
  struct {
    int32_t value;
    uint32_t mask;
    int16_t position;
    const char* what;
  } cases[] = {{0x00020007, 0xFFFFFFFFu, 3, "the whole value"},
               {7, 0xFFFF, 0, "the low half: the first of two"},
               {0xFFFF, 0xFFFF, 2, "-1 by its low half"},
               {0, 0xFFFFFFFFu, 1, "an entry without a value reads as 0"},
               {5, 0xFFFFFFFFu, -1, "none"}};
  for (auto& c : cases) EXPECT_EQ(list.find_dual_value(c.value, c.mask), c.position) << c.what;
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(list.get_dual_value(), -1);
  // With no entries even 0 is not found, although a plain entry would match it. The call also
  // relies on the mask's default argument.
  LIST_TEXT empty;
  EXPECT_EQ(empty.find_dual_value(0), -1);
}

TEST_F(ListTest, AddingSelectsTheFirstEntryAndFollowsTheCountWithoutDrawing) {
  fill_screen(0x07);
  LIST_TEXT list(5, 5, 12, 6, 6);
  EXPECT_EQ(list.selected, -1);
  EXPECT_EQ(list.top, -1);
  EXPECT_EQ(list.add_tail(nullptr), 0);
  EXPECT_EQ(list.count(), 0) << "a null name adds nothing";

  // A stale bar value, so that the 0 expected below proves the first add resets the bar together
  // with selected and top.
  list.bar->value = 3;
  EXPECT_EQ(list.add_tail("one"), 0);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(list.top, 0);
  EXPECT_EQ(list.bar->value, 0);
  EXPECT_EQ(list.bar->absmax, 0);

  // Index 1 has no entry yet. It then names "two", after add_head() "one", and after "aaa" is
  // sorted in at the head "zero". The bar's absmax is the last index, so four entries give 3.
  list.selected = 1;  // as if the user had moved on
  list.add_tail("two");
  list.add_head("zero");
  EXPECT_EQ(list.add_sort("aaa"), 3);
  EXPECT_EQ(list.selected, 1) << "the selection index is not adjusted";
  EXPECT_STREQ(list.get_name(), "zero") << "so it now names another entry";
  EXPECT_EQ(list.bar->absmax, 3);
  EXPECT_EQ(screen_text(5, 5, 12, 1), "            ") << "adding draws nothing";
}

// Without entries the selection stays at -1 and the accessors answer null or 0. Enter must give 0
// here, not 2, since there is nothing to activate.
TEST_F(ListTest, EmptyList) {
  LIST_TEXT list;
  EXPECT_EQ(list.move_abs(0), 0);
  EXPECT_EQ(list.selected, -1);
  EXPECT_EQ(list.get_name(), nullptr);
  EXPECT_EQ(list.get_dual_value(), 0);
  hl::key(hl::kEnter);
  poll();
  EXPECT_EQ(list.process_keys(), 0);
}

TEST_F(ListTest, DestroyEmptiesAndTheListRefills) {
  LIST_TEXT list;
  list.add_tail("a");
  list.add_tail("b");
  // Moves the selection off 0 first, so that destroy() has more than the initial state to undo.
  list.move_abs(1);
  list.destroy();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.selected, -1);
  EXPECT_EQ(list.top, -1);
  EXPECT_EQ(list.last_click_time, 0);
  // The next add_tail() writes to the bar, so the test must stop here if destroy() removed it.
  ASSERT_NE(list.bar, nullptr) << "the bar stays";
  list.add_tail("c");
  EXPECT_EQ(list.selected, 0);
  EXPECT_STREQ(list.get_name(), "c");
}

// ---- Moving the selection ------------------------------------------------------

struct MoveCase {
  const char* name;
  int16_t count, rows, selected, top;  // before
  // The argument to move_abs(), which may lie outside the list. The result is 1 if the selection
  // changed and 0 if, after clamping, it is where it was.
  int16_t i;
  int16_t result, new_selected, new_top;
};
PRINTS_AS_ITS_NAME(MoveCase)

const MoveCase kMoveCases[] = {
    {"DownPastThePageCentres", 20, 10, 0, 0, 10, 1, 10, 5},
    {"UpPastThePagePutsItFirst", 20, 10, 10, 5, 3, 1, 3, 3},
    {"WithinThePageKeepsTop", 20, 10, 0, 0, 9, 1, 9, 0},
    {"NegativeClampsToFirst", 20, 10, 5, 3, -5, 1, 0, 0},
    {"BeyondTheEndClampsToLast", 20, 10, 0, 0, 100, 1, 19, 14},
    {"SameEntryChangesNothing", 20, 10, 7, 2, 7, 0, 7, 2},
    {"ClampedOntoSelectedChangesNothing", 20, 10, 19, 14, 50, 0, 19, 14},
    {"OneRowPage", 5, 1, 0, 0, 1, 1, 1, 1},
    {"OddPageCentresLow", 20, 3, 0, 0, 7, 1, 7, 6},
    {"LastRowOfThePage", 20, 10, 12, 5, 14, 1, 14, 5},
    {"OneBelowThePage", 20, 10, 12, 5, 15, 1, 15, 10},
};

class MoveTest : public WidgetTest, public ::testing::WithParamInterface<MoveCase> {};

// The top changes only when the target is off the page. Above the page the target becomes the
// first row: 3 with top 5 gives top 3. Below it the top is the target less half the rows, rounded
// down: 15 with top 5 and 10 rows gives 10, and 7 with 3 rows gives 6. The top is not pulled back
// at the end, so entry 19 gives 14 and leaves blank rows.
TEST_P(MoveTest, PageArithmetic) {
  const MoveCase& c = GetParam();
  LIST_TEXT list(1, 1, 20, c.rows, c.rows);
  // The temporary string is gone at the end of this statement; the entry keeps the name's bytes in
  // its own body.
  for (int k = 0; k < c.count; ++k) list.add_tail(("e" + std::to_string(k)).c_str());
  list.selected = c.selected;
  list.top = c.top;
  // Written by hand because setting selected directly does not move the bar. The rows where
  // nothing changes would otherwise fail the bar check below.
  list.bar->value = c.selected;
  EXPECT_EQ(list.move_abs(c.i), c.result);
  EXPECT_EQ(list.selected, c.new_selected);
  EXPECT_EQ(list.top, c.new_top);
  EXPECT_EQ(list.bar->value, c.new_selected) << "the bar mirrors the selection";
}

INSTANTIATE_TEST_SUITE_P(Pages, MoveTest, ::testing::ValuesIn(kMoveCases),
                         CaseName());

struct KeyCase {
  const char* name;
  uint16_t key;
  int16_t selected;  // before; the list holds 20 entries, 10 rows
  // A result of 0 means that the key had no effect, and that includes a movement key at the end of
  // the list. A page is rows - 1: PgUp from 15 gives 15 - 9 = 6, while PgDn from 15 would reach 24
  // and stops at 19.
  int16_t result, new_selected;
};
PRINTS_AS_ITS_NAME(KeyCase)

const KeyCase kKeyCases[] = {
    {"UpMoves", hl::kUp, 5, 6, 4},
    {"UpAtTheTopDoesNothing", hl::kUp, 0, 0, 0},
    {"DownMoves", hl::kDown, 5, 6, 6},
    {"DownAtTheEndDoesNothing", hl::kDown, 19, 0, 19},
    {"HomeGoesFirst", hl::kHome, 5, 6, 0},
    {"HomeAtTheTopDoesNothing", hl::kHome, 0, 0, 0},
    {"EndGoesLast", hl::kEnd, 5, 6, 19},
    {"PgUpIsRowsMinusOne", hl::kPgUp, 15, 6, 6},
    {"PgUpStopsAtTheFirst", hl::kPgUp, 3, 6, 0},
    {"PgDnIsRowsMinusOne", hl::kPgDn, 5, 6, 14},
    {"PgDnStopsAtTheLast", hl::kPgDn, 15, 6, 19},
    {"PgDnAtTheEndDoesNothing", hl::kPgDn, 19, 0, 19},
    {"EnterActivates", hl::kEnter, 5, 2, 5},
    {"OtherKeysMeanNothing", 0x1E61 /* a */, 5, 0, 5},
    {"NoSelectionDownFails", hl::kDown, -1, 0, -1},
    {"NoSelectionEndFails", hl::kEnd, -1, 0, -1},
    {"NoSelectionEnterFails", hl::kEnter, -1, 0, -1},
};

class KeyTest : public WidgetTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, Keys) {
  const KeyCase& c = GetParam();
  LIST_TEXT list(1, 1, 20, 10, 10);
  for (int k = 0; k < 20; ++k) list.add_tail(("e" + std::to_string(k)).c_str());
  list.selected = c.selected;
  // Puts the selection on the visible page: entries 0 to 9 with top 0, 10 to 19 with top 10. A
  // selection of -1 also takes top 0.
  list.top = c.selected < 10 ? 0 : 10;
  hl::key(c.key);
  poll();
  EXPECT_EQ(list.process_keys(), c.result);
  EXPECT_EQ(list.selected, c.new_selected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, ::testing::ValuesIn(kKeyCases),
                         CaseName());

// ---- Mouse -------------------------------------------------------------------------

struct RecordingList : LIST_TEXT {
  using LIST_TEXT::LIST_TEXT;
  // What check() returned, in call order. The window may report another code for the same pass: a
  // 1 from the list can come out as 0.
  std::vector<int> checks;
  int16_t check() override {
    int16_t c = LIST_TEXT::check();
    checks.push_back(c);
    return c;
  }
};

// A list of 12 rows at (5, 5), 20 columns wide, in a full-screen window.
class ListMouseTest : public WidgetTest {
 protected:
  // The base fixture must be set up before the window draws. The list is still empty here and gets
  // its entries from fill().
  void SetUp() override {
    WidgetTest::SetUp();
    window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
    index = window.push(&list);
    window.draw();
  }
  // Adding draws nothing, hence the draw() at the end. The values 100 + k differ from the
  // positions.
  void fill(int n) {
    for (int k = 0; k < n; ++k) list.add_dual_tail(("e" + std::to_string(k)).c_str(), 100 + k);
    list.draw();
  }
  // The row of entry i while `top` is 0.
  static int row_of(int i) { return 5 + i; }

  // Declared before the window, which unlinks its children when it goes.
  RecordingList list{5, 5, 20, 12, 12};
  // Holds a pointer to the list after push(), which is why the order of these two members matters.
  WINDOW_TEXT window;
  int16_t index = -1;
};

// The first release arms the timer; `gap` ticks later the second click.
struct ClickTimingCase {
  const char* name;
  uint32_t gap;
  int second_release;  // what check() returns for it
  int reported;        // the window's code for that pass
};
PRINTS_AS_ITS_NAME(ClickTimingCase)

const ClickTimingCase kTimingCases[] = {
    {"AtOnce", 0, 2, 2},
    {"FourteenTicks", 14, 2, 2},
    {"FifteenTicksIsTooLate", 15, 1, 0},
    {"SixteenTicks", 16, 1, 0},
};

class DoubleClickTest : public ListMouseTest,
                        public ::testing::WithParamInterface<ClickTimingCase> {};

// The list answers 6 when the press selects entry 3, then 1 for the release and 1 for the second
// press, which selects nothing new. The second release gives 2 if fewer than 15 ticks have gone by
// since the first, otherwise 1, which the window reports as 0.
TEST_P(DoubleClickTest, ReleasesApart) {
  const ClickTimingCase& c = GetParam();
  fill(5);
  int row = row_of(3);

  hl::mouse_press(10, row);
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.code, 6) << "the press selects";
  EXPECT_EQ(r.index, index);
  EXPECT_EQ(list.selected, 3);
  hl::mouse_release(10, row);
  r = pass(window);
  EXPECT_EQ(r.focus, index) << "its release brings the focus";
  // Read right after the pass that handled the release, so the gap counts from the moment the list
  // armed its timer.
  uint32_t first_release = pc::bios_ticks();

  wait_until_tick(first_release, c.gap);
  hl::mouse_press(10, row);
  pass(window);
  hl::mouse_release(10, row);
  r = pass(window);
  EXPECT_EQ(list.checks, (std::vector<int>{6, 1, 1, c.second_release}));
  EXPECT_EQ(r.code, c.reported);
  EXPECT_EQ(list.selected, 3);
}

INSTANTIATE_TEST_SUITE_P(Timing, DoubleClickTest, ::testing::ValuesIn(kTimingCases),
                         CaseName());

// The press on entry 2 selects it and returns 6, so its release counts as a first one, however
// soon it follows the click on entry 1. The next click on entry 2 then completes the pair with 2.
TEST_F(ListMouseTest, AClickOnAnotherEntryInBetweenStartsAgain) {
  fill(5);
  hl::click(10, row_of(1));
  pass(window);
  pass(window);
  hl::click(10, row_of(2));
  pass(window);
  pass(window);
  hl::click(10, row_of(2));
  pass(window);
  GUI_RETURN r = pass(window);
  EXPECT_EQ(list.checks, (std::vector<int>{6, 1, 6, 1, 1, 2}));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(list.selected, 2);
}

// Row 12 would be entry 7, but there are three, so the selection is clamped to 2. The second click
// hits the same spot at once and still gives 1.
TEST_F(ListMouseTest, ClickBelowTheEntriesSelectsTheLast) {
  fill(3);
  hl::click(10, row_of(7));
  pass(window);
  pass(window);
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(list.checks, (std::vector<int>{6, 1}));
  hl::click(10, row_of(7));
  pass(window);
  pass(window);
  EXPECT_EQ(list.checks, (std::vector<int>{6, 1, 1, 1}))
      << "below the last entry a second click is no double click";
}

TEST_F(ListMouseTest, ClickAreaIsOneColumnWiderAndTwoRowsLower) {
  fill(20);
  // With the bar hidden, clicks near the right edge are taken as clicks on rows.
  list.bar->visible = 0;
  struct { int column, row; int selected; } clicks[] = {
      {4, 8, 0},     // left of the list
      {26, 8, 3},    // x + width + 1 while the bar is hidden
      {27, 8, 3},    // beyond
      // y + height + 1: the press selects 13 and pages to top 7, so its
      // release, at the same cell, lands on 7 + 13 and clamps to the last.
      {6, 18, 19},
      {6, 19, 19},   // beyond
      {5, 5, 13},    // the first row shows top (13) now
  };
  // The steps build on each other: each click starts from the selection and top the one before
  // left, so their order matters. After the clamp to 19 the top is 19 - 12 / 2 = 13, which is what
  // the last click at the first row relies on.
  for (auto& c : clicks) {
    hl::click(c.column, c.row);
    pass(window);
    pass(window);
    EXPECT_EQ(list.selected, c.selected) << c.column << "," << c.row;
  }
}

TEST_F(ListMouseTest, FirstClickOnTheBarOnlyBringsTheFocus) {
  fill(30);
  list.selected = 4;
  // Kept in step with the selection by hand, because the check after the lone click compares the
  // bar with entry 4.
  list.bar->value = 4;
  int bar_x = 5 + 20 - 1, down_arrow = 5 + 12 - 1;

  // Asked alone, the list never gets the focus: press and release are 1.
  hl::mouse_press(bar_x, down_arrow);
  poll();
  EXPECT_EQ(list.check(), 1);
  hl::mouse_release(bar_x, down_arrow);
  poll();
  EXPECT_EQ(list.check(), 1);
  EXPECT_EQ(list.selected, 4);
  EXPECT_EQ(list.bar->value, 4) << "the bar is put back to the selection";

  // In a window the press brings the focus, so the release steps.
  list.checks.clear();
  hl::mouse_press(bar_x, down_arrow);
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.focus, index);
  EXPECT_EQ(list.selected, 4);
  hl::mouse_release(bar_x, down_arrow);
  r = pass(window);
  EXPECT_EQ(list.checks, (std::vector<int>{1, 6}));
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(list.selected, 5);
}

// A release on row 9 taken as a click on a row would select entry 9 - 5 = 4, as the top is still
// 0. The release only ends the drag and returns 0, leaving the selection where the move put it.
TEST_F(ListMouseTest, ReleasingADraggedThumbKeepsTheDraggedSelection) {
  fill(30);
  // The focus comes first, since without it the press would only fetch the focus and no drag would
  // start.
  window.change_focus(index);
  int bar_x = 5 + 20 - 1;
  hl::mouse_press(bar_x, 6);  // the thumb, on the first track row
  pass(window);
  hl::mouse_move(bar_x, 9);
  GUI_RETURN r = pass(window);
  EXPECT_EQ(r.code, 6);
  // Row y + 4: 0 + 3 * 29 / 9 + half a row (29 / 12 / 2 = 1), truncated.
  EXPECT_EQ(list.selected, 10);
  EXPECT_EQ(list.bar->button_y, 9);
  hl::mouse_release(bar_x, 9);
  r = pass(window);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(list.bar->dragging, 0);
  EXPECT_EQ(list.selected, 10) << "not the entry drawn beside the thumb (4)";
  EXPECT_EQ(list.checks, (std::vector<int>{0, 6, 0}));
}

// The window still asks the list in each pass, and the list itself answers 0. The two flags are
// tried one at a time, so each must be enough alone.
TEST_F(ListMouseTest, HiddenOrDisabledListIgnoresClicks) {
  fill(5);
  list.visible = 0;
  hl::click(10, row_of(2));
  pass(window);
  pass(window);
  list.visible = 1;
  list.enabled = 0;
  hl::click(10, row_of(2));
  pass(window);
  pass(window);
  EXPECT_EQ(list.checks, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(list.selected, 0);
}

// Each step of the wheel over the list's rows or bar is a Down (towards the
// user) or Up key: afterwards selection, page, thumb and the drawn rows are
// exactly those the same keys leave. Elsewhere the wheel does nothing.
struct WheelCase {
  const char* name;
  int entries;
  int selected_before;
  int column, row;  // where the pointer is
  int steps;        // negative away from the user
  // Differs from steps where the list ends: with 8 entries and entry 2 selected, nine steps find
  // only five entries to go, up to 7. It is 0 when the pointer is outside columns 5 to 24 or rows
  // 5 to 16.
  int presses;      // the keys that do the same: negative Up, positive Down
};
PRINTS_AS_ITS_NAME(WheelCase)

const WheelCase kWheelCases[] = {
    {"OneStepTowardsTheUser", 30, 4, 10, 8, 1, 1},
    {"TwoStepsInOnePass", 30, 4, 10, 8, 2, 2},
    {"PastTheLastRowTheSelectionIsCentred", 30, 10, 10, 8, 3, 3},
    {"AwayFromTheUser", 30, 9, 10, 8, -1, -1},
    {"AwayPastTheFirstRow", 30, 20, 10, 8, -12, -12},
    {"OnTheLastEntryTheListStaysWhereItIs", 30, 29, 10, 8, 1, 0},
    {"OnTheFirstEntryAwayDoesNothing", 30, 0, 10, 8, -2, 0},
    {"AShortList", 8, 2, 10, 8, 9, 5},
    {"OverTheBar", 30, 4, 24, 5, 1, 1},
    {"OnTheLastRow", 30, 4, 5, 16, 1, 1},
    {"LeftOfTheList", 30, 4, 4, 8, 1, 0},
    {"RightOfTheBar", 30, 4, 25, 8, 1, 0},
    {"BelowTheRows", 30, 4, 10, 17, 1, 0},
};

class WheelTest : public ListMouseTest, public ::testing::WithParamInterface<WheelCase> {
 protected:
  // What the wheel and the keys must leave alike. The thumb's row and the bar's value are kept
  // apart because one can be right while the other is stale.
  struct Seen {
    int selected, top, thumb_row, thumb_value;
    std::string rows;
  };
  Seen seen() {
    return {list.selected, list.top, list.bar->button_y, list.bar->value,
            screen_text(5, 5, 20, 12)};
  }
  // The list drawn as it stands when entry `i` is selected from the top.
  void select_from_top(int i) {
    list.move_abs(0);
    // move_abs(0) leaves the top alone when entry 0 is already selected, so it is set here. Both
    // runs then start from the same page.
    list.top = 0;
    list.move_abs(int16_t(i));
    list.draw();
  }
};

// Runs the wheel, restores the start and presses the arrow keys instead. One jump would not do:
// from 10 with top 0, single steps reach 12, set the top to 12 - 6 = 6 and keep it for 13, whereas
// a jump to 13 would give top 7.
TEST_P(WheelTest, StepsAsTheArrowKeysDo) {
  const WheelCase& c = GetParam();
  fill(c.entries);
  select_from_top(c.selected_before);
  hl::wheel(c.column, c.row, c.steps);
  pass(window);
  const Seen wheel = seen();
  EXPECT_EQ(list.checks.back(), c.presses != 0 ? GUI_CHANGED : GUI_NOTHING);
  // A second pass without new input: steps that were not used up would move the selection again.
  pass(window);
  EXPECT_EQ(list.selected, wheel.selected) << "a step counts once";

  select_from_top(c.selected_before);
  // The keys need the list focused, while the wheel run above did without.
  window.change_focus(index);
  for (int k = 0; k < (c.presses < 0 ? -c.presses : c.presses); ++k) {
    hl::key(c.presses < 0 ? hl::kUp : hl::kDown);
    pass(window);
  }
  const Seen keys = seen();
  // The wheel's picture was taken without focus, so the list is put back to that state and redrawn
  // before the rows are compared.
  window.change_focus(-1);
  list.draw();
  EXPECT_EQ(wheel.selected, keys.selected);
  EXPECT_EQ(wheel.top, keys.top) << "the page";
  EXPECT_EQ(wheel.thumb_value, keys.thumb_value);
  EXPECT_EQ(wheel.thumb_row, keys.thumb_row) << "the thumb";
  EXPECT_EQ(wheel.rows, screen_text(5, 5, 20, 12)) << "the rows and the bar drawn";
  if (c.steps > 0) {
    // The page has 12 rows, so selected_before - 11 is the lowest top that still shows the
    // starting entry.
    EXPECT_GE(wheel.top, c.selected_before - 11) << "never backwards";
  }
  // Ties both runs to the table; up to here they were only compared with each other and could have
  // been wrong in the same way.
  EXPECT_EQ(wheel.selected - c.selected_before, c.presses);
}

INSTANTIATE_TEST_SUITE_P(Wheel, WheelTest, ::testing::ValuesIn(kWheelCases),
                         CaseName());

// After wheel steps the thumb stands where the list does, so a click on the
// track below it pages on, never back.
TEST_F(ListMouseTest, AfterTheWheelAClickBelowTheThumbPagesOn) {
  fill(60);
  window.change_focus(index);
  const int16_t thumb_before = list.bar->button_y;
  // Ten steps stay on the first page of 12 rows, so the top does not move and the thumb has to
  // follow the selection alone.
  hl::wheel(10, 8, 10);
  pass(window);
  ASSERT_EQ(list.selected, 10);
  EXPECT_GT(list.bar->button_y, thumb_before) << "the thumb followed the wheel";
  hl::click(24, 15);  // the last track row, below the thumb
  pass(window);
  pass(window);
  EXPECT_EQ(list.selected, 10 + 11) << "a page on: the bar's height less one";
}

// The step made while hidden is dropped, not saved up: the later five steps end at entry 5, where
// a held one would make it 6.
TEST_F(ListMouseTest, AHiddenListIsNotMovedByTheWheel) {
  fill(30);
  list.visible = 0;
  hl::wheel(10, 8, 1);
  pass(window);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(list.top, 0);
  list.visible = 1;
  hl::wheel(10, 8, 5);
  pass(window);
  EXPECT_EQ(list.selected, 5);
  EXPECT_EQ(list.top, 0);
}

// ---- Drawing ------------------------------------------------------------------------

TEST_F(ListTest, RowsBlanksCutAndTheBarColumn) {
  fill_screen(0x1F);
  LIST_TEXT list(5, 5, 12, 12, 12);
  list.add_tail("Alpha");
  list.add_tail("Beta");
  list.add_tail("A very long entry");
  list.move_abs(1);
  list.draw();
  // Three entries, the second selected: the thumb stands halfway down.
  EXPECT_EQ(screen_text(5, 5, 12, 12),
            " Alpha     ↑\n"
            " Beta      ▒\n"
            " A very lon▒\n"
            "           ▒\n"
            "           ▒\n"
            "           ■\n"
            "           ▒\n"
            "           ▒\n"
            "           ▒\n"
            "           ▒\n"
            "           ▒\n"
            "           ↓");
  // Pairs with the letters "_nsfb" by position, so "_" is the 0x1F the screen was filled with. The
  // area read is one column wider than the list on either side, which shows any drawing outside
  // it.
  const std::basic_string<uint8_t> legend = {0x1F, 0x07, 0x0E, 0x70, 0x30};
  EXPECT_EQ(screen_attrs(4, 5, 14, 4, "_nsfb", legend),
            "_nnnnnnnnnnnb_\n"
            "_sssssssssssb_\n"
            "_nnnnnnnnnnnb_\n"
            "_nnnnnnnnnnnb_")
      << "unfocused selection yellow on black, nothing outside the list";

  // No draw() follows: got_focus() and lost_focus() must repaint the selected row themselves.
  list.got_focus();
  EXPECT_EQ(screen_attrs(5, 6, 12, 1, "_nsfb", legend), "fffffffffffb") << "focused: black on grey";
  list.lost_focus();
  EXPECT_EQ(screen_attrs(5, 6, 12, 1, "_nsfb", legend), "sssssssssssb");
}

// ---- An exhausted heap --------------------------------------------------------------

TEST(PartAllocation, AnExhaustedHeapIsFatalWithThePartNamed) {
  struct {
    const char* name;
    std::function<void()> make;
    std::string detail;
  } cases[] = {
      {"list bar", [] { LIST_TEXT list; },
       "LIST_TEXT() - *bar (" + std::to_string(sizeof(SCROLL_TEXT)) + ")"},
      {"drop-down parts", [] { DRAGLIST_TEXT dl; }, "::DRAGLIST_TEXT()"},
      {"message button", [] { MESSAGE_TEXT d; },
       "MESSAGE_TEXT() - *ok_button (" + std::to_string(sizeof(BUTTON_TEXT)) + ")"},
  };
  for (auto& c : cases) {
    ChildResult r = run_in_child([&] {
      hl::install();
      hl::echo_console(true);  // the report reaches the parent through stdout
      // Comes after install(), so that the allocation that fails is one made by the part under
      // construction.
      pc::testing::fail_allocations_after(0);
      c.make();
    });
    ASSERT_TRUE(r.exited) << c.name;
    EXPECT_EQ(r.status, kFatalExitStatus) << c.name;
    EXPECT_NE(r.out.find("BUG: Could not allocate memory for pointer!\n    " + c.detail + "\n"),
              std::string::npos)
        << c.name << ": " << r.out;
  }
}

TEST_F(ListTest, PartsLiveInTheGuardedHeapAndAreGivenBack) {
  // Read before the inner block, whose end destroys the drop-down list. Whatever the constructor,
  // the added entry and capture_back() took must be back by then, to the byte.
  long before = pc::heap_free_bytes();
  {
    DRAGLIST_TEXT dl(12, 5, "Type:", 1, draglist_colors);
    dl.add_dual_sort("Dagger", 1);
    dl.capture_back();
    EXPECT_LT(pc::heap_free_bytes(), before);
  }
  EXPECT_EQ(pc::heap_free_bytes(), before);
  // Equal free bytes alone would not show damaged heap structures, so the heap is checked as well.
  EXPECT_GT(pc::heap_check(), 0);
}

}  // namespace
