/*
 * Keeps a value between absmin and absmax and turns mouse and key input into changes of it.
 * check() refreshes the highlights, then starts or follows a thumb drag, or steps the value on a
 * release; the dragging flag carries a drag from one pass to the next. Mouse and key steps both go
 * through change_absvalue(), which clamps them. Drawing and the mapping between values and rows
 * are virtual hooks with placeholder bodies here, left for a subclass to override.
 */
#include "common/gui_gen/scroll_type.h"

#include "common/gui_gen/clamp16.h"
#include "common/keyboard.h"
#include "common/mouse.h"

SCROLL_TYPE::SCROLL_TYPE()
    : button_y(0), height(10), fore_color(0), back_color(0), absmin(0), value(0), absmax(0),
      dragging(0), uarrow_highlighted(0), darrow_highlighted(0), button_highlighted(0) {
  type = GUI_SCROLL;
  x = 1;
  y = 1;
  button_y = int16_t(y + 1);
}

SCROLL_TYPE::SCROLL_TYPE(short nx, short ny, short h, short min, short max) : SCROLL_TYPE() {
  x = nx;
  y = ny;
  height = h;
  button_y = int16_t(y + 1);
  absmin = min;
  value = min;
  absmax = max;
}

void SCROLL_TYPE::draw() {}

int16_t SCROLL_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

// A maximum below absmin collapses the range onto absmin: with absmin 0, -1 gives absmax 0 and
// value 0. clear_button() runs before the change and update_button() after it, so an override can
// still work from the old range when erasing.
void SCROLL_TYPE::change_absmax(const int m) {
  clear_button();
  if (m < absmin) {
    absmax = absmin;
    value = absmin;
  } else {
    absmax = clamp16(m);
  }
  if (value > absmax) value = absmax;
  update_button();
}

void SCROLL_TYPE::change_relmax(const int d) { change_absmax(absmax + d); }

// Mirror of change_absmax(): a minimum above absmax collapses the range onto absmax, and a value
// left below the new minimum is raised to it.
void SCROLL_TYPE::change_absmin(const int m) {
  clear_button();
  if (m > absmax) {
    absmin = absmax;
    value = absmax;
  } else {
    absmin = clamp16(m);
  }
  if (value < absmin) value = absmin;
  update_button();
}

void SCROLL_TYPE::change_relmin(const int d) { change_absmin(absmin + d); }

void SCROLL_TYPE::change_absvalue(int v) {
  if (absmin == absmax) return;
  if (v < absmin) v = absmin;
  if (v > absmax) v = absmax;
  if (v == value) return;
  // Both values fall on the same row, so the thumb stays put and needs no redraw. The exact value
  // is kept here, without the snapping to the ends done below.
  if (find_y(value) == find_y(v)) {
    value = int16_t(v);
    return;
  }
  clear_button();
  value = int16_t(v);
  button_y = find_y(v);
  // The end cells of the track stand for exactly the ends of the range.
  if (button_y == y + 1)
    value = absmin;
  else if (button_y == y + height - 2)
    value = absmax;
  update_button();
}

// Computed in int: a step past the 16-bit range clamps instead of wrapping.
void SCROLL_TYPE::change_relvalue(int d) { change_absvalue(value + d); }

void SCROLL_TYPE::clear_button() {}
int16_t SCROLL_TYPE::find_y(const int) { return y; }
int16_t SCROLL_TYPE::find_value(const int) { return absmin; }

// Once visible is 0, check() returns GUI_NOTHING until something shows the bar again.
void SCROLL_TYPE::reset() {
  absmin = 0;
  absmax = 0;
  value = 0;
  draw();
  visible = 0;
}

void SCROLL_TYPE::update_button() {}
void SCROLL_TYPE::update_uarrow() {}
void SCROLL_TYPE::update_darrow() {}

void SCROLL_TYPE::hover(int16_t px, int16_t py) {
  // Starts from the present highlight, so a thumb being dragged stays lit while the pointer is off
  // it.
  int16_t on_thumb = button_highlighted, on_up = 0, on_down = 0;
  if (px == x && py >= y && py < y + height) {
    if (py == button_y)
      on_thumb = 1;
    else if (!dragging)
      on_thumb = 0;
    on_up = py == y;
    on_down = py == y + height - 1;
  } else if (!dragging) {
    on_thumb = 0;
  }
  if (on_thumb != button_highlighted) {
    button_highlighted = on_thumb;
    update_button();
  }
  if (on_up != uarrow_highlighted) {
    uarrow_highlighted = on_up;
    update_uarrow();
  }
  if (on_down != darrow_highlighted) {
    darrow_highlighted = on_down;
    update_darrow();
  }
}

int16_t SCROLL_TYPE::check() {
  if (!enabled || !visible) return GUI_NOTHING;
  hover(mouse.x(), mouse.y());

  int16_t bx = mouse.buttonx(), by = mouse.buttony();
  // A drag goes on wherever the pointer is; otherwise the button event must lie in the bar's
  // column and rows.
  if (!dragging && (bx != x || by < y || by > y + height - 1)) return GUI_NOTHING;
  int16_t thumb = absmin == absmax ? int16_t(y + 1) : find_y(value);
  // A bar of one or two rows is all arrows: it has no thumb to drag.
  bool has_thumb = height > 2;

  if (mouse.event == MOUSE_PRESSED && has_thumb && by == thumb) {
    dragging = 1;
    return GUI_WANTS_FOCUS;
  }
  if (dragging) {
    if (mouse.event == MOUSE_RELEASED) {
      dragging = 0;
      return GUI_NOTHING;
    }
    // The row comes from a fresh pointer position, since the button coordinates belong to the
    // press. At height 3 the track has a single row, so dragging cannot choose a value.
    mouse.get_pos();
    int16_t row = mouse.y();
    if (row < y || row > y + height || height <= 3) return GUI_NOTHING;
    int16_t v = find_value(row);
    if (v == value) return GUI_NOTHING;
    change_absvalue(v);
    return GUI_CHANGED;
  }
  if (mouse.event == MOUSE_NO_EVENT) return GUI_NOTHING;

  // Arrows and track step on the release; the press only asks for the focus.
  int step;
  if (by == y)
    step = -1;
  else if (by == y + height - 1)
    step = 1;
  else if (by < thumb)
    step = -(height - 1);
  else if (by > thumb)
    step = height - 1;
  else
    return GUI_NOTHING;  // a release on the thumb
  if (mouse.event == MOUSE_PRESSED) return GUI_WANTS_FOCUS;
  // A track click moves by height - 1: with height 10 and value 20, a release above the thumb asks
  // for 11. change_absvalue() clamps a step past either end.
  change_absvalue(value + step);
  return GUI_CHANGED;
}

// Each key is tested against the end it moves towards, so one that cannot move the value reports
// GUI_NOTHING. Page keys step by 10 whatever the height, and 95 in a range up to 100 becomes 100.
int16_t SCROLL_TYPE::process_keys() {
  if (keyboard.get_up_state() && value > absmin) {
    change_relvalue(-1);
  } else if (keyboard.get_down_state() && value < absmax) {
    change_relvalue(1);
  } else if (keyboard.get_home_state() && value > absmin) {
    change_absvalue(absmin);
  } else if (keyboard.get_end_state() && value < absmax) {
    change_absvalue(absmax);
  } else if (keyboard.get_pgup_state() && value > absmin) {
    change_relvalue(-10);
  } else if (keyboard.get_pgdn_state() && value < absmax) {
    change_relvalue(10);
  } else {
    return GUI_NOTHING;
  }
  return GUI_CHANGED;
}
