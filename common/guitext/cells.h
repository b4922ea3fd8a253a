// Cells of the text buffer, addressed as on the PC.
#pragma once

#include <cstdint>

// Writes one cell at column c, row r (from 1, 80 cells a row). Nothing is
// clipped to the screen, but a cell beyond the text buffer is not written.
void put_textcell(int c, int r, uint8_t ch, uint8_t attr);
// The attribute of the cell at column c, row r; 0 beyond the text buffer.
uint8_t get_textattr(int c, int r);

// The same by the cell's index in the buffer (80 a row from 0), for runs
// that go on past the end of a row as the PC's did.
long cell_index(int c, int r);
void put_cell_at(long i, uint8_t ch, uint8_t attr);
void put_char_at(long i, uint8_t ch);
