// The yardstick of the display's bytes: which cells of an 80-column text
// screen changed between two frames, and what a plain write of them would
// send: for each changed cell, one cursor move to it, its colours and its
// character, with nothing carried from one cell to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term_screen.h"

struct CellChanges {
  int cells = 0;                 // cells whose character or colours differ
  size_t plain_write_bytes = 0;  // the plain write of those cells
};

// The cells of `after` (rows of 80 character, attribute pairs) that differ
// from `before`; every cell when `before` is empty (a terminal whose contents
// are unknown). Colours are written as `colours` says, in full for each cell.
CellChanges changed_cells(const std::vector<uint8_t>& before, const uint8_t* after, int rows,
                          pc::term::Colours colours);

// The plain write of one cell, columns and rows from 0.
std::string plain_cell_write(int row, int column, uint8_t character, uint8_t attribute,
                             pc::term::Colours colours);

// A copy of the cells of the machine's text screen as it stands.
std::vector<uint8_t> screen_cells();
