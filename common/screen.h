// The text screen: the colour text buffer, the pointer every widget draws
// through, and the colour schemes.
#pragma once

#include <cstdint>

// A colour scheme: six bytes, read differently by each text-mode class.
struct COLOR_TYPE {
  uint8_t b[6];
};

extern uint8_t* screen_ptr;
extern uint8_t* textvga_ptr;

extern const COLOR_TYPE gray_colors;
extern const COLOR_TYPE blue_colors;
extern const COLOR_TYPE cyan_colors;
extern const COLOR_TYPE red_colors;
extern const COLOR_TYPE inv_colors;
extern const COLOR_TYPE mono_colors;
extern const COLOR_TYPE err_colors;
extern const COLOR_TYPE msg_colors;
extern const COLOR_TYPE grph_colors;
extern const COLOR_TYPE def_colors;
extern const COLOR_TYPE altdef_colors;
extern const COLOR_TYPE button_colors;
extern const COLOR_TYPE altbut_colors;
extern const COLOR_TYPE label_colors;
extern const COLOR_TYPE altlabel_colors;
extern const COLOR_TYPE text_colors;
extern const COLOR_TYPE alttext_colors;
extern const COLOR_TYPE list_colors;
extern const COLOR_TYPE draglist_colors;

// Byte offset of the cell at column x, row y (both from 1).
inline int cell_offset(int x, int y) { return ((y - 1) * 80 + (x - 1)) * 2; }
