/*
 * Reads a text cell's attribute back.
 */
#include "common/guitext/cells.h"

#include "common/screen.h"
#include "platform/pc.h"

uint8_t get_textattr(int c, int r) {
  long i = cell_index(c, r);
  if (i < 0 || i >= pc::kTextBufferBytes / 2) return 0;
  // Character first, then attribute: cell 80's is byte 161.
  return textvga_ptr[2 * i + 1];
}
