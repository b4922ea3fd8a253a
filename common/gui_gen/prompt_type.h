// PROMPT_TYPE: the yes-or-no dialog, answered by its buttons or Y and N.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"
#include "common/gui_gen/button_type.h"
#include "common/gui_gen/label_type.h"
#include "common/gui_gen/window_type.h"

class PROMPT_TYPE : public BASE_GUI {
 public:
  PROMPT_TYPE();
  ~PROMPT_TYPE() override;
  // 1 for yes, 0 for no.
  virtual int16_t open(const int x, const int y, const char* title, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void destroy();

  WINDOW_TYPE* window;
  LABEL_TYPE* label;
  BUTTON_TYPE* yes_button;
  BUTTON_TYPE* no_button;
  int16_t yes_index;
  int16_t no_index;
};
