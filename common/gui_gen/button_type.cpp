/*
 * Turns mouse and Enter input into button state, result codes and callback calls. Passes without a
 * mouse event track hovering and dragging from the pointer's current position, while press and
 * release events are tested at the button-event position. Both activation paths flip a two-caption
 * button before the callback runs. Drawing is left to overrides.
 */
#include "common/gui_gen/button_type.h"

#include "common/genutil.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

BUTTON_TYPE::BUTTON_TYPE()
    : width(8), height(1), border_attr(0), text_attr(4), face_attr(11), border(0), pressed(0),
      highlighted(0), toggled(0), text(nullptr), text1(nullptr), callback(nullptr) {
  type = GUI_BUTTON;
  x = 1;
  y = 1;
  enabled = 1;
  visible = 1;
}

BUTTON_TYPE::~BUTTON_TYPE() { BUTTON_TYPE::destroy(); }

// The far edges are exclusive: with x 1 and width 8, columns 1 to 8 hit and 9 misses.
int16_t BUTTON_TYPE::inside(int16_t c, int16_t r) const {
  return c >= x && c < x + width && r >= y && r < y + height;
}

int16_t BUTTON_TYPE::check() {
  if (!enabled || !visible) return GUI_NOTHING;
  if (mouse.event == MOUSE_NO_EVENT) {
    if (inside(mouse.x(), mouse.y())) {
      if (!pressed && mouse.button_status() != 0) {
        // Dragged onto with the mouse button held.
        pressed = 1;
        highlighted = 1;
        draw();
        return GUI_WANTS_FOCUS;
      }
      if (!highlighted) {
        highlighted = 1;
        draw_border();
      }
    } else {
      if (pressed) {
        // Dragged off: the press is cancelled.
        pressed = 0;
        highlighted = 0;
        draw();
        return GUI_NOTHING;
      }
      if (highlighted) {
        highlighted = 0;
        draw_border();
      }
    }
    return GUI_NOTHING;  // no press or release to act on
  }
  // A release outside leaves pressed set; the next pass without an event clears it through the
  // drag-off branch, with no callback.
  if (!inside(mouse.buttonx(), mouse.buttony())) return GUI_NOTHING;
  if (mouse.event == MOUSE_PRESSED && !pressed) {
    pressed = 1;
    draw();
    return GUI_WANTS_FOCUS;
  }
  if (mouse.event == MOUSE_RELEASED && pressed) {
    pressed = 0;
    // Flipped before the callback, which therefore sees the new state.
    if (text1) toggled = int16_t(!toggled);
    draw();
    if (callback) callback();
    return GUI_ACTIVATED;
  }
  return GUI_NOTHING;
}

int16_t BUTTON_TYPE::process_keys() {
  if (!keyboard.get_enter_state()) return GUI_NOTHING;
  if (text1) {
    toggled = int16_t(!toggled);
    draw();
  }
  if (callback) callback();
  pc::delay_ms(100);
  return GUI_ACTIVATED;
}

void BUTTON_TYPE::draw() {}
void BUTTON_TYPE::draw_border() {}
void BUTTON_TYPE::got_focus() { draw(); }
void BUTTON_TYPE::lost_focus() { draw(); }

int16_t BUTTON_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

// The old caption is released first, so t must not point into it.
void BUTTON_TYPE::change_text(const char* t) { text = create_ptr(t, text); }
void BUTTON_TYPE::change_text1(const char* t) { text1 = create_ptr(t, text1); }

void BUTTON_TYPE::destroy() {
  free_ptr(text);
  free_ptr(text1);
  // Cleared so that a later destroy(), such as the destructor's, cannot free the same blocks
  // again.
  text = nullptr;
  text1 = nullptr;
}
