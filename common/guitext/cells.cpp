#include "common/guitext/cells.h"

#include "common/screen.h"
#include "platform/pc.h"

// Cells are addressed as on the PC (80 a row, no clipping); only the memory
// behind textvga_ptr bounds what is written.
long cell_index(int c, int r) { return long(r - 1) * 80 + (c - 1); }

void put_cell_at(long i, uint8_t ch, uint8_t attr) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
  textvga_ptr[2 * i + 1] = attr;
}

void put_char_at(long i, uint8_t ch) {
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return;
  textvga_ptr[2 * i] = ch;
}

void put_textcell(int c, int r, uint8_t ch, uint8_t attr) { put_cell_at(cell_index(c, r), ch, attr); }

uint8_t get_textattr(int c, int r) {
  long i = cell_index(c, r);
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return 0;
  return textvga_ptr[2 * i + 1];
}
