// A value kept inside 16 bits.
#pragma once

#include <cstdint>

// A value outside int16_t's range becomes its nearest end; a floating-point
// one inside it is truncated, as the conversion to int did.
template <class Number>
int16_t clamp16(Number v) {
  if (v < INT16_MIN) return INT16_MIN;
  if (v > INT16_MAX) return INT16_MAX;
  return int16_t(v);
}
