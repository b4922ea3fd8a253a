// The mouse, polled once per pass like the keyboard.
#pragma once

#include <cstdint>

#include "common/mouseasm.h"

// What get_event reports (`event`).
enum MOUSE_EVENT_CODE : int16_t {
  MOUSE_NO_EVENT = 0,
  MOUSE_PRESSED = 1,
  MOUSE_RELEASED = 2,
};

class MOUSE_TYPE {
 public:
  MOUSE_TYPE();
  ~MOUSE_TYPE();

  void remove();
  void window(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
  void get_pos();
  int16_t get_event(int16_t b);
  int16_t check(int16_t b);
  int16_t textx() const { return int16_t(MouseX / 8 + 1); }
  int16_t texty() const { return int16_t(MouseY / 8 + 1); }
  int16_t text_butx() const { return int16_t(ButtonX / 8 + 1); }
  int16_t text_buty() const { return int16_t(ButtonY / 8 + 1); }
  int16_t x() const { return pixel_coords ? MouseX : textx(); }
  int16_t y() const { return pixel_coords ? MouseY : texty(); }
  int16_t buttonx() const { return pixel_coords ? ButtonX : text_butx(); }
  int16_t buttony() const { return pixel_coords ? ButtonY : text_buty(); }
  int16_t button_status() const { return MouseButtonStatus; }
  // Wheel steps of this pass's pointer reading (negative away from the user).
  int16_t wheel() const { return MouseWheel; }
  void hide() { hide_mouse(); }
  void show() { show_mouse(); }

  int16_t pixel_coords;
  int16_t installed;
  int16_t event;
  int16_t button;
};

extern MOUSE_TYPE mouse;
