/*
 * Draws the visible part of a list as rows of cells, with a scroll bar over the last column. The
 * constructors set colours and any given geometry before make_bar, which reads them. draw realigns
 * the bar each time, so a later init or move needs no call of its own.
 */
#include "common/guitext/list_text.h"

#include "common/gui_gen/parts.h"
#include "common/guitext/cells.h"
#include "common/guitext/scroll_text.h"
#include "common/mouse.h"

void LIST_TEXT::default_colors() {
  fore_color = 7;
  back_color = 0;
  focus_fore_color = 0;
  focus_back_color = 7;
  select_fore_color = 14;
  select_back_color = 0;
}

void LIST_TEXT::make_bar() {
  // The bar starts with an empty range, 0 to 0.
  bar = make_part<SCROLL_TEXT>("LIST_TEXT() - *bar", short(x + width - 1), short(y), short(height),
                               short(0), short(0));
}

LIST_TEXT::LIST_TEXT() {
  default_colors();
  make_bar();
}

LIST_TEXT::LIST_TEXT(short nx, short ny, short w, short h, short r) {
  default_colors();
  init(nx, ny, w, h, r);
  make_bar();
}

LIST_TEXT::LIST_TEXT(short w, short h, COLOR_TYPE colors) {
  default_colors();
  init(w, h, colors);
  make_bar();
}

LIST_TEXT::~LIST_TEXT() {}

void LIST_TEXT::init(short nx, short ny, short w, short h, short r) {
  x = nx;
  y = ny;
  width = w;
  height = h;
  rows = r;
}

void LIST_TEXT::init(short w, short h, COLOR_TYPE colors) {
  x = 1;
  y = 1;
  width = w;
  height = h;
  rows = h;
  fore_color = colors.b[1] & 15;
  back_color = colors.b[1] >> 4;
  select_fore_color = colors.b[3] & 15;
  select_back_color = colors.b[3] >> 4;
  focus_fore_color = colors.b[4] & 15;
  focus_back_color = colors.b[4] >> 4;
}

void LIST_TEXT::draw() {
  if (bar) {
    bar->move(short(x + width - 1), y);
    bar->height = height;
  }
  mouse.hide();
  uint8_t normal = uint8_t(fore_color + 16 * back_color);
  uint8_t chosen = has_focus ? uint8_t(focus_fore_color + 16 * focus_back_color)
                             : uint8_t(select_fore_color + 16 * select_back_color);
  const char* entry = get_head();
  int i = 0;
  // Walks from the head, as entries are reached only through next; i stays the index in the whole
  // list, so it can be compared with selected.
  for (; i < top && entry; ++i) entry = next();
  // With rows 5 and top 3, entries 3 to 7 are shown; a negative top counts as 0.
  int end = top < 0 ? rows : rows + top;
  int row = y;
  for (; entry && i < end; ++i, ++row, entry = next()) {
    uint8_t a = i == selected ? chosen : normal;
    const char* p = entry;
    for (int c = 0; c < width; ++c) {
      uint8_t ch = ' ';
      // Width 12 leaves 10 characters of text between the two blanks.
      if (c > 0 && c < width - 1 && *p) ch = uint8_t(*p++);
      put_textcell(x + c, row, ch, a);
    }
  }
  // Blanks the rows after the last entry, so that older entries do not remain there.
  for (; i < end; ++i, ++row)
    for (int c = 0; c < width; ++c) put_textcell(x + c, row, ' ', normal);
  mouse.show();
  // Comes last because the rows have just overwritten the bar's column.
  if (bar) bar->draw();
}
