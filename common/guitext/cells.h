// Cells of the text buffer, addressed as on the PC.
#pragma once

#include <cstdint>

#include "common/screen.h"
#include "platform/pc.h"

// Cells are addressed as on the PC (80 a row, no clipping); only the memory
// behind textvga_ptr bounds what is written. Inline: every widget's drawing
// writes its cells one by one.

// A cell by its index in the buffer (80 a row from 0), for runs that go on
// past the end of a row as the PC's did.
inline long cell_index(int c, int r) { return long(r - 1) * 80 + (c - 1); }

inline void put_cell_at(long i, uint8_t ch, uint8_t attr) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
  textvga_ptr[2 * i + 1] = attr;
}

inline void put_char_at(long i, uint8_t ch) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
}

// Writes one cell at column c, row r (from 1, 80 cells a row). Nothing is
// clipped to the screen, but a cell beyond the text buffer is not written.
inline void put_textcell(int c, int r, uint8_t ch, uint8_t attr) {
  put_cell_at(cell_index(c, r), ch, attr);
}

// The attribute of the cell at column c, row r; 0 beyond the text buffer.
uint8_t get_textattr(int c, int r);
