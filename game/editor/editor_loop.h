// The editor's pass loop: its widgets built and wired to their actions,
// and one pass with the hot keys.
#pragma once

#include <cstdint>

// Builds the form, gives the buttons their actions, switches to 80 x 50.
// Once per process.
void relkit_init();

// One pass of the main loop: repaint the fields if asked, poll the keyboard
// and the mouse once, run the main window's pass, the enchantment buttons
// and the hot keys.
void relkit_pass();

// Alt+X and the Exit button: leaves when nothing unsaved would be lost.
int16_t menu_exit();
