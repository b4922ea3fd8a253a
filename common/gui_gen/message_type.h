// MESSAGE_TYPE: the message dialog, closed by its button, Escape or Enter.
// The modal dialogs. Each owns its window and parts (made by its text-mode
// subclass); open() shows it and returns when it is answered. The message
// is formatted like printf into 256 bytes, cut at 255 characters.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"
#include "common/gui_gen/button_type.h"
#include "common/gui_gen/label_type.h"
#include "common/gui_gen/window_type.h"

class MESSAGE_TYPE : public BASE_GUI {
 public:
  MESSAGE_TYPE();
  ~MESSAGE_TYPE() override;
  virtual void open(const int x, const int y, const char* title, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void destroy();

  WINDOW_TYPE* window;
  LABEL_TYPE* label;
  BUTTON_TYPE* ok_button;
  int16_t ok_index;
};
