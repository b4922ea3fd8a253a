/*
 * Paints a push button straight into text cells. The constructors with arguments run the default
 * one, then an init, which fills the look that draw reads. draw derives the left column from the
 * pressed state and hands it to draw_border_at; draw_border does the same, so the border can be
 * repainted alone. got_focus turns the text cursor off and redraws.
 */
#include "common/guitext/button_text.h"

#include <cstring>

#include "common/guitext/cells.h"
#include "common/mouse.h"
#include "platform/pc.h"

BUTTON_TEXT::BUTTON_TEXT() {
  text_attr = 0x04;
  border_attr = 0x00;
  face_attr = 0x03;
}

BUTTON_TEXT::BUTTON_TEXT(short x, short y, short width, short height, boolean border,
                         const char* text, GUI_CALLBACK callback, short border_fg, short text_fg,
                         short back)
    : BUTTON_TEXT() {
  init(x, y, width, height, border, text, callback, border_fg, text_fg, back);
}

BUTTON_TEXT::BUTTON_TEXT(short width, short height, const char* text, const char* text1,
                         GUI_CALLBACK callback, COLOR_TYPE colors)
    : BUTTON_TEXT() {
  init(width, height, text, text1, callback, colors);
}

BUTTON_TEXT::~BUTTON_TEXT() { destroy(); }

void BUTTON_TEXT::init(short nx, short ny, short w, short h, boolean has_border, const char* t,
                       GUI_CALLBACK cb, short border_fg, short text_fg, short back) {
  x = nx;
  y = ny;
  width = w;
  height = h;
  border = has_border;
  change_text(t);
  callback = cb;
  // The background fills the high four bits and the foreground the low four: back 2 with border_fg
  // 15 gives 2 * 16 + 15 = 0x2F. The mask keeps a larger foreground out of the background bits.
  face_attr = uint8_t(back * 16);
  border_attr = uint8_t(back * 16 + (border_fg & 15));
  text_attr = uint8_t(back * 16 + (text_fg & 15));
  pressed = 0;
}

// Leaves x and y alone, so the button has to be placed separately.
void BUTTON_TEXT::init(short w, short h, const char* t, const char* t1, GUI_CALLBACK cb,
                       COLOR_TYPE colors) {
  width = w;
  height = h;
  border = 1;
  callback = cb;
  // A second init replaces the captions it is given instead of losing the
  // earlier copies.
  if (t) change_text(t);
  if (t1) change_text1(t1);
  border_attr = colors.b[0];
  face_attr = colors.b[1];
  text_attr = colors.b[2];
}

void BUTTON_TEXT::draw() {
  if (!visible) return;
  mouse.hide();
  // Pressed, the button sits one column to the right.
  int16_t left = int16_t(x + (pressed ? 1 : 0));
  // Black on the background found just below the lower left corner, so the shadow blends with what
  // lies behind the button.
  uint8_t shadow = get_textattr(left, y + height) & 0xF0;
  draw_border_at(left);
  // Without the reset, the fill below would leave an unpainted ring where draw_border_at drew
  // nothing.
  if (border && height < 3) border = 0;

  int b = border ? 1 : 0;
  for (int r = y + b; r <= y + height - b - 1; ++r)
    for (int c = left + b; c <= left + width - b - 1; ++c) put_textcell(c, r, ' ', face_attr);

  const char* caption = toggled && text1 ? text1 : text;
  if (caption) {
    uint8_t t = has_focus ? uint8_t((text_attr & 0xF0) | 15) : text_attr;
    long length = long(strlen(caption));
    // Width 8 and "Ok" leave (8 - 2) / 2 = 3 cells before the caption; an odd spare cell falls
    // after it.
    long i = cell_index(left, y + height / 2) + uint16_t(width - length) / 2;
    for (long k = 0; k < length; ++k) put_cell_at(i + k, uint8_t(caption[k]), t);
  }

  if (!pressed) {
    put_textcell(left + width, y, 0xDC, shadow);
    for (int r = y + 1; r <= y + height - 1; ++r) put_textcell(left + width, r, 0xDB, shadow);
    for (int c = left + 1; c <= left + width; ++c) put_textcell(c, y + height, 0xDF, shadow);
  } else {
    // Wipes what the released button left: column x, and the bottom shadow from x + 1 to x +
    // width. The right-hand shadow is already covered by the shifted face.
    for (int r = y; r <= y + height - 1; ++r) put_textcell(left - 1, r, ' ', shadow);
    for (int c = left; c <= left + width - 1; ++c) put_textcell(c, y + height, ' ', shadow);
  }
  mouse.show();
}

void BUTTON_TEXT::draw_border() { draw_border_at(int16_t(x + (pressed ? 1 : 0))); }

void BUTTON_TEXT::draw_border_at(int16_t left) {
  if (!visible || !border || height < 3) return;
  mouse.hide();
  uint8_t b = highlighted ? uint8_t((border_attr & 0xF0) | 15) : border_attr;
  int right = left + width - 1, bottom = y + height - 1;
  put_textcell(left, y, 0xDA, b);
  for (int c = left + 1; c < right; ++c) put_textcell(c, y, 0xC4, b);
  put_textcell(right, y, 0xBF, b);
  for (int r = y + 1; r < bottom; ++r) {
    put_textcell(left, r, 0xB3, b);
    put_textcell(right, r, 0xB3, b);
  }
  put_textcell(left, bottom, 0xC0, b);
  for (int c = left + 1; c < right; ++c) put_textcell(c, bottom, 0xC4, b);
  put_textcell(right, bottom, 0xD9, b);
  mouse.show();
}

void BUTTON_TEXT::got_focus() {
  pc::set_cursor_visible(false);
  draw();
}
