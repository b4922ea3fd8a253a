#include "common/guitext/scroll_text.h"

#include "common/gui_gen/clamp16.h"
#include "common/guitext/cells.h"
#include "common/mouse.h"

SCROLL_TEXT::SCROLL_TEXT() {
  fore_color = 0;
  back_color = 3;
}

SCROLL_TEXT::SCROLL_TEXT(short nx, short ny, short h, short min, short max)
    : SCROLL_TYPE(nx, ny, h, min, max) {
  fore_color = 0;
  back_color = 3;
}

uint8_t SCROLL_TEXT::attr() const { return uint8_t(fore_color + 16 * back_color); }
uint8_t SCROLL_TEXT::bright() const { return uint8_t(15 + 16 * back_color); }

int16_t SCROLL_TEXT::thumb_row() { return absmin == absmax ? int16_t(y + 1) : find_y(value); }

// A bar of one row shows only its up arrow; one of two rows has no track.
void SCROLL_TEXT::draw() {
  if (!visible || height < 1) return;
  mouse.hide();
  uint8_t a = attr();
  put_textcell(x, y, 0x18, a);
  if (height >= 2) {
    for (int r = y + 1; r <= y + height - 2; ++r) put_textcell(x, r, 0xB1, a);
    put_textcell(x, y + height - 1, 0x19, a);
  }
  update_button();
  mouse.show();
}

void SCROLL_TEXT::update_button() {
  if (!visible) return;
  // The thumb's row is kept even when the range is empty, so the hover
  // test looks at the row where the thumb is drawn.
  button_y = thumb_row();
  if (height <= 2) return;
  mouse.hide();
  put_textcell(x, button_y, 0xFE, button_highlighted ? bright() : attr());
  mouse.show();
}

void SCROLL_TEXT::clear_button() {
  if (!visible || height <= 2) return;
  mouse.hide();
  put_textcell(x, thumb_row(), 0xB1, attr());
  mouse.show();
}

void SCROLL_TEXT::update_uarrow() {
  if (height < 1) return;
  mouse.hide();
  put_textcell(x, y, 0x18, uarrow_highlighted ? bright() : attr());
  mouse.show();
}

void SCROLL_TEXT::update_darrow() {
  if (height < 2) return;
  mouse.hide();
  put_textcell(x, y + height - 1, 0x19, darrow_highlighted ? bright() : attr());
  mouse.show();
}

int16_t SCROLL_TEXT::find_y(const int v) {
  if (height <= 3 || v < absmin || absmax == absmin) return int16_t(y + 1);
  if (v > absmax) return int16_t(y + height - 2);
  return clamp16(y + 1 + double(v - absmin) * (height - 3) / (int(absmax) - absmin));
}

int16_t SCROLL_TEXT::find_value(const int r) {
  if (r >= y + height) return absmax;
  if (r <= y || absmax < absmin || height <= 2) return absmin;
  // One track row: it stands for the start, the down arrow for the end.
  if (height == 3) return r == y + 1 ? absmin : absmax;
  int range = int(absmax) - absmin;
  int half_row = range / height / 2;  // a row maps to the value nearest its middle
  return clamp16(absmin + double(r - y - 1) * range / (height - 3) + half_row);
}
