/*
 * Exercises the routines that copy rectangles of text cells between the screen buffer and memory.
 * A patterned screen is saved, damaged and restored, then compared byte by byte, and rectangles
 * that are empty or leave the screen must copy nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/guitxasm.h"
#include "common/screen.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

void fill_pattern() {
  for (int i = 0; i < 80 * 50; ++i) {
    textvga_ptr[2 * i] = uint8_t(i * 7);
    textvga_ptr[2 * i + 1] = uint8_t(i * 13 + 1);
  }
}

TEST(Screen, PointersAndSchemes) {
  EXPECT_EQ(textvga_ptr, screen_ptr);
  EXPECT_EQ(screen_ptr, pc::text_buffer());
  EXPECT_EQ(cell_offset(1, 1), 0);
  // Columns and rows count from 1 and a cell takes two bytes: (2 - 1) * 80 + (80 - 1) = 159 cells
  // come before it.
  EXPECT_EQ(cell_offset(80, 2), 2 * 159);
  EXPECT_EQ(sizeof(COLOR_TYPE), 6u);
  EXPECT_EQ(grph_colors.b[0], 0xB8);
  EXPECT_EQ(draglist_colors.b[4], 0x20);
}

TEST(Screen, RectangleSavedAndRestoredByteForByte) {
  pc::headless::install();
  pc::set_text_mode(pc::kModeC4350);
  fill_pattern();
  std::vector<uint8_t> before(textvga_ptr, textvga_ptr + 8000);
  std::vector<uint8_t> saved(8 * 5 * 2);
  get_asmtext(10, 20, 8, 5, saved.data());
  EXPECT_EQ(saved[0], textvga_ptr[cell_offset(10, 20)]);
  // Eight cells of two bytes make a saved row 16 bytes long, with no gap before the next.
  EXPECT_EQ(saved[2 * 8], textvga_ptr[cell_offset(10, 21)]) << "rows follow one another";
  for (int r = 20; r < 25; ++r)
    for (int c = 10; c < 18; ++c) textvga_ptr[cell_offset(c, r)] = 'X';
  put_asmtext(10, 20, 8, 5, saved.data());
  EXPECT_EQ(std::vector<uint8_t>(textvga_ptr, textvga_ptr + 8000), before);
}

TEST(Screen, WholeScreenAndDegenerateRectangles) {
  pc::headless::install();
  fill_pattern();
  std::vector<uint8_t> whole(8000);
  get_asmtext(1, 1, 80, 50, whole.data());
  EXPECT_EQ(std::vector<uint8_t>(textvga_ptr, textvga_ptr + 8000), whole);

  std::vector<uint8_t> untouched(16, 0xEE);
  get_asmtext(5, 5, 0, 3, untouched.data());
  EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xEE)) << "width 0 copies nothing";
  // Columns 75 to 84 would run past column 80, and the 20 bytes would not fit in this vector of
  // 16.
  get_asmtext(75, 1, 10, 1, untouched.data());
  get_asmtext(1, 400, 4, 1, untouched.data());
  EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xEE)) << "outside the buffer: nothing";
  std::vector<uint8_t> row(4);
  get_asmtext(3, 2, 2, 1, row.data());
  EXPECT_EQ(row[0], textvga_ptr[cell_offset(3, 2)]);
  // Byte 3 is the attribute of the second cell, since each character is followed by its attribute.
  EXPECT_EQ(row[3], textvga_ptr[cell_offset(4, 2) + 1]);
}

}  // namespace
