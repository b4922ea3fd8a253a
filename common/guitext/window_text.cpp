/*
 * Draws a framed window into text cells and keeps a copy of the screen rectangle it covers. The
 * longer constructors set default colours first and then pass the caller's values to init().
 * get_back() has to run before draw_window(), or the copy would hold the window itself. Saving and
 * restoring both use the current x, y, width and height, so a copy goes back where those fields
 * point at that moment.
 */
#include "common/guitext/window_text.h"

#include <cstring>

#include "common/genutil.h"
#include "common/guitext/cells.h"
#include "common/guitxasm.h"
#include "common/mouse.h"

WINDOW_TEXT::WINDOW_TEXT() {
  back_color = 1;
  frame_color = 15;
  text_color = 14;
}

WINDOW_TEXT::WINDOW_TEXT(short x, short y, short width, short height, const char* title,
                         boolean movable, boolean save_back, short back_color, short text_color,
                         short frame_color, short title_color)
    : WINDOW_TEXT() {
  init(x, y, width, height, title, movable, save_back, back_color, text_color, frame_color,
       title_color);
}

WINDOW_TEXT::WINDOW_TEXT(short x, short y, short width, short height, const char* title,
                         COLOR_TYPE colors)
    : WINDOW_TEXT() {
  init(x, y, width, height, title, colors);
}

WINDOW_TEXT::~WINDOW_TEXT() {}

void WINDOW_TEXT::init(short nx, short ny, short w, short h, const char* t, boolean is_movable,
                       boolean keeps_back, short back, short text_fg, short frame,
                       short title_fg) {
  x = nx;
  y = ny;
  width = w;
  height = h;
  change_title(t);
  movable = is_movable;
  save_back = keeps_back;
  back_color = uint8_t(back);
  text_color = uint8_t(text_fg);
  frame_color = uint8_t(frame);
  title_color = uint8_t(title_fg);
}

void WINDOW_TEXT::init(short nx, short ny, short w, short h, const char* t, COLOR_TYPE colors) {
  // Each scheme byte holds 4-bit colours: b[1] = 0x1E gives background 1 and text 14. The two 1s
  // make the window movable and have it save its back.
  init(nx, ny, w, h, t, 1, 1, short(colors.b[1] >> 4), short(colors.b[1] & 15),
       short(colors.b[0] & 15), short(colors.b[2] & 15));
}

void WINDOW_TEXT::draw_window() {
  mouse.hide();
  uint8_t a = uint8_t(frame_color + 16 * back_color);
  int right = x + width - 1, bottom = y + height - 1;
  put_textcell(x, y, 0xC9, a);
  for (int c = x + 1; c < right; ++c) put_textcell(c, y, 0xCD, a);
  put_textcell(right, y, 0xBB, a);
  for (int r = y + 1; r < bottom; ++r) {
    put_textcell(x, r, 0xBA, a);
    for (int c = x + 1; c < right; ++c) put_textcell(c, r, ' ', a);
    put_textcell(right, r, 0xBA, a);
  }
  int last_row = height >= 2 ? bottom : y + 1;
  put_textcell(x, last_row, 0xC8, a);
  for (int c = x + 1; c < right; ++c) put_textcell(c, last_row, 0xCD, a);
  put_textcell(right, last_row, 0xBC, a);

  // Width 20 and a 5-letter title give 15 / 2 = 7: the text starts 7 cells past cell_index(x, y),
  // with blanks at 6 and 12.
  if (title) {
    long length = long(strlen(title));
    // The centring divides the 16-bit unsigned difference, as the PC did.
    long t = cell_index(x, y) - 1 + uint16_t(width - length) / 2;
    if (t < 0) t = 0;
    uint8_t title_attr = uint8_t(title_color + 16 * back_color);
    put_char_at(t, ' ');
    for (long i = 0; i < length; ++i) put_cell_at(t + 1 + i, uint8_t(title[i]), title_attr);
    put_char_at(t + 1 + length, ' ');
  }
  mouse.show();
}

// Adjusts the caller's new_x and new_y in place: with 80 columns and w = 20, a new_x of 70 becomes
// 61. Returns 0 when the result matches the present place and size.
int16_t WINDOW_TEXT::fits(short& new_x, short& new_y, const short w, const short h) {
  int16_t screen_width = get_screenwidth(), screen_height = get_screenheight();
  if (new_x < 1)
    new_x = 1;
  else if (new_x + w > screen_width + 1)
    new_x = short(screen_width + 1 - w);
  if (new_y < 1)
    new_y = 1;
  else if (new_y + h > screen_height + 1)
    new_y = short(screen_height + 1 - h);
  if (new_x == x && new_y == y && w == width && h == height) return 0;
  return 1;
}

void WINDOW_TEXT::get_back() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  mouse.hide();
  // Two bytes a cell plus one, so 20 by 5 takes 201.
  back_buffer = static_cast<uint8_t*>(create_ptr(int(width) * height * 2 + 1, nullptr));
  get_asmtext(x, y, width, height, back_buffer);
  mouse.show();
}

void WINDOW_TEXT::put_back() {
  if (!back_buffer) return;
  mouse.hide();
  put_asmtext(x, y, width, height, back_buffer);
  mouse.show();
}

// Two calls move a window: the first puts the old background back and keeps the window's image,
// and after x and y change the second saves the new background and draws the image. Width and
// height must stay the same in between.
void WINDOW_TEXT::swap_back() {
  if (!back_buffer) {
    get_back();
    return;
  }
  uint8_t* old_buffer = back_buffer;
  // Cleared so that get_back() does not free the copy that put_back() still needs.
  back_buffer = nullptr;
  get_back();
  uint8_t* new_buffer = back_buffer;
  back_buffer = old_buffer;
  put_back();
  back_buffer = new_buffer;
  free_ptr(old_buffer);
}
