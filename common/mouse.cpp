/*
 * Puts the driver routines behind one object that starts the mouse when constructed; check()
 * refreshes the position, then asks for a button event.
 */
#include "common/mouse.h"

MOUSE_TYPE mouse;

MOUSE_TYPE::MOUSE_TYPE() : pixel_coords(0), installed(0), event(0), button(0) {
  if (mouse_init() != 0) installed = 1;
  window(0, 0, 319, 199);
}

MOUSE_TYPE::~MOUSE_TYPE() { remove(); }

void MOUSE_TYPE::remove() {
  // Lets the destructor follow an explicit remove() harmlessly.
  if (installed) {
    mouse_remove();
    installed = 0;
  }
}

void MOUSE_TYPE::window(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  mouse_window(x0, y0, x1, y1);
}

void MOUSE_TYPE::get_pos() { get_mouse_pos(); }

int16_t MOUSE_TYPE::get_event(int16_t b) {
  button = b;
  event = get_mouse_event(b);
  return event;
}

int16_t MOUSE_TYPE::check(int16_t b) {
  get_pos();
  return get_event(b);
}
