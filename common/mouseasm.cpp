/*
 * Keeps the driver's latest answers in globals, which change only when one of these routines is
 * called. mouse_init() comes first: until it succeeds, position, event, show and hide calls leave
 * the driver alone.
 */
#include "common/mouseasm.h"

#include "platform/pc.h"

int16_t MouseInstalled = 0;
int16_t MouseHidden = 0;
int16_t MouseButtonStatus = 0;
int16_t MouseX = 0;
int16_t MouseY = 0;
int16_t MouseButtonCount = 0;
int16_t ButtonX = 0;
int16_t ButtonY = 0;
int16_t MouseWheel = 0;

int16_t mouse_init() {
  // A repeated call returns the stored status without another reset.
  if (MouseButtonCount != 0) return MouseInstalled;
  int buttons = 0;
  int status = pc::mouse_reset(&buttons);
  if (status == 0) return 0;
  MouseButtonCount = int16_t(buttons);
  MouseInstalled = int16_t(status);
  pc::mouse_mickey_ratio(4, 8);
  int x, y, b;
  pc::mouse_position(&x, &y, &b);
  MouseX = int16_t(x);
  MouseY = int16_t(y);
  MouseButtonStatus = int16_t(b);
  // The driver's reset leaves the pointer hidden, so the first show_mouse() must take effect.
  MouseHidden = 1;
  return int16_t(status);
}

int16_t mouse_remove() { return 0; }

int16_t get_mouse_pos() {
  if (!MouseInstalled) return 0;
  int x, y, b, wheel;
  pc::mouse_position(&x, &y, &b, &wheel);
  MouseX = int16_t(x);
  MouseY = int16_t(y);
  MouseButtonStatus = int16_t(b);
  MouseWheel = int16_t(wheel);
  return 1;
}

int16_t get_mouse_event(int16_t BUTTON) {
  if (!MouseInstalled) return 0;
  int x, y;
  // A press is reported before a release, which is then left for a later call.
  if (pc::mouse_press_info(BUTTON, &x, &y) > 0) {
    ButtonX = int16_t(x);
    ButtonY = int16_t(y);
    return 1;
  }
  if (pc::mouse_release_info(BUTTON, &x, &y) > 0) {
    ButtonX = int16_t(x);
    ButtonY = int16_t(y);
    return 2;
  }
  return 0;
}

int16_t mouse_window(int16_t X0, int16_t Y0, int16_t X1, int16_t Y1) {
  // Columns are doubled: 319 becomes 638, and 638 / 8 + 1 is text column 80.
  pc::mouse_horizontal_limits(2 * X0, 2 * X1);
  pc::mouse_vertical_limits(Y0, Y1);
  return 1;
}

int16_t show_mouse() {
  if (MouseInstalled && MouseHidden) {
    pc::mouse_show();
    MouseHidden = 0;
  }
  return MouseHidden;
}

int16_t hide_mouse() {
  // The flag stops hides from nesting, so one show_mouse() undoes several.
  if (MouseInstalled && !MouseHidden) {
    pc::mouse_hide();
    MouseHidden = 1;
  }
  return MouseHidden;
}
