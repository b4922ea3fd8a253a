// Routines over the mouse driver; its answers are kept in these globals.
#pragma once

#include <cstdint>

extern int16_t MouseInstalled;
extern int16_t MouseHidden;
extern int16_t MouseButtonStatus;
extern int16_t MouseX;
extern int16_t MouseY;
extern int16_t MouseButtonCount;
extern int16_t ButtonX;
extern int16_t ButtonY;
// Wheel steps taken by the last get_mouse_pos (negative away from the user).
extern int16_t MouseWheel;

int16_t mouse_init();
int16_t mouse_remove();
int16_t get_mouse_pos();
// 1 a press, 2 a release, 0 neither; ButtonX and ButtonY hold where it was.
int16_t get_mouse_event(int16_t BUTTON);
int16_t mouse_window(int16_t X0, int16_t Y0, int16_t X1, int16_t Y1);
int16_t show_mouse();
int16_t hide_mouse();
