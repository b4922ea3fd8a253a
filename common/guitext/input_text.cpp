/*
 * Assembles the input dialog: two buttons, a label and a field are made first, then added to the
 * window, which must exist by then. The indices that open returns are kept to tell the controls
 * apart; the label's is not needed. input_window later moves the parts to suit its message.
 */
#include "common/guitext/input_text.h"

#include "common/gui_gen/parts.h"
#include "common/guitext/button_text.h"
#include "common/guitext/label_text.h"
#include "common/guitext/text_field_text.h"
#include "common/guitext/window_text.h"
#include "common/screen.h"

INPUT_TEXT::INPUT_TEXT() {
  ok_button = make_part<BUTTON_TEXT>("INPUT_TEXT() - *ok_button", short(8), short(1), "Ok",
                                     nullptr, nullptr, altbut_colors);
  cancel_button = make_part<BUTTON_TEXT>("INPUT_TEXT() - *cancel_button", short(8), short(1),
                                         "Cancel", nullptr, nullptr, altbut_colors);
  // White frame on light grey, blue title.
  window = make_part<WINDOW_TEXT>("INPUT_TEXT() - *window", short(1), short(1), short(40),
                                  short(9), "", boolean(1), boolean(1), short(7), short(0),
                                  short(15), short(1));
  label = make_part<LABEL_TEXT>("INPUT_TEXT() - *label", "", gray_colors);
  // The 12-character title starts 12 + 2 columns before the field: with the field at column 28, it
  // fills 14 to 25.
  field = make_part<TEXT_FIELD_TEXT>("INPUT_TEXT() - *field", short(15), "Enter Value:",
                                     alttext_colors);
  ok_index = window->open(6, 6, ok_button);
  cancel_index = window->open(16, 6, cancel_button);
  field_index = window->open(28, 4, field);
  window->open(10, 2, label);
}
