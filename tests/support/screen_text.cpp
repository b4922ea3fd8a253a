#include "tests/support/screen_text.h"

#include "platform/cp437.h"
#include "platform/headless.h"

std::string screen_text(int column, int row, int width, int height) {
  return pc::cp437_to_utf8(pc::headless::rect(column, row, width, height));
}

std::string screen_attrs(int column, int row, int width, int height, const std::string& legend,
                         const std::basic_string<uint8_t>& legend_attrs) {
  std::string s;
  for (int r = 0; r < height; ++r) {
    if (r) s += '\n';
    for (int c = 0; c < width; ++c) {
      uint8_t a = pc::headless::cell(column + c, row + r).attr;
      size_t i = legend_attrs.find(a);
      s += i == std::string::npos || i >= legend.size() ? '?' : legend[i];
    }
  }
  return s;
}
