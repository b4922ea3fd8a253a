// The widgets drawn as text cells through textvga_ptr, with the pointer
// hidden while they write; the dialogs' parts and the standard dialogs, sized
// and placed from their message.
#include "common/guitext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/guitxasm.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

// Cells are addressed as on the PC (80 a row, no clipping); only the memory
// behind textvga_ptr bounds what is written.
static long cell_index(int c, int r) { return long(r - 1) * 80 + (c - 1); }

// A cell takes two bytes, the character and then its attribute, so the limit on i is half the
// buffer's byte count. Column 81 of row 1 gives index 80, which is column 1 of row 2: a column
// past the right edge wraps to the next row instead of being dropped.
static void put_cell_at(long i, uint8_t ch, uint8_t attr) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
  textvga_ptr[2 * i + 1] = attr;
}

// Writes the character and leaves the attribute byte alone. draw_window() uses it for the blanks
// on both sides of a title, which so keep the frame's colours.
static void put_char_at(long i, uint8_t ch) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
}

void put_textcell(int c, int r, uint8_t ch, uint8_t attr) { put_cell_at(cell_index(c, r), ch, attr); }

// Returns 0 for a cell outside the buffer, so a caller cannot tell that case from a cell whose
// attribute really is 0.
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

// Stores the settings without drawing. It overwrites position and size as well, so a caller that
// places the window itself has to do so after init().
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

// Unpacks attribute bytes: the low four bits are the foreground, the high four the background.
// With b[1] = 0x1E the window gets back_color 1 and text_color 14. The frame and the title take
// just their foregrounds, from b[0] and b[2], as both are drawn on back_color. The two 1s make the
// window movable and let it save its background.
void WINDOW_TEXT::init(short nx, short ny, short w, short h, const char* t, COLOR_TYPE colors) {
  init(nx, ny, w, h, t, 1, 1, short(colors.b[1] >> 4), short(colors.b[1] & 15),
       short(colors.b[0] & 15), short(colors.b[2] & 15));
}

void WINDOW_TEXT::draw_window() {
  mouse.hide();
  // The background goes in the high four bits: frame 15 on background 1 gives 31, or 0x1F.
  uint8_t a = uint8_t(frame_color + 16 * back_color);
  // Both edges are inclusive: x = 1 with width 40 ends in column 40.
  int right = x + width - 1, bottom = y + height - 1;
  put_textcell(x, y, 0xC9, a);
  for (int c = x + 1; c < right; ++c) put_textcell(c, y, 0xCD, a);
  put_textcell(right, y, 0xBB, a);
  for (int r = y + 1; r < bottom; ++r) {
    put_textcell(x, r, 0xBA, a);
    for (int c = x + 1; c < right; ++c) put_textcell(c, r, ' ', a);
    put_textcell(right, r, 0xBA, a);
  }
  // With a height below 2, bottom would be the top edge's row or one above it, and the lower edge
  // would overwrite it or miss the window. The lower edge then goes to row y + 1.
  int last_row = height >= 2 ? bottom : y + 1;
  put_textcell(x, last_row, 0xC8, a);
  for (int c = x + 1; c < right; ++c) put_textcell(c, last_row, 0xCD, a);
  put_textcell(right, last_row, 0xBC, a);

  if (title) {
    // t is the cell of the blank before the title. For a window at 1,1 of width 40 and a title of
    // 5 characters, t = 0 - 1 + 35 / 2 = 16: the blank is in column 17, the title in columns 18 to
    // 22 and the closing blank in column 23.
    long length = long(strlen(title));
    // The centring divides the 16-bit unsigned difference, as the PC did.
    long t = cell_index(x, y) - 1 + uint16_t(width - length) / 2;
    // In the top left corner a title as long as the window is wide gives t = -1. Starting at cell
    // 0 keeps the leading blank inside the buffer.
    if (t < 0) t = 0;
    uint8_t title_attr = uint8_t(title_color + 16 * back_color);
    put_char_at(t, ' ');
    for (long i = 0; i < length; ++i) put_cell_at(t + 1 + i, uint8_t(title[i]), title_attr);
    put_char_at(t + 1 + length, ' ');
  }
  mouse.show();
}

// Corrects new_x and new_y in place so that a w by h window lies on the screen, then tells whether
// this differs from the present position and size. On an 80-column screen, w = 40 and new_x = 50
// would end in column 89, so new_x becomes 41.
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
  // Compared after the correction: a window already at an edge and pushed further outwards ends up
  // where it was, and the result is 0.
  if (new_x == x && new_y == y && w == width && h == height) return 0;
  return 1;
}

// Saves the screen cells under the window's rectangle, replacing an earlier copy. It has to run
// before the window is drawn, or the copy would hold the window itself. The pointer is hidden
// first so that it does not end up in the copy.
void WINDOW_TEXT::get_back() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  mouse.hide();
  // Two bytes for each cell plus one spare byte. The product is computed as int, since width *
  // height * 2 need not fit in 16 bits.
  back_buffer = static_cast<uint8_t*>(create_ptr(int(width) * height * 2 + 1, nullptr));
  get_asmtext(x, y, width, height, back_buffer);
  mouse.show();
}

// Writes the saved cells back using the present x, y, width and height. The buffer does not record
// its own shape, so the size must be the one get_back() saw, and a move has to restore the old
// place before it changes x and y. The buffer is kept; without one the call does nothing.
void WINDOW_TEXT::put_back() {
  if (!back_buffer) return;
  mouse.hide();
  put_asmtext(x, y, width, height, back_buffer);
  mouse.show();
}

// Exchanges the screen under the window with the saved copy: what was visible becomes the new
// copy, and the old copy appears on the screen. A second call therefore undoes the first. With no
// copy yet, it just takes one and leaves the screen as it is.
void WINDOW_TEXT::swap_back() {
  if (!back_buffer) {
    get_back();
    return;
  }
  uint8_t* old_buffer = back_buffer;
  // get_back() frees whatever back_buffer points to. Clearing the pointer first keeps the old copy
  // alive until put_back() has shown it; old_buffer is then its one remaining owner here and is
  // freed at the end.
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
  // The face has foreground 0 because it is filled with spaces, where just the background shows.
  // The & 15 on the other two keeps a large foreground number from spilling into the background
  // bits.
  face_attr = uint8_t(back * 16);
  border_attr = uint8_t(back * 16 + (border_fg & 15));
  text_attr = uint8_t(back * 16 + (text_fg & 15));
  pressed = 0;
}

// Leaves x, y and pressed untouched, so the button must be placed separately. The border flag is
// set whatever the height; draw() clears it for a button of fewer than three rows.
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
  // The shadow takes its background from the cell below the button's left column, with foreground
  // 0, so it blends with whatever the button stands on. That cell is outside the face, and the
  // shadow row written there keeps the same background, so redrawing gives the same result.
  uint8_t shadow = get_textattr(left, y + height) & 0xF0;
  draw_border_at(left);
  // A border needs a row above and one below the caption. Clearing the flag lets the face fill
  // below cover the full rectangle; with b = 1 a button of height 1 would get no face at all. The
  // flag stays cleared until an init() sets it again.
  if (border && height < 3) border = 0;

  int b = border ? 1 : 0;
  for (int r = y + b; r <= y + height - b - 1; ++r)
    for (int c = left + b; c <= left + width - b - 1; ++c) put_textcell(c, r, ' ', face_attr);

  // The second caption is shown while the button is toggled, and the first one stands in when
  // there is no second.
  const char* caption = toggled && text1 ? text1 : text;
  if (caption) {
    // Focus turns the caption's foreground to 15 and keeps its background.
    uint8_t t = has_focus ? uint8_t((text_attr & 0xF0) | 15) : text_attr;
    long length = long(strlen(caption));
    // The caption goes on the middle row, the lower one for an even height. "Ok" in a button of
    // width 8 starts (8 - 2) / 2 = 3 columns in from the left edge.
    long i = cell_index(left, y + height / 2) + uint16_t(width - length) / 2;
    for (long k = 0; k < length; ++k) put_cell_at(i + k, uint8_t(caption[k]), t);
  }

  // Both branches have to clean up after each other. With x = 10 and width 8, the raised button
  // covers columns 10 to 17, with its shadow in column 18 and below columns 11 to 18. Pressed, it
  // covers 11 to 18, which hides the side shadow, and the blanks clear column 10 and the row below
  // from 11 to 18.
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

// Takes the left column as an argument so that draw() and draw_border() agree on the shift of a
// pressed button. It rewrites the outline alone, so a change of highlight needs no redraw of the
// face or the caption.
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

// A button has no text position to show, so the text cursor is switched off. draw() reads
// has_focus, so the flag must already be set for the caption to appear in its focused colour.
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

// Takes plain colour numbers, whereas the other init() splits them out of one attribute byte and
// leaves x and y alone.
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
  // A newline returns to the label's own column, not to column 1, and moves one row down. Nothing
  // wraps or clips a long line here, so the window has to be sized to the text beforehand, as
  // place_across() and place_down() do.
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

// A field without text draws nothing, not even its title.
void TEXT_FIELD_TEXT::draw() {
  if (!text || !visible) return;
  draw_title();
  draw_text();
}

void TEXT_FIELD_TEXT::draw_title() {
  if (!title || !visible) return;
  mouse.hide();
  int length = int(strlen(title));
  // The title ends two columns before the text: column x - 1 belongs to the blank that draw_text()
  // writes, and the one before it is left untouched. With x = 20 and a title of 5 characters, the
  // title takes columns 13 to 17. A title too long for the space starts in column 1.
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
  // Writes exactly width cells: a longer text is cut off, and a shorter one is padded with spaces
  // so that characters deleted from the end disappear from the screen.
  for (int i = 0; i < width; ++i) put_textcell(x + i, y, i < length ? uint8_t(text[i]) : ' ', a);
  // Places the text cursor after drawing, so it follows an edit that changed cursor along with the
  // text.
  pc::gotoxy(x + cursor, y);
  mouse.show();
}

void TEXT_FIELD_TEXT::got_focus() {
  // The cursor stays visible while the field has the focus; lost_focus() hides it again.
  pc::set_cursor_visible(true);
  pc::textcolor(fore_color);
  pc::textbackground(back_color);
  pc::gotoxy(x + cursor, y);
}

void TEXT_FIELD_TEXT::lost_focus() { pc::set_cursor_visible(false); }

int16_t TEXT_FIELD_TEXT::input() { return 0; }

// ---- Composite widgets' parts ---------------------------------------------------

// A part of a composite widget; an exhausted heap is fatal.
template <class T, class... Args>
static T* make_part(const char* what, Args&&... args) {
  T* part = new_part<T>(std::forward<Args>(args)...);
  if (!part) bug("Could not allocate memory for pointer!", "%s (%d)", what, int(sizeof(T)));
  return part;
}

// A floating-point row or value, truncated as the conversion to int did,
// kept inside 16 bits.
static int16_t truncate16(double v) {
  // The limits are tested before the conversion because converting a double that does not fit the
  // integer type is undefined. 40000.0 gives 32767, and -3.7 gives -3.
  if (v < INT16_MIN) return INT16_MIN;
  if (v > INT16_MAX) return INT16_MAX;
  return int16_t(v);
}

// ---- SCROLL_TEXT ------------------------------------------------------------------

SCROLL_TEXT::SCROLL_TEXT() {
  fore_color = 0;
  back_color = 3;
}

// Sets the colours again instead of delegating to the default constructor, because a delegating
// constructor could not also pass the geometry to SCROLL_TYPE.
SCROLL_TEXT::SCROLL_TEXT(short nx, short ny, short h, short min, short max)
    : SCROLL_TYPE(nx, ny, h, min, max) {
  fore_color = 0;
  back_color = 3;
}

uint8_t SCROLL_TEXT::attr() const { return uint8_t(fore_color + 16 * back_color); }
uint8_t SCROLL_TEXT::bright() const { return uint8_t(15 + 16 * back_color); }

// With an empty range there is no proportion to compute, so the thumb rests on the first track
// row.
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
  // With two rows or fewer there is no track, and drawing the thumb would overwrite an arrow.
  if (height <= 2) return;
  mouse.hide();
  put_textcell(x, button_y, 0xFE, button_highlighted ? bright() : attr());
  mouse.show();
}

// Paints track over the thumb's row, which is worked out anew from value. It must therefore run
// before value or the range changes, or it would clear the wrong row and leave the old thumb
// standing.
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

// Maps a value to a row of the track, which runs from y + 1 to y + height - 2. With y = 5, height
// 10 and a range of 0 to 100, the value 50 gives 6 + 50 * 7 / 100 = 9.5, so row 9, and 100 gives
// row 13. Values outside the range go to the nearer end of the track, and a track of one row has
// just one answer.
int16_t SCROLL_TEXT::find_y(const int v) {
  if (height <= 3 || v < absmin || absmax == absmin) return int16_t(y + 1);
  if (v > absmax) return int16_t(y + height - 2);
  return truncate16(y + 1 + double(v - absmin) * (height - 3) / (int(absmax) - absmin));
}

// The way back from a row to a value. The up arrow's row and those above it give absmin, and rows
// below the bar give absmax.
int16_t SCROLL_TEXT::find_value(const int r) {
  if (r >= y + height) return absmax;
  if (r <= y || absmax < absmin || height <= 2) return absmin;
  // One track row: it stands for the start, the down arrow for the end.
  if (height == 3) return r == y + 1 ? absmin : absmax;
  // The difference is taken as int because two 16-bit ends can lie up to 65535 apart. With y = 5,
  // height 10 and a range of 0 to 100, half_row is 5 and row 9 gives 3 * 100 / 7 + 5, truncated to
  // 47, which find_y() maps to row 9 again.
  int range = int(absmax) - absmin;
  int half_row = range / height / 2;  // a row maps to the value nearest its middle
  return truncate16(absmin + double(r - y - 1) * range / (height - 3) + half_row);
}

// ---- LIST_TEXT ----------------------------------------------------------------------

void LIST_TEXT::default_colors() {
  fore_color = 7;
  back_color = 0;
  focus_fore_color = 0;
  focus_back_color = 7;
  select_fore_color = 14;
  select_back_color = 0;
}

// Puts the bar in the list's last column, at the list's full height. The constructors that take a
// size call init() first so that the bar starts with the right geometry; later changes reach it in
// draw().
void LIST_TEXT::make_bar() {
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

// Resets the position to 1,1 and makes rows equal to the height. Three bytes of the colour set are
// used: b[1] for ordinary entries, b[3] for the selected one and b[4] for the selected one while
// the list has the focus.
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
  // init() and direct changes to the list's fields do not touch the bar, so its place and height
  // are brought up to date at each draw.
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
  // Entries can be reached just by walking from the head, so those scrolled off above are stepped
  // over. i stays the entry's index in the whole list, which is what selected is compared with.
  for (; i < top && entry; ++i) entry = next();
  // With top = 3 and rows = 5 the loop shows entries 3 to 7. A negative top counts as 0.
  int end = top < 0 ? rows : rows + top;
  int row = y;
  for (; entry && i < end; ++i, ++row, entry = next()) {
    uint8_t a = i == selected ? chosen : normal;
    const char* p = entry;
    for (int c = 0; c < width; ++c) {
      uint8_t ch = ' ';
      // The first column is left blank as a margin and the last one for the bar, so a list of
      // width 20 shows at most 18 characters of an entry. Longer entries are cut off.
      if (c > 0 && c < width - 1 && *p) ch = uint8_t(*p++);
      put_textcell(x + c, row, ch, a);
    }
  }
  // Blanks the rows below the last entry, which may still show entries from before the list became
  // shorter.
  for (; i < end; ++i, ++row)
    for (int c = 0; c < width; ++c) put_textcell(x + c, row, ' ', normal);
  mouse.show();
  // The bar comes last because the rows above have just written spaces over its column.
  if (bar) bar->draw();
}

// ---- DRAGLIST_TEXT ------------------------------------------------------------------

DRAGLIST_TEXT::DRAGLIST_TEXT() {
  TEXT_FIELD_TEXT* f = new_part<TEXT_FIELD_TEXT>();
  LIST_TEXT* l = new_part<LIST_TEXT>();
  // Both parts are tested before either is used, since the lines below go through field and list
  // without a check.
  if (!f || !l) bug("Could not allocate memory for pointer!", "::DRAGLIST_TEXT()");
  field = f;
  list = l;
  button_fore_color = 4;
  button_back_color = 14;
  field->move(10, 10);
  field->change_width(10);
  list->width = 10;
  list->height = 10;
  list->move(11, 11);
}

DRAGLIST_TEXT::DRAGLIST_TEXT(short w, short h, const char* title, boolean editable,
                             COLOR_TYPE colors)
    : DRAGLIST_TEXT() {
  init(w, h, title, editable, colors);
}

DRAGLIST_TEXT::~DRAGLIST_TEXT() {}

void DRAGLIST_TEXT::init(short w, short h, const char* title, boolean editable,
                         COLOR_TYPE colors) {
  change_title(title);
  field->change_width(w);
  // The list needs two columns more than the field because LIST_TEXT keeps its first and last
  // columns free of text. With w = 15 the list is 17 wide and shows 15 characters, as many as the
  // field.
  list->width = short(w + 2);
  list->rows = h;
  list->height = h;
  field->enabled = editable;
  field->title_fore_color = colors.b[2] & 15;
  field->title_back_color = colors.b[2] >> 4;
  field->fore_color = colors.b[3] & 15;
  field->back_color = colors.b[3] >> 4;
  list->fore_color = colors.b[1] & 15;
  list->back_color = colors.b[1] >> 4;
  button_fore_color = colors.b[4] & 15;
  button_back_color = colors.b[4] >> 4;
}

void DRAGLIST_TEXT::draw_button() {
  if (!visible || !field) return;
  mouse.hide();
  uint8_t a = has_focus ? uint8_t(15 + 16 * button_back_color)
                        : uint8_t(button_fore_color + 16 * button_back_color);
  // The arrow stands directly after the field's last cell and takes its place from the field, so
  // it follows when the field moves. It points up while the list is open and down while it is
  // closed.
  put_textcell(field->x + field->width, field->y, is_open ? 0x18 : 0x19, a);
  mouse.show();
}

// Saves the cells the list will cover, so it has to run before the list is drawn. The rectangle is
// the list's alone; the field and the arrow are not part of it.
void DRAGLIST_TEXT::capture_back() {
  if (!list) return;
  free_ptr(back_buffer);
  back_buffer = nullptr;
  back_buffer = static_cast<uint8_t*>(create_ptr(int(list->width) * list->height * 2 + 1, nullptr));
  mouse.hide();
  get_asmtext(list->x, list->y, list->width, list->height, back_buffer);
  mouse.show();
}

// Restores with the list's present position and size, which must not change between capture_back()
// and this call. The buffer is kept afterwards.
void DRAGLIST_TEXT::replace_back() {
  if (!back_buffer || !visible || !list) return;
  mouse.hide();
  put_asmtext(list->x, list->y, list->width, list->height, back_buffer);
  mouse.show();
}

// ---- The dialogs' parts -------------------------------------------------------------

MESSAGE_TEXT::MESSAGE_TEXT() {
  ok_button = make_part<BUTTON_TEXT>("MESSAGE_TEXT() - *ok_button", short(8), short(1), "Ok",
                                     nullptr, nullptr, altbut_colors);
  window = make_part<WINDOW_TEXT>("MESSAGE_TEXT() - *window", short(1), short(1), short(40),
                                  short(7), "", altdef_colors);
  label = make_part<LABEL_TEXT>("MESSAGE_TEXT() - *label", "", gray_colors);
  // The index is kept so that a pass's result can be matched with the button, as text_window()
  // does. The label's index is not stored. Positions and sizes given in this constructor are
  // placeholders: the standard dialogs compute their own before they open.
  ok_index = window->open(20, 4, ok_button);
  window->open(10, 2, label);
}

PROMPT_TEXT::PROMPT_TEXT() {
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
  field = make_part<TEXT_FIELD_TEXT>("INPUT_TEXT() - *field", short(15), "Enter Value:",
                                     alttext_colors);
  ok_index = window->open(6, 6, ok_button);
  // Each part that takes input keeps its index from open(), while the label's is not stored.
  cancel_index = window->open(16, 6, cancel_button);
  field_index = window->open(28, 4, field);
  window->open(10, 2, label);
}

// ---- Standard dialogs ------------------------------------------------------------------

// A standard dialog's message, formatted, with its W (the widest line plus
// 2) and N (its number of lines).
struct DialogMessage {
  // The text is formatted into the object's own array, so it stays usable after the caller's
  // va_end(). w and n are measured on the formatted text, not on the format.
  DialogMessage(const char* format, va_list args) {
    format_message(text, format, args);
    w = int16_t(w_strlen(text) + 2);
    n = w_strhgt(text);
  }
  char text[256];
  int16_t w;
  int16_t n;
};

// The window is W + 5 wide: beyond the screen's width it could be neither
// drawn in place nor restored, so it is kept to the screen's width.
static int16_t limit_width(int16_t w, int16_t least) {
  // For example, with least = 15 a width of 90 becomes 78 and one of 6 becomes 15.
  if (w > 78)
    w = 78;
  else if (w < least)
    w = least;
  return w;
}

static int16_t keep_on_screen(int16_t w) {
  // 5 is what place_across() adds to W: on 80 columns the result is at most 75, which makes a
  // window of 80.
  int16_t widest = int16_t(get_screenwidth() - 5);
  return w > widest ? widest : w;
}

// Columns: the window W + 5 wide from `centre` - W / 2, the label two in.
static void place_across(WINDOW_TYPE* window, LABEL_TYPE* label, int16_t w, int16_t centre) {
  // With w = 20 and centre 39 the window starts in column 29 and is 25 wide, so it ends in column
  // 53. The label starts in column 31, and its widest line of 18 characters ends in column 48.
  window->x = int16_t(centre - w / 2);
  window->width = int16_t(w + 5);
  label->x = int16_t(window->x + 2);
}

// Rows: the window N + `rows` high (frame, gaps and buttons), with no more
// lines than the screen leaves, centred; the label two rows below its top.
static void place_down(WINDOW_TYPE* window, LABEL_TYPE* label, int16_t lines, int16_t rows) {
  int16_t screen_height = get_screenheight();
  // On 25 rows with 3 lines and rows = 8, the window is 11 high and starts at (25 - 3 - 8) / 2 + 1
  // = 8, with the label in row 10. With 20 lines, n is cut to 17 and the window fills the screen
  // from row 1 to row 25.
  int16_t n = lines > screen_height - rows ? int16_t(screen_height - rows) : lines;
  window->height = int16_t(n + rows);
  window->y = int16_t((screen_height - n - rows) / 2 + 1);
  label->y = int16_t(window->y + 2);
}

static void show_message(bool error, const char* title, const DialogMessage& message) {
  MESSAGE_TEXT d;
  // The casts hold because the MESSAGE_TEXT constructor creates exactly these types. They are
  // needed for init(), which belongs to the text versions of the widgets.
  WINDOW_TEXT* window = static_cast<WINDOW_TEXT*>(d.window);
  LABEL_TEXT* label = static_cast<LABEL_TEXT*>(d.label);
  BUTTON_TEXT* ok = static_cast<BUTTON_TEXT*>(d.ok_button);
  if (error) {
    window->init(1, 1, 40, 7, "", err_colors);
    // Set after init(), which has just taken the title's colour from err_colors.
    window->title_color = 14;
    label->init("", err_colors);
    ok->init(8, 1, "Ok", nullptr, nullptr, gray_colors);
  }
  place_across(window, label, keep_on_screen(limit_width(message.w, 15)), 39);
  ok->x = 37;
  place_down(window, label, message.n, 8);
  // For 3 lines on 25 rows the button is in row 8 + 11 - 4 = 15. Its shadow falls in row 16, and
  // the frame's lower edge is in row 18.
  ok->y = int16_t(window->y + window->height - 4);
  // The finished message goes through "%s", so a percent sign in it is not read as a format a
  // second time.
  d.open(window->x, window->y, title, "%s", message.text);
}

void msg_window(const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);
  show_message(false, title, message);
}

void error_window(const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);
  show_message(true, title, message);
}

// Shows the text as it is: it is not a format, so percent signs need no doubling, and it does not
// pass through the 256-byte array of DialogMessage. The dialog runs its own loop here instead of
// d.open(), so it also sets the title and the text, draws the window and restores the screen
// itself.
void text_window(const char* title, const char* text) {
  MESSAGE_TEXT d;
  WINDOW_TEXT* window = static_cast<WINDOW_TEXT*>(d.window);
  // A click on the frame closes it as anywhere else; it does not drag it.
  window->movable = 0;
  place_across(window, d.label, keep_on_screen(limit_width(int16_t(w_strlen(text) + 2), 15)), 39);
  d.ok_button->x = 37;
  place_down(window, d.label, w_strhgt(text), 8);
  d.ok_button->y = int16_t(window->y + window->height - 4);
  window->change_title(title);
  d.label->change_text(text);
  window->draw();
  // The loop ends when the Ok button is activated, on Esc or Enter, or when a mouse button is
  // released, wherever the pointer is.
  run_modal(
      *window,
      [&d](const GUI_RETURN& r) {
        return (r.code == GUI_ACTIVATED && r.index == d.ok_index) || keyboard.get_esc_state() ||
               keyboard.get_enter_state() || mouse.event == MOUSE_RELEASED;
      },
      SnapshotOrder::kMouseFirst);
  window->put_back();
}

int16_t prompt_window(const char* title, const char* format, ...) {
  PROMPT_TEXT d;
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);

  WINDOW_TYPE* window = d.window;
  window->back_color = 7;
  window->frame_color = 15;
  window->text_color = 0;
  window->title_color = 4;
  // The label has the window's own background, or its text would stand in a patch of another
  // colour.
  d.label->fore_color = 0;
  d.label->back_color = 7;
  // Black on green, white when focused: both captions can always be read.
  for (BUTTON_TYPE* b : {d.yes_button, d.no_button}) {
    b->face_attr = 0x20;
    b->text_attr = 0x20;
    b->border_attr = 0x20;
  }

  place_across(window, d.label, keep_on_screen(limit_width(message.w, 15)), 40);
  d.yes_button->x = 32;
  d.no_button->x = 48;
  // A window narrower than the buttons with their shadows (W below 19) would
  // leave them on the screen outside the rectangle it restores: there they
  // stand at the window's own edges instead.
  int16_t right = int16_t(window->x + window->width - 1);
  // At W = 19 the window spans columns 31 to 54, and the No button with its shadow just fits,
  // since 48 + 6 = 54. At W = 18 the right edge is column 53, so the buttons move: Yes to 31 + 2 =
  // 33 and No to 53 - 1 - 6 = 46, with its shadow in column 52, just inside the frame.
  if (d.yes_button->x < window->x || d.no_button->x + d.no_button->width > right) {
    d.yes_button->x = int16_t(window->x + 2);
    d.no_button->x = int16_t(right - 1 - d.no_button->width);
  }
  place_down(window, d.label, message.n, 8);
  d.yes_button->y = d.no_button->y = int16_t(window->y + window->height - 4);
  return d.open(window->x, window->y, title, "%s", message.text);
}

int16_t input_window(char* buffer, const int length, const char* title, const char* format,
                     ...) {
  INPUT_TEXT d;
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);

  WINDOW_TYPE* window = d.window;
  TEXT_FIELD* field = d.field;
  int title_length = field->title ? int(strlen(field->title)) : 0;
  // The field is at most 79 cells wide, whatever length is asked for.
  int field_length = length < 0 ? 0 : length > 79 ? 79 : length;
  // The least width of 20 gives a window over columns 30 to 54, which holds both buttons: Cancel
  // takes columns 45 to 52 and its shadow column 53.
  int w = limit_width(message.w, 20);
  // Makes room for the field and its title on one row. "Enter Value:" has 12 characters, so a
  // length of 20 needs 12 + 20 + 4 = 36, even if the message is narrower.
  if (title_length + field_length + 4 > w) w = title_length + field_length + 4;
  place_across(window, d.label, keep_on_screen(int16_t(w)), 40);
  d.ok_button->x = 32;
  d.cancel_button->x = 45;
  // In that example the window starts in column 22 and ends in column 62. The field starts in
  // column 40, and its title, drawn to the left of it, in column 26.
  field->x = int16_t(window->x + title_length + 6);
  place_down(window, d.label, message.n, 9);
  d.ok_button->y = d.cancel_button->y = int16_t(window->y + window->height - 3);
  // With one message line on 25 rows the window starts in row 8 and is 10 high: the label is in
  // row 10, the field in row 12 and the buttons in row 15. Further lines push the field down with
  // them, so one row stays free between the two.
  field->y = int16_t(d.ok_button->y - 3);
  return d.open(window->x, window->y, title, buffer, length, "%s", message.text);
}
