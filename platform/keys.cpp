#include "platform/keys.h"

#include <cstddef>

namespace pc {
namespace {

// Each printable character's key on a US keyboard, row by row: what it
// types without Shift, with Shift, and its scan code.
const char kUnshifted[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./ ";
const char kShifted[] = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>? ";
const uint8_t kScan[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                         0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                         0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29,
                         0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
                         scan::kSpace};
constexpr size_t kKeyCount = sizeof kScan;
static_assert(sizeof kUnshifted - 1 == kKeyCount && sizeof kShifted - 1 == kKeyCount);

constexpr uint8_t kTopRowFirst = 0x02;  // the 1 key
constexpr uint8_t kTopRowLast = 0x0D;   // the = key

}  // namespace

uint8_t us_scan_code(char c, bool* shifted) {
  for (size_t i = 0; i < kKeyCount; ++i) {
    if (kUnshifted[i] == c || kShifted[i] == c) {
      if (shifted) *shifted = kUnshifted[i] != c;
      return kScan[i];
    }
  }
  if (shifted) *shifted = false;
  return 0;
}

uint8_t alt_code(uint8_t scan_code) {
  if (scan_code >= kTopRowFirst && scan_code <= kTopRowLast)
    return uint8_t(scan::kAlt1 + (scan_code - kTopRowFirst));
  return scan_code;
}

}  // namespace pc
