/*
 * Assembles the message dialog and keeps the button's index, by which text_window recognises its
 * activation. The standard dialogs cast window, label and button back to the classes made here, so
 * these types must stay in step.
 */
#include "common/guitext/message_text.h"

#include "common/gui_gen/parts.h"
#include "common/guitext/button_text.h"
#include "common/guitext/label_text.h"
#include "common/guitext/window_text.h"
#include "common/screen.h"

MESSAGE_TEXT::MESSAGE_TEXT() {
  ok_button = make_part<BUTTON_TEXT>("MESSAGE_TEXT() - *ok_button", short(8), short(1), "Ok",
                                     nullptr, nullptr, altbut_colors);
  window = make_part<WINDOW_TEXT>("MESSAGE_TEXT() - *window", short(1), short(1), short(40),
                                  short(7), "", altdef_colors);
  label = make_part<LABEL_TEXT>("MESSAGE_TEXT() - *label", "", gray_colors);
  ok_index = window->open(20, 4, ok_button);
  window->open(10, 2, label);
}
