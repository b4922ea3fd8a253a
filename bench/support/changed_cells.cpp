/*
 * Compares two text frames cell by cell and adds up the length of the escape sequences that would
 * redraw the changed cells one at a time. The sum comes from really building each cell's string,
 * so it follows the colour mode and the UTF-8 length of the character.
 */
#include "bench/support/changed_cells.h"

#include "platform/backend.h"
#include "platform/cp437.h"

namespace {

constexpr int kColumns = 80;

}  // namespace

std::string plain_cell_write(int row, int column, uint8_t character, uint8_t attribute,
                             pc::term::Colours colours) {
  using pc::term::Colours;
  // Low four bits are the foreground, high four the background: 0x1E gives 14 on 1.
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x0F;
  std::string out = "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  // The leading 0 resets bold and colours left by an earlier cell.
  out += "\x1b[0;";
  switch (colours) {
    case Colours::kVga256:
      out += "38;5;" + std::to_string(pc::term::palette_index(colours, fg)) + ";48;5;" +
             std::to_string(pc::term::palette_index(colours, bg));
      break;
    case Colours::kAnsi16: {
      // Indexes 8 to 15 use the bright codes: 12 gives 94 as foreground, 104 as background.
      int f = pc::term::palette_index(colours, fg), b = pc::term::palette_index(colours, bg);
      out += std::to_string(f < 8 ? 30 + f : 90 + f - 8) + ";" +
             std::to_string(b < 8 ? 40 + b : 100 + b - 8);
      break;
    }
    case Colours::kAnsi8:
      if (fg >= 8) out += "1;";
      out += std::to_string(30 + pc::term::palette_index(colours, fg)) + ";" +
             std::to_string(40 + pc::term::palette_index(colours, bg));
      break;
  }
  out += 'm';
  char glyph[4];
  out.append(glyph, pc::cp437_to_utf8(character, glyph));
  return out;
}

CellChanges changed_cells(const std::vector<uint8_t>& before, const uint8_t* after, int rows,
                          pc::term::Colours colours) {
  CellChanges changes;
  for (int i = 0; i < rows * kColumns; ++i) {
    const uint8_t character = after[2 * i], attribute = after[2 * i + 1];
    // A `before` that is not empty must hold rows * 160 bytes.
    if (!before.empty() && before[2 * i] == character && before[2 * i + 1] == attribute) continue;
    ++changes.cells;
    changes.plain_write_bytes +=
        plain_cell_write(i / kColumns, i % kColumns, character, attribute, colours).size();
  }
  return changes;
}

std::vector<uint8_t> screen_cells() {
  pc::ScreenView view = pc::screen_view();
  return std::vector<uint8_t>(view.cells, view.cells + size_t(view.rows) * kColumns * 2);
}
