#include "common/guitxasm.h"

#include <cstring>

#include "common/screen.h"
#include "platform/pc.h"

// Rows of the rectangle that lie inside the buffer; a copy never reaches
// outside it, whatever the caller passes.
static bool inside(int X, int Y, int W, int H) {
  if (X < 1 || Y < 1 || W < 0 || H < 1 || X - 1 + W > 80) return false;
  return ((Y - 1 + H) * 80) * 2 <= pc::kTextBufferBytes;
}

void get_asmtext(int16_t X, int16_t Y, int16_t W, int16_t H, uint8_t* BUF) {
  if (!inside(X, Y, W, H)) return;
  const uint8_t* screen = textvga_ptr + cell_offset(X, Y);
  do {
    memcpy(BUF, screen, size_t(W) * 2);
    BUF += W * 2;
    screen += 160;
  } while (--H > 0);
}

void put_asmtext(int16_t X, int16_t Y, int16_t W, int16_t H, const uint8_t* BUF) {
  if (!inside(X, Y, W, H)) return;
  uint8_t* screen = textvga_ptr + cell_offset(X, Y);
  do {
    memcpy(screen, BUF, size_t(W) * 2);
    BUF += W * 2;
    screen += 160;
  } while (--H > 0);
}
