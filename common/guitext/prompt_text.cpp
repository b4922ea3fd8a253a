/*
 * Assembles the yes-or-no dialog, keeping both buttons' indices to tell the answers apart.
 * prompt_window replaces the colours and positions given here, but uses the No button's width to
 * place it.
 */
#include "common/guitext/prompt_text.h"

#include "common/gui_gen/parts.h"
#include "common/guitext/button_text.h"
#include "common/guitext/label_text.h"
#include "common/guitext/window_text.h"
#include "common/screen.h"

PROMPT_TEXT::PROMPT_TEXT() {
  // Widths 7 and 6 leave two cells on either side of "Yes" and "No".
  yes_button = make_part<BUTTON_TEXT>("PROMPT_TEXT() - *yes_button", short(7), short(1), "Yes",
                                      nullptr, nullptr, altbut_colors);
  no_button = make_part<BUTTON_TEXT>("PROMPT_TEXT() - *no_button", short(6), short(1), "No",
                                     nullptr, nullptr, altbut_colors);
  window = make_part<WINDOW_TEXT>("PROMPT_TEXT() - *window", short(1), short(1), short(40),
                                  short(7), "", def_colors);
  label = make_part<LABEL_TEXT>("PROMPT_TEXT() - *label", "", gray_colors);
  yes_index = window->open(12, 5, yes_button);
  no_index = window->open(28, 5, no_button);
  window->open(10, 2, label);
}
