// TEXT_FIELD: a one-line entry field's editing rules.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"

// A one-line entry field with an optional title to its left. The text holds
// at most width - 1 characters.
class TEXT_FIELD : public BASE_GUI {
 public:
  TEXT_FIELD();
  ~TEXT_FIELD() override;
  int16_t check() override;
  void draw() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual void destroy();
  virtual void change_title(const char* t);
  virtual void change_text(const char* t);
  virtual void change_width(short w);
  virtual void draw_title();
  virtual void draw_text();
  virtual int16_t input();

  int16_t width;
  int16_t cursor;
  uint8_t title_fore_color;
  uint8_t title_back_color;
  uint8_t fore_color;
  uint8_t back_color;
  char* text;
  char* title;

 private:
  void fit_text(const char* t);
  void keep_cursor_in_text();
};
