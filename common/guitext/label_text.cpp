/*
 * Writes a text from x, y in one attribute, starting a new row at each line feed. Nothing wraps or
 * is cut to a width, so the caller must size the surroundings.
 */
#include "common/guitext/label_text.h"

#include "common/guitext/cells.h"
#include "common/mouse.h"

LABEL_TEXT::LABEL_TEXT() {
  fore_color = 15;
  back_color = 1;
}

LABEL_TEXT::LABEL_TEXT(short x, short y, const char* text, short fore_color, short back_color)
    : LABEL_TEXT() {
  init(x, y, text, fore_color, back_color);
}

LABEL_TEXT::LABEL_TEXT(const char* text, COLOR_TYPE colors) : LABEL_TEXT() { init(text, colors); }

void LABEL_TEXT::init(short nx, short ny, const char* t, short fore, short back) {
  x = nx;
  y = ny;
  fore_color = uint8_t(fore);
  back_color = uint8_t(back);
  change_text(t);
}

// Takes only the third colour pair and leaves the position alone.
void LABEL_TEXT::init(const char* t, COLOR_TYPE colors) {
  change_text(t);
  fore_color = colors.b[2] & 15;
  back_color = colors.b[2] >> 4;
}

void LABEL_TEXT::draw() {
  if (!text) return;
  mouse.hide();
  uint8_t a = uint8_t(fore_color + 16 * back_color);
  int c = x, r = y;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      // "ab\ncd" at column 12, row 4 puts "cd" at column 12, row 5.
      c = x;
      ++r;
      continue;
    }
    put_textcell(c, r, uint8_t(*p), a);
    ++c;
  }
  mouse.show();
}
