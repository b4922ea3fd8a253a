// INPUT_TYPE: the dialog that asks for a text in a field.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"
#include "common/gui_gen/button_type.h"
#include "common/gui_gen/label_type.h"
#include "common/gui_gen/text_field.h"
#include "common/gui_gen/window_type.h"

class INPUT_TYPE : public BASE_GUI {
 public:
  INPUT_TYPE();
  ~INPUT_TYPE() override;
  // 1 when accepted (the field's text is copied into `text`, which holds
  // `length` bytes), 0 when cancelled.
  virtual int16_t open(const int x, const int y, const char* title, char* text, const int length,
                       const char* format, ...) __attribute__((format(printf, 7, 8)));
  void destroy();

  WINDOW_TYPE* window;
  LABEL_TYPE* label;
  BUTTON_TYPE* ok_button;
  BUTTON_TYPE* cancel_button;
  TEXT_FIELD* field;
  int16_t ok_index;
  int16_t cancel_index;
  int16_t field_index;
};
