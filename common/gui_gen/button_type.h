// BUTTON_TYPE: a push button's input rules.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"

// A push button: hover, press, drag off and back on, release, and Enter
// while it holds the focus.
class BUTTON_TYPE : public BASE_GUI {
 public:
  BUTTON_TYPE();
  int16_t check() override;
  void draw() override;
  void got_focus() override;
  void lost_focus() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  ~BUTTON_TYPE() override;
  virtual void change_text(const char* t);
  virtual void change_text1(const char* t);
  virtual void destroy();
  virtual void draw_border();

  int16_t width;
  int16_t height;
  uint8_t border_attr;
  uint8_t text_attr;
  uint8_t face_attr;
  int16_t border;
  int16_t pressed;
  int16_t highlighted;
  int16_t toggled;
  char* text;
  char* text1;  // alternate caption: a button with one is a toggle button
  GUI_CALLBACK callback;

 protected:
  int16_t inside(int16_t c, int16_t r) const;
};
