// BUTTON_TEXT: the button drawn as text cells.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"
#include "common/gui_gen/button_type.h"
#include "common/genutil.h"
#include "common/screen.h"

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
