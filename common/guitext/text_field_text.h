// TEXT_FIELD_TEXT: the entry field drawn as text cells.
#pragma once

#include <cstdint>

#include "common/gui_gen/text_field.h"
#include "common/screen.h"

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
