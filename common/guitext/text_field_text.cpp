/*
 * Draws a one-line field with its title to the left, and keeps the hardware cursor at the editing
 * position. draw paints title and text in turn, and either can be repainted alone. got_focus shows
 * the cursor and lost_focus hides it, while draw_text only moves it.
 */
#include "common/guitext/text_field_text.h"

#include <cstring>

#include "common/guitext/cells.h"
#include "common/mouse.h"
#include "platform/pc.h"

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT() {
  title_fore_color = 14;
  title_back_color = 3;
  fore_color = 7;
  back_color = 0;
}

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT(short x, short y, short width, const char* title,
                                 short title_fore_color, short title_back_color,
                                 short fore_color, short back_color)
    : TEXT_FIELD_TEXT() {
  init(x, y, width, title, title_fore_color, title_back_color, fore_color, back_color);
}

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT(short width, const char* title, COLOR_TYPE colors)
    : TEXT_FIELD_TEXT() {
  init(width, title, colors);
}

TEXT_FIELD_TEXT::~TEXT_FIELD_TEXT() {}

void TEXT_FIELD_TEXT::init(short nx, short ny, short w, const char* t, short title_fore,
                           short title_back, short fore, short back) {
  x = nx;
  y = ny;
  change_title(t);
  change_width(w);
  title_fore_color = uint8_t(title_fore);
  title_back_color = uint8_t(title_back);
  fore_color = uint8_t(fore);
  back_color = uint8_t(back);
}

// The third colour pair is the title's and the fourth the text's, low four bits foreground, high
// four background: 0x1F gives 15 on 1.
void TEXT_FIELD_TEXT::init(short w, const char* t, COLOR_TYPE colors) {
  change_title(t);
  change_width(w);
  title_fore_color = colors.b[2] & 15;
  title_back_color = colors.b[2] >> 4;
  fore_color = colors.b[3] & 15;
  back_color = colors.b[3] >> 4;
}

void TEXT_FIELD_TEXT::draw() {
  if (!text || !visible) return;
  draw_title();
  // Text comes second so that the field wins where a title held at column 1 reaches into it.
  draw_text();
}

void TEXT_FIELD_TEXT::draw_title() {
  if (!title || !visible) return;
  mouse.hide();
  int length = int(strlen(title));
  // Leaves a gap column and the field's leading blank: x = 28 and 12 characters give 28 - 12 - 2 =
  // 14.
  int start = x - length - 2;
  if (start < 1) start = 1;
  uint8_t a = uint8_t(title_fore_color + 16 * title_back_color);
  for (int i = 0; i < length; ++i) put_textcell(start + i, y, uint8_t(title[i]), a);
  mouse.show();
}

void TEXT_FIELD_TEXT::draw_text() {
  if (!text || !visible) return;
  mouse.hide();
  uint8_t a = uint8_t(fore_color + 16 * back_color);
  put_textcell(x - 1, y, ' ', a);
  int length = int(strlen(text));
  // Padding to the full width erases the tail of a longer earlier text; characters beyond width
  // are not shown.
  for (int i = 0; i < width; ++i) put_textcell(x + i, y, i < length ? uint8_t(text[i]) : ' ', a);
  pc::gotoxy(x + cursor, y);
  mouse.show();
}

void TEXT_FIELD_TEXT::got_focus() {
  pc::set_cursor_visible(true);
  // Sets the console's own colours to match; the cells drawn here carry their attribute
  // themselves.
  pc::textcolor(fore_color);
  pc::textbackground(back_color);
  pc::gotoxy(x + cursor, y);
}

void TEXT_FIELD_TEXT::lost_focus() { pc::set_cursor_visible(false); }

int16_t TEXT_FIELD_TEXT::input() { return 0; }
