/*
 * Drives a drop-down list inside a window with scripted mouse and key input, then compares its
 * state and the screen cells. A script is loaded with hl::run before pass() is called, and the
 * open list takes its steps in its own loop within that pass, so what holds while the list is open
 * can be asked only from the script's check steps. After the pass the tests read the window's
 * result, the field's text, the selection and often the whole screen. The last test needs no
 * window and looks at the sizes, positions and colours a list gets when it is constructed.
 */
#include "tests/support/widget_fixture.h"

#include <cstring>

namespace {

using DraglistTest = WidgetTest;

// A drop-down list at (20, 10) over a patterned screen: the field's strip at
// columns 19 .. 31, the button at (32, 10), the open list at (21, 11),
// 14 columns by 5 rows, its bar in column 34.
class OpenListTest : public WidgetTest {
 protected:
  // The pattern is on the screen before the list is drawn, so a cell that closing fails to restore
  // shows up as a difference.
  void SetUp() override {
    WidgetTest::SetUp();
    fill_pattern();
    window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  }
  // Sorting gives Axe, Bow, Claymore, Dagger, Epee, Flail, Glaive, Halberd, and entry numbers
  // count in that order. Values follow the order of adding instead: Axe is entry 0 with value 101,
  // Dagger entry 3 with value 100. The field starts with the name of entry 0, so field and
  // selection agree before each script.
  void build(boolean editable) {
    dl.init(12, 5, "Type:", editable, draglist_colors);
    const char* names[] = {"Dagger", "Axe", "Halberd", "Bow", "Epee", "Claymore", "Glaive", "Flail"};
    for (int i = 0; i < 8; ++i) dl.add_dual_sort(names[i], 100 + i);
    dl.change_text("Axe");
    index = window.open(19, 9, &dl);
    dl.draw();
  }
  static int row_of(int entry) { return 11 + entry; }  // while top is 0
  // A screen with the field's strip blanked, for a choice that changed it.
  static std::vector<uint8_t> except_field(std::vector<uint8_t> screen) {
    // A cell is two bytes, character and attribute. The 13 cells stop short of the button in
    // column 32, so the button still has to match.
    for (int c = 19; c <= 31; ++c) screen[cell_offset(c, 10)] = screen[cell_offset(c, 10) + 1] = 0;
    return screen;
  }

  DRAGLIST_TEXT dl;  // outlives the window, which unlinks it
  WINDOW_TEXT window;
  int16_t index = -1;
};

// Five of the eight entries fit. The last column is the bar, its thumb on the first track row
// because entry 0 is selected.
const char* const kOpenList =
    " Axe         ↑\n"
    " Bow         ■\n"
    " Claymore    ▒\n"
    " Dagger      ▒\n"
    " Epee        ↓";

TEST_F(OpenListTest, OpenedByTheButtonMovedThroughAndEscaped) {
  build(0);
  std::vector<uint8_t> before = screen_bytes();
  EXPECT_EQ(screen_text(32, 10, 1, 1), "↓");

  // The checks are lambdas because they must run between two input steps, while the list is open;
  // by the time pass() returns it is closed again.
  hl::Script s;
  s.press(32, 10)
      .release(32, 10)
      .check([&] {
        EXPECT_EQ(dl.is_open, 1) << "the opening click's release does not close it";
        EXPECT_EQ(screen_text(21, 11, 14, 5), kOpenList);
        // A width of 13 leaves out the bar column, so every cell compared belongs to an entry.
        EXPECT_EQ(screen_attrs(21, 11, 13, 2, "fn", {0x70, 0x07}),
                  "fffffffffffff\nnnnnnnnnnnnnn")
            << "the open list has the keyboard";
        EXPECT_EQ(screen_text(32, 10, 1, 1), "↑");
      })
      .key(hl::kDown)
      .key(hl::kDown)
      .check([&] {
        // Two Downs from entry 0 reach entry 2, drawn on row 11 + 2 = 13.
        EXPECT_EQ(dl.list->selected, 2);
        EXPECT_EQ(screen_text(21, 13, 14, 1), " Claymore    ▒");
        EXPECT_EQ(screen_attrs(21, 13, 1, 1, "f", {0x70}), "f");
      })
      .key(hl::kEsc);
  hl::run(s);
  GUI_RETURN r = pass(window);  // the press opens; the list's own loop runs inside

  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.index, index);
  EXPECT_EQ(r.type, GUI_DRAGLIST);
  EXPECT_EQ(dl.is_open, 0);
  // Nothing was chosen, so the field and the button must match too, and the whole screen is
  // compared without blanking the strip.
  EXPECT_EQ(screen_bytes(), before) << "changed cells: " << differences(screen_bytes(), before);
  EXPECT_STREQ(dl.field->text, "Axe") << "Escape chooses nothing";
  EXPECT_STREQ(dl.get_name(), "Axe") << "the selection is back where the list opened";
  EXPECT_EQ(dl.get_value(), 101);
}

// The first Enter opens the list and the second is read by the open list, both within one pass.
// Three Downs from Axe go by Bow and Claymore and stop at Dagger, whose value is 100 because it
// was added first.
TEST_F(OpenListTest, EnterOpensAFocusedListAndEnterChooses) {
  build(0);
  window.change_focus(index);
  EXPECT_EQ(screen_attrs(32, 10, 1, 1, "F", {0x2F}), "F") << "the focused button is white";
  std::vector<uint8_t> before = screen_bytes();

  hl::Script s;
  s.key(hl::kEnter)
      .check([&] { EXPECT_EQ(dl.is_open, 1); })
      .key(hl::kDown)
      .key(hl::kDown)
      .key(hl::kDown)
      .key(hl::kEnter);
  hl::run(s);
  GUI_RETURN r = pass(window);

  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.index, index);
  EXPECT_EQ(dl.is_open, 0);
  EXPECT_STREQ(dl.field->text, "Dagger");
  EXPECT_EQ(dl.get_value(), 100);
  EXPECT_EQ(screen_text(19, 10, 14, 1), " Dagger      ↓");
  // The field shows a new name now, so its strip is blanked in both screens and all other cells
  // have to be equal.
  EXPECT_EQ(except_field(screen_bytes()), except_field(before))
      << "outside the field: " << differences(screen_bytes(), before);
}

TEST_F(OpenListTest, DoubleClickChoosesAndCloses) {
  build(0);
  std::vector<uint8_t> before = screen_bytes();
  hl::Script s;
  // The first click opens the list, the second selects entry 2 on row 13, and the third on the
  // same cell makes the double click.
  s.click(32, 10).click(25, row_of(2)).click(25, row_of(2));
  hl::run(s);
  GUI_RETURN r = pass(window);
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(dl.is_open, 0);
  EXPECT_STREQ(dl.field->text, "Claymore");
  EXPECT_EQ(dl.get_value(), 105);
  EXPECT_EQ(screen_text(19, 10, 14, 1), " Claymore    ↓");
  EXPECT_EQ(except_field(screen_bytes()), except_field(before))
      << "the screen under the list is back: " << differences(screen_bytes(), before);
}

TEST_F(OpenListTest, SingleClickThenClickElsewhere) {
  build(0);
  std::vector<uint8_t> before = screen_bytes();
  hl::Script s;
  // Row 14 holds entry 3, Dagger, so the highlight really leaves Axe. The click at (60, 30) must
  // undo that, or get_name() would answer Dagger while the field shows Axe.
  s.click(32, 10)
      .click(25, row_of(3))
      .check([&] { EXPECT_EQ(dl.is_open, 1) << "a single click only selects"; })
      .click(60, 30);
  hl::run(s);
  GUI_RETURN r = pass(window);
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(dl.is_open, 0);
  EXPECT_STREQ(dl.field->text, "Axe") << "the field keeps the old name";
  EXPECT_STREQ(dl.get_name(), "Axe") << "and the value read is the shown one";
  EXPECT_EQ(dl.get_value(), 101);
  EXPECT_EQ(screen_bytes(), before) << differences(screen_bytes(), before);
}

TEST_F(OpenListTest, ClicksOnTheFieldRowAndBeyondTheBarColumn) {
  build(0);
  hl::Script s;
  // The list covers columns 21 to 34. Column 35 still keeps it open, and column 36 closes it.
  s.click(32, 10)
      .click(21, 10)  // the field's row counts as inside
      .click(35, 12)  // one column right of the list counts as inside
      .check([&] { EXPECT_EQ(dl.is_open, 1); })
      .click(36, 12);
  hl::run(s);
  pass(window);
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(dl.is_open, 0);
}

TEST_F(OpenListTest, TheButtonClosesWhatItOpened) {
  build(0);
  std::vector<uint8_t> before = screen_bytes();
  hl::Script s;
  s.press(32, 10)
      .release(32, 10)
      .check([&] { EXPECT_EQ(dl.is_open, 1); })
      .press(32, 10)
      .release(32, 10);
  hl::run(s);
  GUI_RETURN r = pass(window);
  // The press alone closes the list and ends this pass. Its release is still to come and takes a
  // pass of its own, where it must not count as a new click on the button.
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(dl.is_open, 0);
  r = pass(window);  // the closing click's release
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dl.is_open, 0) << "the release does not open it again";
  EXPECT_EQ(screen_bytes(), before) << differences(screen_bytes(), before);
}

TEST_F(OpenListTest, ClickInTheFieldTakesTheKeyboardUntilTheListIsClicked) {
  build(1);
  hl::Script s;
  // The name stands in columns 20 to 22, so column 24 lies past its end and the cursor goes behind
  // the last letter.
  s.click(32, 10)
      .click(24, 10)
      .check([&] {
        EXPECT_EQ(dl.field_active, 1);
        EXPECT_TRUE(hl::cursor_visible());
        EXPECT_EQ(screen_attrs(21, 11, 1, 1, "n", {0x0E}), "n") << "the list shows it lost the keyboard";
      })
      .type("x")
      .key(hl::kDown)
      .check([&] {
        EXPECT_STREQ(dl.field->text, "Axex") << "typed at the end, where the click put the cursor";
        EXPECT_EQ(dl.list->selected, 0) << "Down went to the field";
      })
      .click(25, row_of(1))
      .check([&] {
        // The click selects entry 1 besides giving the keyboard back, so the single Down that
        // follows reaches entry 2.
        EXPECT_EQ(dl.field_active, 0);
        EXPECT_FALSE(hl::cursor_visible());
      })
      .key(hl::kDown)
      .check([&] { EXPECT_EQ(dl.list->selected, 2); })
      .key(hl::kEsc);
  hl::run(s);
  GUI_RETURN r = pass(window);
  EXPECT_TRUE(hl::script_finished());
  EXPECT_EQ(r.code, 6);
  // Escape puts back the selection but not typed text, so here the field and the selected name
  // differ.
  EXPECT_STREQ(dl.field->text, "Axex");
  EXPECT_STREQ(dl.get_name(), "Axe") << "Escape chose nothing";
}

// A focused drop-down list opened with the mouse and closed with a key: the
// window's pass goes on to hand that key to the list once more.
TEST_F(OpenListTest, AKeyThatClosedAMouseOpenedListIsNotTakenAgain) {
  struct {
    const char* name;
    uint16_t key;
    const char* text;
  } cases[] = {{"Enter chooses and the list stays closed", hl::kEnter, "Bow"},
               {"Escape keeps the focus on the list", hl::kEsc, "Axe"}};
  build(1);
  window.change_focus(index);
  for (auto& c : cases) {
    // The cases share one list, and the Enter case leaves Bow chosen. Text and selection are both
    // reset so that one Down means Bow each time.
    dl.change_text("Axe");
    dl.list->move_abs(0);
    hl::Script s;
    s.click(32, 10).key(hl::kDown).key(c.key);
    hl::run(s);
    GUI_RETURN r = pass(window);
    EXPECT_TRUE(hl::script_finished()) << c.name;
    EXPECT_EQ(r.code, 6) << c.name;
    EXPECT_EQ(r.focus, index) << c.name;
    // Were Enter handled a second time, the focused list would open again and this would be 1.
    EXPECT_EQ(dl.is_open, 0) << c.name;
    EXPECT_STREQ(dl.field->text, c.text) << c.name;
  }
}

// Closing without choosing puts back the selection, the first row and the
// thumb of the moment the list opened, whatever moved them; choosing keeps
// the new ones.
TEST_F(OpenListTest, ClosingWithoutChoosingPutsTheSelectionBack) {
  enum Move { kByKeys, kByClick, kByThumb };
  enum Close { kEscape, kClickOutside, kDropButton, kEnterChooses };
  struct {
    const char* name;
    Move move;
    Close close;
    const char* selected;  // afterwards; the field shows it
  } cases[] = {
      {"keys then Escape", kByKeys, kEscape, "Axe"},
      {"keys then a click outside", kByKeys, kClickOutside, "Axe"},
      {"keys then the drop button", kByKeys, kDropButton, "Axe"},
      {"a click then Escape", kByClick, kEscape, "Axe"},
      {"a click then a click outside", kByClick, kClickOutside, "Axe"},
      {"the thumb then Escape", kByThumb, kEscape, "Axe"},
      {"keys then Enter", kByKeys, kEnterChooses, "Glaive"},
  };
  build(0);
  for (auto& c : cases) {
    dl.change_text("Axe");
    dl.list->move_abs(0);
    hl::Script s;
    s.click(32, 10);
    // End goes to entry 7 and Up back to 6, Glaive. Both lie beyond the five rows first shown, so
    // the list has scrolled as well.
    if (c.move == kByKeys) s.key(hl::kEnd).key(hl::kUp);
    if (c.move == kByClick) s.click(25, row_of(4));
    // Row 12 is the thumb's place for entry 0, just under the up arrow; row 15 is the list's last
    // row.
    if (c.move == kByThumb) s.press(34, 12).move(34, 15).release(34, 15);
    // Without this check a move that did nothing would let the restoring checks below succeed for
    // no reason.
    s.check([&] {
      EXPECT_NE(std::string(dl.get_name()), "Axe") << c.name << ": the highlight moved";
    });
    if (c.close == kEscape) s.key(hl::kEsc);
    if (c.close == kClickOutside) s.click(60, 30);
    if (c.close == kDropButton) s.click(32, 10);
    if (c.close == kEnterChooses) s.key(hl::kEnter);
    hl::run(s);
    pass(window);
    // These two close on the press. A release left over would otherwise be the first input of the
    // next case.
    if (c.close == kClickOutside || c.close == kDropButton) pass(window);  // its release
    EXPECT_TRUE(hl::script_finished()) << c.name;
    EXPECT_EQ(dl.is_open, 0) << c.name;
    EXPECT_STREQ(dl.field->text, c.selected) << c.name;
    EXPECT_STREQ(dl.get_name(), c.selected) << c.name << ": what is read is what is shown";
    if (c.close != kEnterChooses) {
      EXPECT_EQ(dl.list->selected, 0) << c.name;
      EXPECT_EQ(dl.list->top, 0) << c.name;
      EXPECT_EQ(dl.list->bar->value, 0) << c.name;
    }
  }
}

TEST_F(DraglistTest, ConfiguredFromAScheme) {
  DRAGLIST_TEXT plain;
  EXPECT_EQ(plain.type, GUI_DRAGLIST);
  EXPECT_EQ(plain.field->x, 10);
  EXPECT_EQ(plain.field->width, 10);
  EXPECT_EQ(plain.list->x, 11);
  EXPECT_EQ(plain.list->width, 10);
  EXPECT_EQ(plain.list->height, 10);
  EXPECT_EQ(plain.button_fore_color, 4);
  EXPECT_EQ(plain.button_back_color, 14);

  fill_screen(0x11);
  DRAGLIST_TEXT dl(32, 10, "Type:", 0, draglist_colors);
  EXPECT_EQ(dl.field->width, 32);
  EXPECT_STREQ(dl.field->title, "Type:");
  EXPECT_EQ(dl.field->enabled, 0);
  // The list is two columns wider than the field, 32 + 2 = 34, as 12 gives 14 in the fixture
  // above.
  EXPECT_EQ(dl.list->width, 34);
  EXPECT_EQ(dl.list->rows, 10);
  EXPECT_EQ(dl.list->height, 10);
  dl.move(10, 5);
  dl.change_text("Dagger");
  dl.draw();
  // Title yellow on blue, text light grey on black, the button black on green.
  // Columns 3 .. 44: the title, one untouched cell, the strip from column 9,
  // the button at column 10 + 32.
  EXPECT_EQ(screen_text(3, 5, 42, 1), "Type:  Dagger" + std::string(26, ' ') + "↓  ");
  // The 42 cells are 5 of title, 1 untouched, 33 of strip (the width and one leading blank), the
  // button and 2 untouched. 0x11 is the fill from before drawing, so it marks cells that were left
  // alone.
  EXPECT_EQ(screen_attrs(3, 5, 42, 1, "tsb_", {0x1E, 0x07, 0x20, 0x11}),
            "ttttt_" + std::string(33, 's') + "b__");
  dl.has_focus = 1;
  // Drawing the button alone is enough to show the focus: the green ground stays and the arrow
  // turns from black to white.
  dl.draw_button();
  EXPECT_EQ(screen_attrs(42, 5, 1, 1, "w", {0x2F}), "w");
}

}  // namespace
