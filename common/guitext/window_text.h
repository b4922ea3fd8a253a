// WINDOW_TEXT: the window drawn as text cells.
#pragma once

#include <cstdint>

#include "common/gui_gen/window_type.h"
#include "common/genutil.h"
#include "common/screen.h"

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
