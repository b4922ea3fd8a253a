/*
 * Turns a PC text screen of character and attribute byte pairs into escape sequences and UTF-8,
 * appended to a string for the caller to send. ScreenPainter remembers which cells the terminal
 * shows, where its cursor stands and which colours are set, so paint writes little beyond the
 * cells that changed. That memory holds only while the output reaches the terminal in order and
 * nothing else writes there; otherwise invalidate must come before the next paint. paint_notice
 * puts centred text in place of the picture and leaves the memory invalid, so the following paint
 * starts from a cleared screen.
 */
#include "platform/term_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/pc.h"

namespace pc::term {
namespace {

// Sizes shown_ and last_rows_; paint clamps the view to it, so a taller view cannot index past
// them.
constexpr int kMaxRows = 50;

// VGA colour numbers count blue, green, red; ANSI ones red, green, blue.
const int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Nearest entries of the xterm 256-colour palette: the 6x6x6 cube at levels
// 0, 95, 135, 175, 215, 255 and the grey ramp 8 + 10 n. VGA's 0xAA lands on
// 175 and 0x55 on 95; the two greys come from the ramp.
const int kXterm256Of[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};

const uint32_t kVgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Digits come out lowest first and are then copied in reverse; the do loop lets 0 yield one digit.
// n must not be negative.
void append_number(std::string& out, int n) {
  char digits[12];
  int length = 0;
  do {
    digits[length++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (length > 0) out += digits[--length];
}

int foreground_of(uint8_t attribute) { return attribute & 0x0F; }
// The blink bit shows as a bright background.
int background_of(uint8_t attribute) { return (attribute >> 4) & 0x0F; }

}  // namespace

Colours colours_for(int terminfo_colours) {
  if (terminfo_colours >= 256) return Colours::kVga256;
  if (terminfo_colours >= 16) return Colours::kAnsi16;
  return Colours::kAnsi8;
}

// Light red, 12, becomes 203 in the 256-colour palette, 1 + 8 = 9 with 16 colours and plain red 1
// with 8, where the bright bit is lost.
int palette_index(Colours colours, int vga_colour) {
  vga_colour &= 15;
  switch (colours) {
    case Colours::kVga256: return kXterm256Of[vga_colour];
    case Colours::kAnsi16: return kAnsiOf[vga_colour & 7] + (vga_colour & 8);
    case Colours::kAnsi8: break;
  }
  return kAnsiOf[vga_colour & 7];
}

uint32_t vga_rgb(int vga_colour) { return kVgaRgb[vga_colour & 15]; }

ScreenPainter::ScreenPainter(Colours colours, std::string cursor_hide, std::string cursor_show)
    : colours_(colours),
      cursor_hide_(std::move(cursor_hide)),
      cursor_show_(std::move(cursor_show)),
      shown_(size_t(kTextColumns) * kMaxRows, kUnknownCell),
      last_rows_(size_t(kTextColumns) * kMaxRows * 2, 0) {}

// The -1 matches neither shown nor hidden, so the next paint sends the cursor's state again
// whichever it is.
void ScreenPainter::invalidate() {
  valid_ = false;
  cursor_shown_ = -1;
}

// Takes positions from 0, while the terminal counts from 1. From column 4 to 9 in the same row
// gives ESC [ 5 C; row 2, column 0 gives ESC [ 3 H. An unknown position (-1) forces the absolute
// form.
void ScreenPainter::move_to(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  if (row == row_ && column_ >= 0 && column > column_) {
    out += "\x1b[";
    if (column - column_ > 1) append_number(out, column - column_);
    out += 'C';
  } else {
    out += "\x1b[";
    append_number(out, row + 1);
    if (column > 0) {
      out += ';';
      append_number(out, column + 1);
    }
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

// With 8 colours the background's bright bit cannot be shown, so 0x9F and 0x1F count as the same
// pen. set_pen masks it likewise before storing.
bool ScreenPainter::same_pen(uint8_t attribute) const {
  int fg = foreground_of(attribute), bg = background_of(attribute);
  if (colours_ == Colours::kAnsi8) bg &= 7;
  return fg == pen_.foreground && bg == pen_.background;
}

// Sends only what differs from the current pen. With 8 colours and an unknown pen, 0x1E gives ESC
// [ 0;1;33;44 m; a following 0x17 gives just ESC [ 22;37 m.
void ScreenPainter::set_pen(uint8_t attribute, std::string& out) {
  if (same_pen(attribute)) return;
  int fg = foreground_of(attribute), bg = background_of(attribute);
  if (colours_ == Colours::kAnsi8) bg &= 7;
  bool fresh = pen_.foreground < 0 || pen_.background < 0;
  out += "\x1b[";
  bool first = true;
  auto part = [&](const char* text, int number) {
    if (!first) out += ';';
    first = false;
    out += text;
    if (number >= 0) append_number(out, number);
  };
  if (fresh) part("0", -1);
  if (fresh || fg != pen_.foreground) {
    switch (colours_) {
      case Colours::kVga256: part("38;5;", kXterm256Of[fg]); break;
      case Colours::kAnsi16: part("", fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg & 7]); break;
      case Colours::kAnsi8:
        // Bold stands in for bright. After the 0 of a fresh pen it is already off, so 22 is needed
        // only when going from a bright colour to a dark one.
        if (fresh ? fg >= 8 : (fg >= 8) != (pen_.foreground >= 8)) part(fg >= 8 ? "1" : "22", -1);
        part("", 30 + kAnsiOf[fg & 7]);
        break;
    }
  }
  if (fresh || bg != pen_.background) {
    switch (colours_) {
      case Colours::kVga256: part("48;5;", kXterm256Of[bg]); break;
      case Colours::kAnsi16: part("", bg < 8 ? 40 + kAnsiOf[bg] : 100 + kAnsiOf[bg & 7]); break;
      case Colours::kAnsi8: part("", 40 + kAnsiOf[bg]); break;
    }
  }
  out += 'm';
  pen_.foreground = fg;
  pen_.background = bg;
}

void ScreenPainter::reset_pen(std::string& out) {
  out += "\x1b[0m";
  pen_ = Pen{};
}

void ScreenPainter::paint(const ScreenView& view, std::string& out) {
  if (!valid_) {
    // Colours go first because many terminals clear to the current background colour.
    reset_pen(out);
    out += kClearScreen;
    row_ = column_ = 0;
    std::fill(shown_.begin(), shown_.end(), kUnknownCell);
    valid_ = true;
  }
  int rows = std::min(view.rows, kMaxRows);
  char glyph[4];
  for (int row = 0; row < rows; ++row) {
    const uint8_t* line = view.cells + size_t(row) * kTextColumns * 2;
    uint8_t* last = &last_rows_[size_t(row) * kTextColumns * 2];
    // Most rows of most frames are unchanged.
    if (shown_[size_t(row) * kTextColumns] != kUnknownCell &&
        memcmp(line, last, size_t(kTextColumns) * 2) == 0)
      continue;
    // A row is always finished once begun, so a known first cell means the whole row is known and
    // the comparison above may skip it.
    memcpy(last, line, size_t(kTextColumns) * 2);
    uint32_t* shown = &shown_[size_t(row) * kTextColumns];
    for (int column = 0; column < kTextColumns; ++column) {
      uint32_t cell = uint32_t(line[2 * column]) | uint32_t(line[2 * column + 1]) << 8;
      if (shown[column] == cell) continue;
      // A short gap of unchanged cells in the current colours costs less
      // written again than a cursor move over it.
      if (row == row_ && column_ >= 0 && column > column_ && column - column_ <= 3) {
        // The gap's cells were just found equal to what is shown, so rewriting them changes
        // nothing. The limit is 3 bytes, the length of ESC [ C: three ASCII characters pass, or
        // one box-drawing glyph, but not two.
        bool bridge = true;
        size_t bytes = 0;
        for (int k = column_; k < column && bridge; ++k) {
          bridge = same_pen(line[2 * k + 1]);
          bytes += cp437_to_utf8(line[2 * k], glyph);
        }
        if (bridge && bytes <= 3) {
          for (int k = column_; k < column; ++k) out.append(glyph, cp437_to_utf8(line[2 * k], glyph));
          column_ = column;
        }
      }
      move_to(row, column, out);
      set_pen(line[2 * column + 1], out);
      // The length argument fills glyph before append reads from it.
      out.append(glyph, cp437_to_utf8(line[2 * column], glyph));
      shown[column] = cell;
      // After the last column the cursor waits to wrap: its place is not known.
      column_ = column + 1 < terminal_columns_ ? column + 1 : -1;
      if (column_ < 0) row_ = -1;
    }
  }
  // The view counts the cursor from 1. A cursor outside the painted rows is hidden, and the show
  // or hide string is sent only on a change.
  if (view.cursor_visible && view.cursor_row >= 1 && view.cursor_row <= rows) {
    move_to(view.cursor_row - 1, view.cursor_column - 1, out);
    if (cursor_shown_ != 1) out += cursor_show_;
    cursor_shown_ = 1;
  } else {
    if (cursor_shown_ != 0) out += cursor_hide_;
    cursor_shown_ = 0;
  }
}

// Fills rows word by word, collapsing runs of spaces; at width 10 "the quick brown" becomes "the
// quick" and "brown". Widths count bytes, one column each.
std::vector<std::string> wrap_notice(const std::vector<std::string>& lines, int columns,
                                     int rows) {
  std::vector<std::string> wrapped;
  if (columns < 1 || rows < 1) return wrapped;
  const size_t width = size_t(columns);
  for (const std::string& line : lines) {
    std::string row;
    size_t at = 0;
    bool any = false;
    while (at < line.size()) {
      size_t start = line.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      std::string word = line.substr(start, end - start);
      at = end;
      if (!row.empty() && row.size() + 1 + word.size() > width) {
        wrapped.push_back(row);
        row.clear();
      }
      // At width 10 a word of 25 gives two full rows, and its last 5 characters start a row that
      // later words may join.
      while (word.size() > width) {  // wider than the terminal: in pieces
        if (!row.empty()) wrapped.push_back(row);
        wrapped.push_back(word.substr(0, width));
        word.erase(0, width);
        row.clear();
      }
      row += (row.empty() ? "" : " ") + word;
      any = true;
    }
    // A blank input line is kept as an empty row, for spacing.
    if (!row.empty() || !any) wrapped.push_back(row);
  }
  // When the text is too tall, the blank rows are given up first, and only then are rows cut from
  // the end.
  if (wrapped.size() > size_t(rows))
    wrapped.erase(std::remove(wrapped.begin(), wrapped.end(), std::string()), wrapped.end());
  if (wrapped.size() > size_t(rows)) wrapped.resize(size_t(rows));
  return wrapped;
}

void ScreenPainter::paint_notice(const std::vector<std::string>& notice, int columns, int rows,
                                 std::string& out) {
  reset_pen(out);
  out += kClearScreen;
  const std::vector<std::string> lines = wrap_notice(notice, columns, rows);
  // Three lines on 24 rows start at row 10; the clamp to 0 keeps the position on the screen.
  int top = std::max(0, (rows - int(lines.size())) / 2);
  for (size_t i = 0; i < lines.size() && top + int(i) < rows; ++i) {
    const std::string& text = lines[i];
    int left = std::max(0, (columns - int(text.size())) / 2);
    // Text moves the cursor without row_ and column_ following, so each line is addressed
    // absolutely.
    row_ = column_ = -1;
    move_to(top + int(i), left, out);
    out += text;
  }
  row_ = column_ = -1;
  if (cursor_shown_ != 0) out += cursor_hide_;
  cursor_shown_ = 0;
  valid_ = false;
}

}  // namespace pc::term
