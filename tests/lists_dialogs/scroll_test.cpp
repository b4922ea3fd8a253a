/*
 * Checks the scroll bar SCROLL_TEXT: how values and screen rows map to each other, and how range
 * changes, mouse events, keys and redraws affect it. Tables of cases feed parameterized tests, and
 * single tests cover longer sequences; both build a fresh bar at column 20, row 10. For input, a
 * test injects an event through hl::, calls poll(), then check() for the mouse or process_keys()
 * for the keyboard, in that order. Those two are expected to return 6 when the value changed, 1
 * when a press was taken and 0 otherwise. Glyphs and colours are then read back from the screen.
 */
#include "tests/support/case_name.h"
#include "tests/support/widget_fixture.h"

namespace {

using ScrollTest = WidgetTest;

// ---- Rows and values -------------------------------------------------------------

struct MapCase {
  const char* name;
  // Both ends of the range are included. With min equal to max there is one value, and its thumb
  // rests on the first track row.
  int16_t height, min, max;
  char kind;  // 'y': find_y(arg); 'v': find_value(arg)
  int arg;
  // At height 12 the rows fit 11 + (arg - min) * 9 / (max - min), truncated: 50 gives 450 / 99 =
  // 4, so row 15. In the other direction, over 0 .. 99, each track row counts 11 with 4 added: row
  // 15 gives 4 * 11 + 4 = 48. Row 20 gives 103, above max, so a caller has to clamp; from row 22
  // on the result is max itself.
  int16_t expected;
};
PRINTS_AS_ITS_NAME(MapCase)

// Bars at row 10; height 12 over 0 .. 99 is the figure of the list boxes.
const MapCase kMapCases[] = {
    {"MinOnFirstTrackRow", 12, 0, 99, 'y', 0, 11},
    {"MaxOnLastTrackRow", 12, 0, 99, 'y', 99, 20},
    {"MiddleTruncates", 12, 0, 99, 'y', 50, 15},
    {"JustBelowASecondRow", 12, 0, 99, 'y', 10, 11},
    {"ExactlyOnTheSecondRow", 12, 0, 99, 'y', 11, 12},
    {"BelowMinOnFirstRow", 12, 0, 99, 'y', -1, 11},
    {"AboveMaxOnLastRow", 12, 0, 99, 'y', 100, 20},
    {"FirstTrackRowHasTheHalfRowBias", 12, 0, 99, 'v', 11, 4},
    {"UpArrowRowIsMin", 12, 0, 99, 'v', 10, 0},
    {"AboveTheBarIsMin", 12, 0, 99, 'v', 5, 0},
    {"MiddleRow", 12, 0, 99, 'v', 15, 48},
    {"LastTrackRowOvershoots", 12, 0, 99, 'v', 20, 103},
    {"DownArrowRowOvershoots", 12, 0, 99, 'v', 21, 114},
    {"BelowTheBarIsMax", 12, 0, 99, 'v', 22, 99},
    {"FarBelowIsMax", 12, 0, 99, 'v', 40, 99},
    {"TenRowsLastValueOnLastRow", 10, 0, 9, 'y', 9, 18},
    {"TenRowsNoBiasBelowOneValueARow", 10, 0, 9, 'v', 11, 0},
    {"TenRowsLastRow", 10, 0, 9, 'v', 18, 9},
    {"NegativeRangeBias", 12, -50, 50, 'v', 11, -46},
    {"NegativeRangeZero", 12, -50, 50, 'y', 0, 15},
    {"EmptyRangeFirstRow", 12, 7, 7, 'y', 7, 11},
    {"EmptyRangeValue", 12, 7, 7, 'v', 15, 7},
    {"HeightThreeOneTrackRow", 3, 0, 99, 'y', 50, 11},
    {"HeightThreeTrackIsMin", 3, 0, 99, 'v', 11, 0},
    {"HeightThreeDownArrowIsMax", 3, 0, 99, 'v', 12, 99},
    {"HeightTwoNoTrack", 2, 0, 99, 'v', 11, 0},
    {"HeightTwoBelow", 2, 0, 99, 'v', 12, 99},
    {"HeightOne", 1, 0, 99, 'v', 10, 0},
    {"HeightOneRow", 1, 0, 99, 'y', 99, 11},
};

class MapTest : public WidgetTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapTest, RowValueMapping) {
  const MapCase& c = GetParam();
  // Neither mapping needs a value set or a draw() first; the constructor's geometry and range are
  // enough.
  SCROLL_TEXT bar(20, 10, c.height, c.min, c.max);
  EXPECT_EQ(c.kind == 'y' ? bar.find_y(c.arg) : bar.find_value(c.arg), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Formulas, MapTest, ::testing::ValuesIn(kMapCases),
                         CaseName());

TEST_F(ScrollTest, EveryTrackRowIsReachedAndMapsBackToItself) {
  SCROLL_TEXT bar(20, 10, 12, 0, 99);
  // A value taken from a row must lead back to that row, or a dragged thumb would jump away from
  // the pointer. Row 12 gives 15, and 15 * 9 / 99 = 1 is row 12 again.
  for (int row = 11; row <= 20; ++row) {
    int v = bar.find_value(row);
    // Row 20 yields 103, so the value is brought down to the maximum before it is mapped back.
    EXPECT_EQ(bar.find_y(v > 99 ? 99 : v), row) << "row " << row;
  }
}

// ---- Range changes -------------------------------------------------------------

struct RangeCase {
  const char* name;
  int16_t min, max, value;
  char op;  // 'M' absmax, 'm' absmin, 'R' relmax, 'r' relmin
  // The absolute operations take the new limit itself, the relative ones a signed step: 'R' with
  // -15 takes the maximum from 50 to 35 and pulls the value 40 down with it.
  int arg;
  // One limit cannot pass the other: a maximum of -5 over a minimum of 0 stops at 0, and a minimum
  // of 60 under a maximum of 50 stops at 50. The value is then brought inside what is left;
  // widening the range leaves it alone.
  int16_t new_min, new_max, new_value;
};
PRINTS_AS_ITS_NAME(RangeCase)

const RangeCase kRangeCases[] = {
    {"MaxBelowMinPinsAll", 0, 50, 20, 'M', -5, 0, 0, 0},
    {"MaxBelowValueClampsIt", 0, 50, 40, 'M', 30, 0, 30, 30},
    {"MaxRaisedKeepsValue", 0, 50, 40, 'M', 80, 0, 80, 40},
    {"MinAboveMaxPinsAll", 0, 50, 20, 'm', 60, 50, 50, 50},
    {"MinAboveValueClampsIt", 0, 50, 5, 'm', 10, 10, 50, 10},
    {"RelativeMax", 0, 50, 40, 'R', -15, 0, 35, 35},
    {"RelativeMin", 10, 50, 10, 'r', -20, -10, 50, 10},
};

class RangeTest : public WidgetTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, Change) {
  const RangeCase& c = GetParam();
  SCROLL_TEXT bar(20, 10, 12, c.min, c.max);
  // Written straight to the field, so the starting state does not depend on change_absvalue().
  bar.value = c.value;
  switch (c.op) {
    case 'M': bar.change_absmax(c.arg); break;
    case 'm': bar.change_absmin(c.arg); break;
    case 'R': bar.change_relmax(c.arg); break;
    default: bar.change_relmin(c.arg); break;
  }
  // All three are compared, because changing one limit may move the value but must leave the other
  // limit as it was.
  EXPECT_EQ(bar.absmin, c.new_min);
  EXPECT_EQ(bar.absmax, c.new_max);
  EXPECT_EQ(bar.value, c.new_value);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangeTest, ::testing::ValuesIn(kRangeCases),
                         CaseName());

// The bar's column as drawn, from the up arrow to the down arrow.
std::string column(int x, int y, int height) {
  std::string s;
  // Cells are read one at a time and joined without line breaks. The glyphs take several bytes
  // each, so the length of the string is not the height.
  for (int r = 0; r < height; ++r) s += screen_text(x, y + r, 1, 1);
  return s;
}

struct ValueCase {
  const char* name;
  int16_t min, max, value;
  int v;
  // Moving onto the first track row snaps the value to the minimum: from 50, a request for 10
  // lands on row 11 and becomes 0. Without a change of row there is no snap, so going from 0 to 5
  // keeps 5, although row 11 is the first track row too.
  int16_t new_value, thumb_row;
  const char* drawn;
};
PRINTS_AS_ITS_NAME(ValueCase)

const ValueCase kValueCases[] = {
    {"EmptyRangeDoesNothing", 0, 0, 0, 5, 0, 11, "↑■▒▒▒▒▒▒▒▒▒↓"},
    {"ClampedToMax", 0, 99, 50, 500, 99, 20, "↑▒▒▒▒▒▒▒▒▒■↓"},
    {"ClampedToMin", 0, 99, 50, -3, 0, 11, "↑■▒▒▒▒▒▒▒▒▒↓"},
    {"SameRowOnlyTheValue", 0, 99, 0, 5, 5, 11, "↑■▒▒▒▒▒▒▒▒▒↓"},
    {"NewRowMovesTheThumb", 0, 99, 0, 50, 50, 15, "↑▒▒▒▒■▒▒▒▒▒↓"},
    {"FirstTrackRowSnapsToMin", 0, 99, 50, 10, 0, 11, "↑■▒▒▒▒▒▒▒▒▒↓"},
    {"LastTrackRowIsMax", 0, 99, 50, 99, 99, 20, "↑▒▒▒▒▒▒▒▒▒■↓"},
};

class ValueTest : public WidgetTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueTest, ChangeAbsvalue) {
  const ValueCase& c = GetParam();
  SCROLL_TEXT bar(20, 10, 12, c.min, c.max);
  bar.value = c.value;
  // Puts the old thumb on the screen first; without it the drawn column could not show whether the
  // old thumb was cleared.
  bar.draw();
  bar.change_absvalue(c.v);
  EXPECT_EQ(bar.value, c.new_value);
  EXPECT_EQ(bar.button_y, c.thumb_row);
  EXPECT_EQ(column(20, 10, 12), c.drawn) << "the old thumb is cleared, the new one drawn";
}

INSTANTIATE_TEST_SUITE_P(Values, ValueTest, ::testing::ValuesIn(kValueCases),
                         CaseName());

// ---- Mouse -----------------------------------------------------------------------

struct ClickCase {
  const char* name;
  int16_t min, max, value;
  int press_x, press_y, release_x, release_y;
  int on_press, on_release;
  // Arrows step by 1 and a track click by 11, which is 99 / 9: 0 becomes 11, 50 becomes 39, and 95
  // stops at 99. Stepping up from 11 gives 10, which lies on the first track row and so snaps to
  // 0.
  int16_t new_value;
};
PRINTS_AS_ITS_NAME(ClickCase)

// The bar: column 20, up arrow row 10, track 11 .. 20, down arrow row 21.
const ClickCase kClickCases[] = {
    {"UpArrowStepsOnRelease", 0, 99, 50, 20, 10, 20, 10, 1, 6, 49},
    {"UpArrowIntoFirstTrackRowSnaps", 0, 99, 11, 20, 10, 20, 10, 1, 6, 0},
    {"DownArrowStepsOnRelease", 0, 99, 50, 20, 21, 20, 21, 1, 6, 51},
    {"TrackBelowThumbPagesDown", 0, 99, 0, 20, 18, 20, 18, 1, 6, 11},
    {"TrackAboveThumbPagesUp", 0, 99, 50, 20, 12, 20, 12, 1, 6, 39},
    {"PageStopsAtMax", 0, 99, 95, 20, 20, 20, 20, 1, 6, 99},
    {"ReleaseOnThumbAfterPressElsewhere", 0, 99, 50, 40, 30, 20, 15, 0, 0, 50},
    {"BesideTheBarIsIgnored", 0, 99, 50, 21, 15, 21, 15, 0, 0, 50},
    {"BelowTheBarIsIgnored", 0, 99, 50, 20, 22, 20, 22, 0, 0, 50},
    {"EmptyRangeThumbDragsNothing", 0, 0, 0, 20, 11, 20, 11, 1, 0, 0},
};

class ClickTest : public WidgetTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, PressThenRelease) {
  const ClickCase& c = GetParam();
  SCROLL_TEXT bar(20, 10, 12, c.min, c.max);
  bar.value = c.value;
  // Brings the thumb to the row of the value just written. Whether a track click pages up or down
  // depends on which side of the thumb it falls.
  bar.draw();
  hl::mouse_press(c.press_x, c.press_y);
  poll();
  EXPECT_EQ(bar.check(), c.on_press);
  EXPECT_EQ(bar.value, c.value) << "a press changes nothing";
  hl::mouse_release(c.release_x, c.release_y);
  poll();
  // Arrows and track act here, on the release. A release whose press fell outside the bar must do
  // nothing, even on the thumb.
  EXPECT_EQ(bar.check(), c.on_release);
  EXPECT_EQ(bar.value, c.new_value);
  EXPECT_EQ(bar.dragging, 0);
  // Without a new event the same release must not count twice.
  poll();
  EXPECT_EQ(bar.check(), 0) << "a pass without an event does nothing";
  EXPECT_EQ(bar.value, c.new_value);
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickTest, ::testing::ValuesIn(kClickCases),
                         CaseName());

TEST_F(ScrollTest, DraggingTheThumb) {
  SCROLL_TEXT bar(20, 10, 12, 0, 99);
  bar.draw();
  // The value is 0, so the thumb sits on row 11 and this press takes hold of it.
  hl::mouse_press(20, 11);
  poll();
  EXPECT_EQ(bar.check(), 1);
  EXPECT_EQ(bar.dragging, 1);

  // The moves build on one another: the second returns 0 because the first already brought the
  // thumb to row 15.
  struct { int x, y; int result; int16_t value; } moves[] = {
      {20, 15, 6, 48},  // find_value(15)
      {20, 15, 0, 48},  // the same row: nothing new
      {35, 15, 0, 48},  // off the bar's column: the row still counts
      {35, 25, 0, 48},  // below y + height: ignored
      {35, 22, 6, 99},  // y + height: the end
      {20, 11, 6, 0},   // back on the first track row: 4, snapped to the minimum
  };
  for (auto& m : moves) {
    hl::mouse_move(m.x, m.y);
    poll();
    EXPECT_EQ(bar.check(), m.result) << m.x << "," << m.y;
    EXPECT_EQ(bar.value, m.value) << m.x << "," << m.y;
  }
  EXPECT_EQ(column(20, 10, 12), "↑■▒▒▒▒▒▒▒▒▒↓");
  hl::mouse_release(50, 40);
  poll();
  EXPECT_EQ(bar.check(), 0) << "a release anywhere ends the drag";
  EXPECT_EQ(bar.dragging, 0);
  // With the drag still alive, this move would change the value.
  hl::mouse_move(20, 18);
  poll();
  EXPECT_EQ(bar.check(), 0);
  EXPECT_EQ(bar.value, 0);
}

TEST_F(ScrollTest, HoverBrightensArrowsAndThumb) {
  SCROLL_TEXT bar(20, 10, 12, 0, 99);
  bar.value = 50;
  bar.draw();
  // One letter per row: '-' for attribute 0x30, black on cyan, and '+' for 0x3F, bright white on
  // the same background.
  auto attrs = [] { return screen_attrs(20, 10, 1, 12, "-+", {0x30, 0x3F}); };

  // The order matters: each step also checks that the part lit before it has gone back to normal.
  // Value 50 puts the thumb on row 15, the sixth letter.
  struct { int x, y; int16_t up, thumb, down; const char* drawn; } steps[] = {
      {20, 10, 1, 0, 0, "+-----------"},
      {20, 15, 0, 1, 0, "-----+------"},
      {20, 21, 0, 0, 1, "-----------+"},
      {21, 21, 0, 0, 0, "------------"},
  };
  for (auto& s : steps) {
    hl::mouse_move(s.x, s.y);
    poll();
    EXPECT_EQ(bar.check(), 0);
    EXPECT_EQ(bar.uarrow_highlighted, s.up);
    EXPECT_EQ(bar.button_highlighted, s.thumb);
    EXPECT_EQ(bar.darrow_highlighted, s.down);
    std::string expected;
    // Spreads the letters over lines, with no break after the last, to match the row-by-row text
    // of screen_attrs().
    for (const char* p = s.drawn; *p; ++p) expected += std::string(1, *p) + (p[1] ? "\n" : "");
    EXPECT_EQ(attrs(), expected) << s.x << "," << s.y;
  }
}

TEST_F(ScrollTest, HiddenOrDisabledBarIgnoresTheMouse) {
  SCROLL_TEXT bar(20, 10, 12, 0, 99);
  bar.value = 50;
  // Each pass turns off one flag and leaves the other on, so either alone must block the mouse.
  for (int which = 0; which < 2; ++which) {
    bar.visible = which == 0 ? 0 : 1;
    bar.enabled = which == 0 ? 1 : 0;
    hl::mouse_press(20, 10);
    poll();
    EXPECT_EQ(bar.check(), 0);
    // The arrow steps on release, so the press alone would prove nothing; a live bar would go from
    // 50 to 49 here.
    hl::mouse_release(20, 10);
    poll();
    EXPECT_EQ(bar.check(), 0);
    EXPECT_EQ(bar.value, 50);
  }
}

// ---- Keys -------------------------------------------------------------------------

struct ScrollKeyCase {
  const char* name;
  uint16_t key;
  int16_t value;
  int result;
  // Page keys move by 10, not by the 11 of a track click. A key that cannot move the value any
  // further returns 0.
  int16_t new_value;
};
PRINTS_AS_ITS_NAME(ScrollKeyCase)

const ScrollKeyCase kScrollKeys[] = {
    {"Up", hl::kUp, 50, 6, 49},
    {"UpAtMin", hl::kUp, 0, 0, 0},
    {"UpIntoFirstRowSnaps", hl::kUp, 11, 6, 0},
    {"Down", hl::kDown, 50, 6, 51},
    {"DownAtMax", hl::kDown, 99, 0, 99},
    {"Home", hl::kHome, 50, 6, 0},
    {"End", hl::kEnd, 50, 6, 99},
    {"EndAtMax", hl::kEnd, 99, 0, 99},
    {"PgUpIsTen", hl::kPgUp, 50, 6, 40},
    {"PgUpStopsAtMin", hl::kPgUp, 5, 6, 0},
    {"PgDnIsTen", hl::kPgDn, 50, 6, 60},
    {"PgDnStopsAtMax", hl::kPgDn, 95, 6, 99},
    {"OtherKey", hl::kEnter, 50, 0, 50},
};

class ScrollKeyTest : public WidgetTest, public ::testing::WithParamInterface<ScrollKeyCase> {};

TEST_P(ScrollKeyTest, Keys) {
  const ScrollKeyCase& c = GetParam();
  SCROLL_TEXT bar(20, 10, 12, 0, 99);
  bar.value = c.value;
  hl::key(c.key);
  poll();
  EXPECT_EQ(bar.process_keys(), c.result);
  EXPECT_EQ(bar.value, c.new_value);
}

INSTANTIATE_TEST_SUITE_P(Keys, ScrollKeyTest, ::testing::ValuesIn(kScrollKeys),
                         CaseName());

// ---- Drawing and small bars ------------------------------------------------------

TEST_F(ScrollTest, DrawnBlackOnCyanWithTheThumbAtItsRow) {
  fill_screen(0x07);
  SCROLL_TEXT bar(20, 10, 12, 0, 99);
  EXPECT_EQ(bar.fore_color, 0);
  EXPECT_EQ(bar.back_color, 3);
  bar.value = 50;
  bar.draw();
  EXPECT_EQ(column(20, 10, 12), "↑▒▒▒▒■▒▒▒▒▒↓");
  // Covers columns 19 to 21 of the first two rows: only the middle one may carry 0x30, which is
  // background 3 with foreground 0.
  EXPECT_EQ(screen_attrs(19, 10, 3, 2, "-b", {0x07, 0x30}), "-b-\n-b-");
  EXPECT_EQ(bar.button_y, 15);

  bar.reset();
  EXPECT_EQ(bar.visible, 0);
  EXPECT_EQ(bar.absmax, 0);
  EXPECT_EQ(column(20, 10, 12), "↑■▒▒▒▒▒▒▒▒▒↓") << "drawn once more, empty, before it hides";
  // Wipes the glyphs that reset() left behind, so that anything found afterwards would come from
  // the draw() below.
  fill_screen(0x07);
  bar.draw();
  EXPECT_EQ(column(20, 10, 12), std::string(12, ' ')) << "a hidden bar is not drawn";
}

struct SmallBarCase {
  const char* name;
  // Heights 1 and 2 have no track row and height 3 has just one, so height - 3, the number of row
  // steps the thumb can travel, is never positive here.
  int16_t height;
  const char* drawn;
  int up_row, down_row;  // where clicks step -1 and +1 (0: none)
};
PRINTS_AS_ITS_NAME(SmallBarCase)

const SmallBarCase kSmallBars[] = {
    {"OneRowIsAnUpArrow", 1, "↑", 10, 0},
    {"TwoRowsAreTwoArrows", 2, "↑↓", 10, 11},
    {"ThreeRowsHaveOneTrackRow", 3, "↑■↓", 10, 12},
};

class SmallBarTest : public WidgetTest, public ::testing::WithParamInterface<SmallBarCase> {};

TEST_P(SmallBarTest, DrawnAndClickedWithoutDividingByZero) {
  const SmallBarCase& c = GetParam();
  fill_screen(0x07);
  SCROLL_TEXT bar(20, 10, c.height, 0, 99);
  bar.value = 50;
  bar.draw();
  EXPECT_EQ(column(20, 10, c.height), c.drawn);
  EXPECT_EQ(screen_text(20, 10 + c.height, 1, 1), " ") << "nothing below the bar";

  // Up comes first, so a bar with both arrows goes 50, 49, 50. With three rows the thumb stays on
  // row 11, and 49 is not snapped to the minimum because the row did not change.
  for (int step : {-1, 1}) {
    int row = step < 0 ? c.up_row : c.down_row;
    if (!row) continue;
    int16_t before = bar.value;
    hl::mouse_press(20, row);
    poll();
    EXPECT_EQ(bar.check(), 1);
    EXPECT_EQ(bar.dragging, 0) << "an arrow is no thumb";
    hl::mouse_release(20, row);
    poll();
    EXPECT_EQ(bar.check(), 6);
    EXPECT_EQ(bar.value, before + step);
  }
  // Row 11 holds the thumb. Its press returns 1 like other presses, but the move that follows must
  // leave the bar alone.
  if (c.height == 3) {
    hl::mouse_press(20, 11);
    poll();
    EXPECT_EQ(bar.check(), 1);
    hl::mouse_move(20, 12);
    poll();
    EXPECT_EQ(bar.check(), 0) << "a bar this low is not dragged";
    hl::mouse_release(20, 12);
    poll();
    EXPECT_EQ(bar.check(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, SmallBarTest, ::testing::ValuesIn(kSmallBars),
                         CaseName());

}  // namespace
