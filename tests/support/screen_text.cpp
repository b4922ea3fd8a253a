/*
 * Turns a rectangle of headless cells into a string, as characters or as attribute letters, with
 * '\n' between rows and none after the last, so a height of zero gives an empty string.
 */
#include "tests/support/screen_text.h"

#include "platform/cp437.h"
#include "platform/headless.h"

std::string screen_text(int column, int row, int width, int height) {
  // Row by row: a cell holding 0x0A is a character (◙), not a line break.
  std::string s;
  for (int r = 0; r < height; ++r) {
    if (r) s += '\n';
    s += pc::cp437_to_utf8(pc::headless::text(column, row + r, width));
  }
  return s;
}

std::string screen_attrs(int column, int row, int width, int height, const std::string& legend,
                         const std::basic_string<uint8_t>& legend_attrs) {
  std::string s;
  for (int r = 0; r < height; ++r) {
    if (r) s += '\n';
    for (int c = 0; c < width; ++c) {
      uint8_t a = pc::headless::cell(column + c, row + r).attr;
      size_t i = legend_attrs.find(a);
      // The second test covers a legend shorter than its attribute list.
      s += i == std::string::npos || i >= legend.size() ? '?' : legend[i];
    }
  }
  return s;
}
