// The text-mode widgets: each draws its device-independent base with
// characters and attributes through textvga_ptr and is configured by init.
#pragma once

#include <cstdint>

#include "common/gui_gen.h"
#include "common/screen.h"

// Writes one cell at column c, row r (from 1, 80 cells a row). Nothing is
// clipped to the screen, but a cell beyond the text buffer is not written.
void put_textcell(int c, int r, uint8_t ch, uint8_t attr);
// The attribute of the cell at column c, row r; 0 beyond the text buffer.
uint8_t get_textattr(int c, int r);

// A double-framed window with a centred title that saves the screen under
// itself and moves by exchanging that copy with the screen.
class WINDOW_TEXT : public WINDOW_TYPE {
 public:
  WINDOW_TEXT();
  WINDOW_TEXT(short x, short y, short width, short height, const char* title, boolean movable,
              boolean save_back, short back_color, short text_color, short frame_color,
              short title_color);
  WINDOW_TEXT(short x, short y, short width, short height, const char* title,
              COLOR_TYPE colors);
  ~WINDOW_TEXT() override;

  void draw_window() override;
  int16_t fits(short& new_x, short& new_y, const short w, const short h) override;
  void get_back() override;
  void put_back() override;
  void swap_back() override;

  void init(short x, short y, short width, short height, const char* title, boolean movable,
            boolean save_back, short back_color, short text_color, short frame_color,
            short title_color);
  void init(short x, short y, short width, short height, const char* title, COLOR_TYPE colors);
};

// A button drawn as a coloured block with an optional single-line border, a
// centred caption and a half-block shadow; pressed, it sits one column to
// the right without its shadow.
class BUTTON_TEXT : public BUTTON_TYPE {
 public:
  BUTTON_TEXT();
  BUTTON_TEXT(short x, short y, short width, short height, boolean border, const char* text,
              GUI_CALLBACK callback, short border_fg, short text_fg, short back);
  BUTTON_TEXT(short width, short height, const char* text, const char* text1,
              GUI_CALLBACK callback, COLOR_TYPE colors);
  ~BUTTON_TEXT() override;

  void draw() override;
  void got_focus() override;
  void draw_border() override;

  void init(short x, short y, short width, short height, boolean border, const char* text,
            GUI_CALLBACK callback, short border_fg, short text_fg, short back);
  void init(short width, short height, const char* text, const char* text1,
            GUI_CALLBACK callback, COLOR_TYPE colors);

 private:
  void draw_border_at(int16_t left);
};

// A static, possibly multi-line text; a shorter text drawn over a longer
// one leaves the longer one's tail.
class LABEL_TEXT : public LABEL_TYPE {
 public:
  LABEL_TEXT();
  LABEL_TEXT(short x, short y, const char* text, short fore_color, short back_color);
  LABEL_TEXT(const char* text, COLOR_TYPE colors);

  void draw() override;

  void init(short x, short y, const char* text, short fore_color, short back_color);
  void init(const char* text, COLOR_TYPE colors);
};

// An entry field: its title, then a strip of width + 1 cells from column
// x - 1; the hardware cursor marks the insertion point while it has the focus.
class TEXT_FIELD_TEXT : public TEXT_FIELD {
 public:
  TEXT_FIELD_TEXT();
  TEXT_FIELD_TEXT(short x, short y, short width, const char* title, short title_fore_color,
                  short title_back_color, short fore_color, short back_color);
  TEXT_FIELD_TEXT(short width, const char* title, COLOR_TYPE colors);
  ~TEXT_FIELD_TEXT() override;

  void draw() override;
  void got_focus() override;
  void lost_focus() override;
  void draw_title() override;
  void draw_text() override;
  int16_t input() override;

  void init(short x, short y, short width, const char* title, short title_fore_color,
            short title_back_color, short fore_color, short back_color);
  void init(short width, const char* title, COLOR_TYPE colors);
};

// A one-column bar: 0x18, a track of 0xB1 holding the 0xFE thumb, 0x19.
class SCROLL_TEXT : public SCROLL_TYPE {
 public:
  SCROLL_TEXT();
  SCROLL_TEXT(short x, short y, short height, short absmin, short absmax);

  void draw() override;
  void clear_button() override;
  int16_t find_y(const int v) override;
  int16_t find_value(const int r) override;
  void update_button() override;
  void update_uarrow() override;
  void update_darrow() override;

 private:
  uint8_t attr() const;
  uint8_t bright() const;
  int16_t thumb_row();
};

// Rows of `width` cells, one entry each (a space, the text cut at width - 2,
// a space), the selection in its own colours, the bar over the last column.
class LIST_TEXT : public LIST_TYPE {
 public:
  LIST_TEXT();
  LIST_TEXT(short x, short y, short width, short height, short rows);
  LIST_TEXT(short width, short height, COLOR_TYPE colors);
  ~LIST_TEXT() override;

  void draw() override;

  void init(short x, short y, short width, short height, short rows);
  void init(short width, short height, COLOR_TYPE colors);

 private:
  void default_colors();
  void make_bar();
};

// A text field, a one-cell arrow button after it and a list below it that
// saves and restores the screen it covers while open.
class DRAGLIST_TEXT : public DRAGLIST_TYPE {
 public:
  DRAGLIST_TEXT();
  DRAGLIST_TEXT(short width, short height, const char* title, boolean editable,
                COLOR_TYPE colors);
  ~DRAGLIST_TEXT() override;

  void draw_button() override;
  void capture_back() override;
  void replace_back() override;

  void init(short width, short height, const char* title, boolean editable, COLOR_TYPE colors);
};

// The dialogs' parts: window, label, buttons and (input) field, made on the
// heap, coloured and added to the window.
class MESSAGE_TEXT : public MESSAGE_TYPE {
 public:
  MESSAGE_TEXT();
};

class PROMPT_TEXT : public PROMPT_TYPE {
 public:
  PROMPT_TEXT();
};

class INPUT_TEXT : public INPUT_TYPE {
 public:
  INPUT_TEXT();
};

// The standard dialogs, sized and centred from the formatted message (256
// bytes, cut at 255 characters), which is shown as it stands.
void msg_window(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error_window(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// A message box for a text longer than a message's 256 bytes, shown as it
// stands: the message dialog's look, closed by its button, Escape, Enter or
// a click anywhere; the screen under it is put back.
void text_window(const char* title, const char* text);
// 1 for yes, 0 for no.
int16_t prompt_window(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// `buffer` gives the initial text and receives the accepted one; it holds
// `length` bytes. 1 when accepted, 0 when cancelled.
int16_t input_window(char* buffer, const int length, const char* title, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
