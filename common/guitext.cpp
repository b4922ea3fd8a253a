#include "common/guitext.h"

#include <cstring>

#include "common/guitxasm.h"
#include "common/mouse.h"
#include "platform/pc.h"

// Cells are addressed as on the PC (80 a row, no clipping); only the memory
// behind textvga_ptr bounds what is written.
static long cell_index(int c, int r) { return long(r - 1) * 80 + (c - 1); }

static void put_cell_at(long i, uint8_t ch, uint8_t attr) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
  textvga_ptr[2 * i + 1] = attr;
}

static void put_char_at(long i, uint8_t ch) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
}

void put_textcell(int c, int r, uint8_t ch, uint8_t attr) { put_cell_at(cell_index(c, r), ch, attr); }

uint8_t get_textattr(int c, int r) {
  long i = cell_index(c, r);
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return 0;
  return textvga_ptr[2 * i + 1];
}

// ---- WINDOW_TEXT ----------------------------------------------------------------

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

void WINDOW_TEXT::swap_back() {
  if (!back_buffer) {
    get_back();
    return;
  }
  uint8_t* old_buffer = back_buffer;
  back_buffer = nullptr;
  get_back();
  uint8_t* new_buffer = back_buffer;
  back_buffer = old_buffer;
  put_back();
  back_buffer = new_buffer;
  free_ptr(old_buffer);
}

// ---- BUTTON_TEXT -------------------------------------------------------------------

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
  face_attr = uint8_t(back * 16);
  border_attr = uint8_t(back * 16 + (border_fg & 15));
  text_attr = uint8_t(back * 16 + (text_fg & 15));
  pressed = 0;
}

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
  uint8_t shadow = get_textattr(left, y + height) & 0xF0;
  draw_border_at(left);
  if (border && height < 3) border = 0;

  int b = border ? 1 : 0;
  for (int r = y + b; r <= y + height - b - 1; ++r)
    for (int c = left + b; c <= left + width - b - 1; ++c) put_textcell(c, r, ' ', face_attr);

  const char* caption = toggled && text1 ? text1 : text;
  if (caption) {
    uint8_t t = has_focus ? uint8_t((text_attr & 0xF0) | 15) : text_attr;
    long length = long(strlen(caption));
    long i = cell_index(left, y + height / 2) + uint16_t(width - length) / 2;
    for (long k = 0; k < length; ++k) put_cell_at(i + k, uint8_t(caption[k]), t);
  }

  if (!pressed) {
    put_textcell(left + width, y, 0xDC, shadow);
    for (int r = y + 1; r <= y + height - 1; ++r) put_textcell(left + width, r, 0xDB, shadow);
    for (int c = left + 1; c <= left + width; ++c) put_textcell(c, y + height, 0xDF, shadow);
  } else {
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

// ---- LABEL_TEXT ----------------------------------------------------------------------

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
      c = x;
      ++r;
      continue;
    }
    put_textcell(c, r, uint8_t(*p), a);
    ++c;
  }
  mouse.show();
}

// ---- TEXT_FIELD_TEXT -----------------------------------------------------------------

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
  draw_text();
}

void TEXT_FIELD_TEXT::draw_title() {
  if (!title || !visible) return;
  mouse.hide();
  int length = int(strlen(title));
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
  for (int i = 0; i < width; ++i) put_textcell(x + i, y, i < length ? uint8_t(text[i]) : ' ', a);
  pc::gotoxy(x + cursor, y);
  mouse.show();
}

void TEXT_FIELD_TEXT::got_focus() {
  pc::set_cursor_visible(true);
  pc::textcolor(fore_color);
  pc::textbackground(back_color);
  pc::gotoxy(x + cursor, y);
}

void TEXT_FIELD_TEXT::lost_focus() { pc::set_cursor_visible(false); }

int16_t TEXT_FIELD_TEXT::input() { return 0; }

// ---- End of widgets part 1 (window, button, label, text field) ----
