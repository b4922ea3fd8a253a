// LABEL_TYPE: a static text.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"

// A static text; never takes input or the focus.
class LABEL_TYPE : public BASE_GUI {
 public:
  LABEL_TYPE();
  ~LABEL_TYPE() override;
  void draw() override;
  int16_t move(short x, short y) override;
  virtual void change_text(const char* t);
  void destroy();

  char* text;
  int16_t length;
  uint8_t fore_color;
  uint8_t back_color;
};
