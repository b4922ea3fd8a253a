// WINDOW_TYPE: a window of child widgets and its pass.
#pragma once

#include "common/gui_gen/base_gui.h"

// A framed rectangle holding child widgets, with the keyboard focus on at
// most one of them. One call of event_loop() is one pass of input handling.
class WINDOW_TYPE : public BASE_GUI {
 public:
  WINDOW_TYPE();
  ~WINDOW_TYPE() override;

  int16_t check() override;
  void draw() override;
  int16_t move(short x, short y) override;
  virtual void destroy();
  virtual void draw_window();
  virtual GUI_RETURN event_loop();
  virtual int16_t fits(short& new_x, short& new_y, const short w, const short h);
  virtual void get_back();
  virtual int16_t moverel(short dx, short dy);
  virtual int16_t moveloop();
  virtual int16_t open(short x, short y, BASE_GUI* child);
  virtual int16_t push(BASE_GUI* child);
  virtual void put_back();
  virtual void swap_back();

  void change_focus(short i);
  void change_title(const char* t);

  BASE_GUI* first;  // most recently added child
  BASE_GUI* last;   // earliest added child
  int16_t new_index;
  int16_t num_children;
  int16_t focus;
  char* title;
  int16_t width;
  int16_t height;
  uint8_t text_color;
  uint8_t back_color;
  uint8_t frame_color;
  uint8_t title_color;
  int16_t movable;
  int16_t save_back;
  int16_t move_enabled;
  uint8_t* back_buffer;

 private:
  BASE_GUI* find_child(int16_t i) const;
  int16_t tab_focus() const;
};
