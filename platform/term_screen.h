// The display half of the terminal back end: keeps what the terminal shows
// of the 80-column text screen and, at each flush, sends only the cells that
// changed, moving the cursor only where a run of changes breaks and setting
// colours only where they change. Pure: it appends bytes to a string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace pc::term {

// The cursor home, then the whole screen erased.
inline constexpr char kClearScreen[] = "\x1b[H\x1b[2J";

enum class Colours {
  kAnsi8,     // 8 colours: bright foregrounds as bold
  kAnsi16,    // 16 colours: bright foregrounds and backgrounds
  kVga256,    // 256 colours or more: the VGA palette from the xterm cube
};
Colours colours_for(int terminfo_colours);

// The terminal colour index that stands for a VGA colour (0..15).
int palette_index(Colours colours, int vga_colour);
// The RGB value of a VGA colour, for comparing with what a terminal shows.
uint32_t vga_rgb(int vga_colour);

// The notice's lines as a terminal of `columns` x `rows` shows them: each
// wrapped at spaces to the width (a word wider than it in pieces), the empty
// lines left out when the rows are short, and only what the rows hold.
std::vector<std::string> wrap_notice(const std::vector<std::string>& lines, int columns,
                                     int rows);

class ScreenPainter {
 public:
  ScreenPainter(Colours colours, std::string cursor_hide, std::string cursor_show);

  // The terminal's contents are unknown (just taken, resized, continued):
  // the next paint clears it and sends every cell.
  void invalidate();
  void set_terminal_width(int columns) { terminal_columns_ = columns; }

  // Appends to `out` what makes the terminal show `view` at its top left.
  void paint(const ScreenView& view, std::string& out);
  // Clears the terminal and centres `lines` on it, wrapped as wrap_notice
  // does, in the terminal's own colours.
  void paint_notice(const std::vector<std::string>& lines, int columns, int rows,
                    std::string& out);
  // The terminal's own colours again (before giving it back).
  void reset_pen(std::string& out);

 private:
  struct Pen {
    int foreground = -1;  // VGA colours; -1 not known
    int background = -1;
  };
  static constexpr uint32_t kUnknownCell = 0xFFFFFFFF;

  void move_to(int row, int column, std::string& out);
  void set_pen(uint8_t attribute, std::string& out);
  bool same_pen(uint8_t attribute) const;

  Colours colours_;
  std::string cursor_hide_, cursor_show_;
  std::vector<uint32_t> shown_;  // character | attribute << 8, per cell
  std::vector<uint8_t> last_rows_;  // the cells as painted last, to skip rows quickly
  bool valid_ = false;
  Pen pen_;
  int row_ = -1, column_ = -1;  // the terminal's cursor, from 0; -1 not known
  int cursor_shown_ = -1;       // -1 not known
  int terminal_columns_ = 80;
};

}  // namespace pc::term
