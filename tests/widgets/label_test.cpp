/*
 * Draws labels on the headless screen and reads back cells and fields, to pin down what a label
 * writes, how it holds its text and that a click on it reports nothing. The self-assignment case
 * covers text fields and buttons too, because their change_text must survive the same argument.
 */
#include "tests/support/widget_fixture.h"

namespace {

using LabelTest = WidgetTest;

TEST_F(LabelTest, LinesStartAtTheLabelsColumnAndNothingIsCleared) {
  fill_screen(0x07);
  LABEL_TEXT label(10, 5, "Enchantments\nx", 15, 1);
  // The length counts the line break as well: 12 letters, the newline and the x make 14.
  EXPECT_EQ(label.length, 14);
  label.draw();
  EXPECT_EQ(screen_text(9, 5, 15, 3),
            " Enchantments  \n"
            " x             \n"
            "               ");
  EXPECT_EQ(screen_attrs(9, 5, 15, 2, "L.", {0x1F, 0x07}),
            ".LLLLLLLLLLLL..\n"
            ".L.............")
      << "only the text's own cells are written";

  // Only the first four cells are rewritten, with the same letters, so the other eight of the old
  // word stay on the screen.
  label.change_text("Ench");
  label.draw();
  EXPECT_EQ(screen_text(10, 5, 12, 1), "Enchantments") << "a shorter text leaves the tail";
}

TEST_F(LabelTest, NullTextHoldsEmptyAndLabelsTakeNoInput) {
  LABEL_TEXT label;
  EXPECT_EQ(label.fore_color, 15);
  EXPECT_EQ(label.back_color, 1);
  EXPECT_EQ(label.enabled, 0);
  EXPECT_EQ(label.type, GUI_LABEL);
  label.change_text(nullptr);
  ASSERT_NE(label.text, nullptr);
  EXPECT_STREQ(label.text, "");
  EXPECT_EQ(label.length, 0);

  LABEL_TEXT scheme("Yes", label_colors);
  EXPECT_EQ(scheme.fore_color, 15);
  EXPECT_EQ(scheme.back_color, 1);

  // A click on a label in a window: nothing reported, no focus.
  WINDOW_TEXT window;
  window.init(1, 1, 80, 50, "Main", 1, 1, 1, 15, 15, 14);
  LABEL_TEXT on_form(5, 5, "Name", 15, 1);
  window.push(&on_form);
  window.draw();
  hl::click(6, 5);
  GUI_RETURN pressed = pass(window);
  GUI_RETURN released = pass(window);
  EXPECT_EQ(pressed.code, 0);
  EXPECT_EQ(released.code, 0);
  EXPECT_EQ(released.focus, -1);
}

TEST_F(LabelTest, TextsMayBeGivenTheirOwnText) {
  LABEL_TEXT label(1, 1, "Record 17", 15, 1);
  // The argument points into the label's own buffer, so the new text must be copied before the old
  // one is released. Adding 7 skips "Record " and leaves "17".
  label.change_text(label.text);
  EXPECT_STREQ(label.text, "Record 17");
  label.change_text(label.text + 7);
  EXPECT_STREQ(label.text, "17");

  TEXT_FIELD_TEXT field;
  field.init(10, 5, 12, "Cost:", 14, 1, 7, 0);
  field.change_text("12345");
  field.change_text(field.text);
  EXPECT_STREQ(field.text, "12345");
  field.change_text(field.text + 3);
  EXPECT_STREQ(field.text, "45");

  BUTTON_TEXT button;
  button.change_text("Change");
  button.change_text(button.text + 1);
  EXPECT_STREQ(button.text, "hange");
}

TEST_F(LabelTest, UndrawnWithoutText) {
  fill_screen(0x07);
  LABEL_TEXT label;
  label.x = label.y = 3;
  label.draw();
  EXPECT_EQ(hl::cell(3, 3).attr, 0x07);
  // Unlike change_text(nullptr), which leaves an empty string, destroy leaves a null pointer.
  label.destroy();
  EXPECT_EQ(label.text, nullptr);
  EXPECT_EQ(label.length, 0);
}

}  // namespace
