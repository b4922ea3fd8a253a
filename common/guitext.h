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

// ---- End of widgets part 1 (window, button, label, text field) ----
