// LABEL_TEXT: the label drawn as text cells.
#pragma once

#include "common/gui_gen/label_type.h"
#include "common/screen.h"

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
