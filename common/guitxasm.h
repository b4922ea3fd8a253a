// Rectangle copies between the text screen and a buffer of cells.
#pragma once

#include <cstdint>

void get_asmtext(int16_t X, int16_t Y, int16_t W, int16_t H, uint8_t* BUF);
void put_asmtext(int16_t X, int16_t Y, int16_t W, int16_t H, const uint8_t* BUF);
