// SCROLL_TYPE: a vertical scroll bar's range and input rules.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"

// A vertical scroll bar over an integer range: up arrow at row y, down
// arrow at row y + height - 1, the track with its thumb between them.
class SCROLL_TYPE : public BASE_GUI {
 public:
  SCROLL_TYPE();
  SCROLL_TYPE(short x, short y, short height, short min, short max);

  int16_t check() override;
  void draw() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual void change_absmax(const int m);
  virtual void change_relmax(const int d);
  virtual void change_absmin(const int m);
  virtual void change_relmin(const int d);
  virtual void change_absvalue(int v);
  virtual void change_relvalue(int d);
  virtual void clear_button();
  virtual int16_t find_y(const int v);
  virtual int16_t find_value(const int r);
  virtual void reset();
  virtual void update_button();
  virtual void update_uarrow();
  virtual void update_darrow();

  int16_t button_y;
  int16_t height;
  int16_t fore_color;
  int16_t back_color;
  int16_t absmin;
  int16_t value;
  int16_t absmax;
  int16_t dragging;
  int16_t uarrow_highlighted;
  int16_t darrow_highlighted;
  int16_t button_highlighted;

 private:
  void hover(int16_t px, int16_t py);
};
