// The display: what the painter sends, read back through libvterm, must be
// the text screen, after a full paint and after any later changes; colours
// as the VGA palette where the terminal allows it.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/term_screen.h"
#include "tests/support/vterm_session.h"

namespace {

using pc::term::Colours;
using pc::term::ScreenPainter;

// Shared by the terminal and the Screen buffer, because mismatch() walks both with the same
// coordinates.
constexpr int kRows = 50;

// A terminal of exactly 80 x 50 that takes what the painter sends.
class Terminal {
 public:
  Terminal() : vt_(vterm_new(kRows, 80)) {
    // Painted characters are compared as code points with kCp437, so multi-byte sequences have to
    // be decoded rather than stored byte by byte.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm wants the screen reset before its first use; the 1 asks for a hard reset.
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  void take(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // Takes 1-based column and row, as the tests count them, and turns them into libvterm's 0-based
  // position, row first: cell(5, 5) reads {4, 4}.
  VTermScreenCell cell(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  // Unlike cell(), this answers in libvterm's 0-based coordinates, so column 17, row 9 comes back
  // as col 16, row 8.
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }

 private:
  VTerm* vt_;
  // Belongs to vt_ and goes with it in vterm_free, so it is not freed on its own.
  VTermScreen* screen_;
};

struct Screen {
  // Row by row, two bytes a cell, character first and then attribute. Column 5, row 5 starts at
  // byte (4 * 80 + 4) * 2 = 648. The array has no initial values; varied_screen() fills it.
  uint8_t cells[80 * kRows * 2];
  bool cursor_visible = false;
  int cursor_column = 1, cursor_row = 1;
  void set(int column, int row, uint8_t ch, uint8_t attr) {
    cells[((row - 1) * 80 + column - 1) * 2] = ch;
    cells[((row - 1) * 80 + column - 1) * 2 + 1] = attr;
  }
  pc::ScreenView view() const {
    return pc::ScreenView{cells, 80, kRows, pc::kModeC4350, cursor_column, cursor_row, cursor_visible};
  }
};

// Every character and every attribute somewhere on the screen.
Screen varied_screen() {
  Screen s;
  // 7 and 13 are odd, so their multiples run through all 256 byte values before repeating:
  // characters within 256 cells, attributes, which change every third cell, within 768. Cell 40
  // gets character 280 - 256 = 24 and attribute 13 * 13 = 0xA9.
  for (int i = 0; i < 80 * kRows; ++i) {
    s.cells[2 * i] = uint8_t(i * 7);
    s.cells[2 * i + 1] = uint8_t((i / 3) * 13);
  }
  return s;
}

// What the terminal shows at a cell is what the screen holds there.
std::string mismatch(const Terminal& t, const Screen& s, Colours colours) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      uint8_t ch = s.cells[((row - 1) * 80 + column - 1) * 2];
      uint8_t attr = s.cells[((row - 1) * 80 + column - 1) * 2 + 1];
      VTermScreenCell c = t.cell(column, row);
      // libvterm reports a cell without a character as 0, which looks the same as a space.
      char32_t shown = c.chars[0] ? c.chars[0] : U' ';
      int fg = attr & 15, bg = attr >> 4;
      // With eight colours there is no bright background, so its high bit is dropped: attribute
      // 0x9E is expected on background 1, not 9. A bright foreground has to show as bold instead.
      if (colours == Colours::kAnsi8) bg &= 7;
      int want_fg = pc::term::palette_index(colours, fg);
      int want_bg = pc::term::palette_index(colours, bg);
      // The colour is a union, so its index is compared only after the indexed check has passed.
      bool ok = shown == pc::kCp437[ch] && VTERM_COLOR_IS_INDEXED(&c.fg) &&
                VTERM_COLOR_IS_INDEXED(&c.bg) && c.fg.indexed.idx == want_fg &&
                c.bg.indexed.idx == want_bg &&
                (colours != Colours::kAnsi8 || bool(c.attrs.bold) == (fg >= 8));
      if (!ok) {
        char text[160];
        snprintf(text, sizeof text, "cell %d,%d: byte %02X attr %02X shows U+%04X fg %d bg %d bold %d",
                 column, row, ch, attr, unsigned(shown), c.fg.indexed.idx, c.bg.indexed.idx,
                 int(c.attrs.bold));
        return text;
      }
    }
  }
  return "";
}

}  // namespace
namespace pc::term {
// Stands in the namespace of Colours, outside the unnamed one, because GoogleTest finds PrintTo
// through the argument's type.
void PrintTo(Colours c, std::ostream* os) {
  *os << (c == Colours::kAnsi8 ? "8 colours" : c == Colours::kAnsi16 ? "16 colours" : "256 colours");
}
}  // namespace pc::term
namespace {

class EveryColourDepth : public ::testing::TestWithParam<Colours> {};

TEST_P(EveryColourDepth, TheTerminalShowsTheScreenAfterAFullPaintAndAfterChanges) {
  Colours colours = GetParam();
  Terminal terminal;
  // The hide sequence comes first, then the show sequence.
  ScreenPainter painter(colours, "\x1b[?25l", "\x1b[?25h");
  Screen screen = varied_screen();
  std::string out;
  painter.paint(screen.view(), out);
  terminal.take(out);
  EXPECT_EQ(mismatch(terminal, screen, colours), "") << "full paint";

  out.clear();
  painter.paint(screen.view(), out);
  EXPECT_EQ(out, "") << "nothing changed, nothing sent";

  // Changes of every shape: single cells, runs, gaps of one to five cells,
  // the last column (where the cursor waits to wrap) and the last cell.
  const int changes[][2] = {{1, 1},  {2, 1},  {4, 1},  {8, 1},  {80, 1}, {1, 2},  {79, 10},
                            {80, 10}, {10, 20}, {11, 20}, {12, 20}, {16, 20}, {40, 33}, {80, 50}};
  int k = 0;
  for (auto [column, row] : changes) {
    // Adding 0x11 moves both colours at each step: 0x1E, 0x2F, 0x40, up to 0xFB for the fourteenth
    // change.
    screen.set(column, row, uint8_t(0xB0 + k), uint8_t(0x1E + k * 0x11));
    ++k;
  }
  for (int column = 20; column <= 60; ++column) screen.set(column, 40, 'x', 0x4F);
  out.clear();
  painter.paint(screen.view(), out);
  // The same terminal goes on from the first paint, so the comparison also catches cells the
  // update disturbed without meaning to.
  terminal.take(out);
  EXPECT_EQ(mismatch(terminal, screen, colours), "") << "after changes";
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "changes only, no full repaint";

  painter.invalidate();  // e.g. after a resize
  out.clear();
  painter.paint(screen.view(), out);
  // This terminal saw none of the earlier paints, so the bytes of this one alone must build the
  // whole screen and cover the old text.
  Terminal fresh;
  fresh.take("garbage\r\nfrom before");
  fresh.take(out);
  EXPECT_EQ(mismatch(fresh, screen, colours), "") << "repaint after invalidate";
}

INSTANTIATE_TEST_SUITE_P(Depths, EveryColourDepth,
                         ::testing::Values(Colours::kAnsi8, Colours::kAnsi16, Colours::kVga256),
                         [](const auto& info) {
                           switch (info.param) {
                             case Colours::kAnsi8: return std::string("Ansi8");
                             case Colours::kAnsi16: return std::string("Ansi16");
                             case Colours::kVga256: return std::string("Vga256");
                           }
                           return std::string();
                         });

TEST(TerminalColours, OnA256ColourTerminalEachVgaColourIsCloseToItsVgaValue) {
  for (int vga = 0; vga < 16; ++vga) {
    uint32_t want = pc::term::vga_rgb(vga);
    uint32_t shown = e2e::xterm_rgb(pc::term::palette_index(Colours::kVga256, vga));
    // Each colour byte is compared by itself, so a large error in one cannot hide behind the
    // others: 170 against 175 passes, 170 against 181 does not.
    for (int shift : {16, 8, 0}) {
      int a = int(want >> shift & 0xFF), b = int(shown >> shift & 0xFF);
      EXPECT_LE(std::abs(a - b), 10) << "VGA colour " << vga;
    }
  }
}

TEST(TerminalColours, TheBlinkBitIsABrightBackgroundWhereTheTerminalHasOne) {
  for (Colours colours : {Colours::kAnsi16, Colours::kVga256}) {
    Terminal terminal;
    ScreenPainter painter(colours, "", "");
    Screen screen = varied_screen();
    // The high digit 9 is blue with the top bit set, and that bit must arrive as palette entry 9
    // and not as the blink attribute.
    screen.set(5, 5, 'B', 0x9E);  // yellow on blue, blinking
    std::string out;
    painter.paint(screen.view(), out);
    terminal.take(out);
    VTermScreenCell c = terminal.cell(5, 5);
    EXPECT_EQ(c.bg.indexed.idx, pc::term::palette_index(colours, 9)) << "light blue";
    EXPECT_FALSE(c.attrs.blink);
  }
}

TEST(TerminalCursor, TheCursorIsShownWhereTheProgramPutsItAndOnlyThen) {
  Terminal terminal;
  ScreenPainter painter(Colours::kVga256, "\x1b[?25l", "\x1b[?25h");
  Screen screen = varied_screen();
  screen.cursor_visible = true;
  screen.cursor_column = 17;
  screen.cursor_row = 9;
  std::string out;
  painter.paint(screen.view(), out);
  terminal.take(out);
  EXPECT_EQ(terminal.cursor().col, 16);
  EXPECT_EQ(terminal.cursor().row, 8);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);

  screen.cursor_visible = false;
  screen.set(30, 30, 'q', 0x07);
  out.clear();
  painter.paint(screen.view(), out);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  out.clear();
  // The painter has to remember that the cursor is hidden; repeating the hide sequence at each
  // paint would make this output non-empty.
  painter.paint(screen.view(), out);
  EXPECT_EQ(out, "") << "hidden already";
}

TEST(TerminalNotice, IsCentredAndTheNextPaintIsWhole) {
  Terminal terminal;
  ScreenPainter painter(Colours::kVga256, "", "");
  std::string out;
  // The size given here is 80 x 24, though the terminal has 50 rows. "abcd" leaves 76 columns, 38
  // on each side, so it starts in column 39; "xy" starts in column 40. Two lines leave 22 rows, 11
  // above, hence rows 12 and 13.
  painter.paint_notice({"abcd", "xy"}, 80, 24, out);
  terminal.take(out);
  EXPECT_EQ(terminal.cell(39, 12).chars[0], U'a');
  EXPECT_EQ(terminal.cell(40, 13).chars[0], U'x');
  Screen screen = varied_screen();
  out.clear();
  // No invalidate() comes in between: the paint itself must replace the notice.
  painter.paint(screen.view(), out);
  terminal.take(out);
  EXPECT_EQ(mismatch(terminal, screen, Colours::kVga256), "");
}

struct WrapCase {
  const char* name;
  std::vector<std::string> lines;
  int columns, rows;
  std::vector<std::string> shown;
};

TEST(TerminalNotice, IsWrappedAtSpacesToTheWidth) {
  // In the four-column case "ijk z" would need five columns, so z gets its own row. In the 2 x 4
  // case wrapping gives six rows, two of them empty, and dropping those leaves exactly four.
  const WrapCase cases[] = {
      {"fits as it is", {"one two", "", "three"}, 20, 5, {"one two", "", "three"}},
      {"wraps at the last space that fits", {"aaa bbb ccc ddd"}, 8, 5, {"aaa bbb", "ccc ddd"}},
      {"a word as wide as the terminal", {"abcdefgh ij"}, 8, 5, {"abcdefgh", "ij"}},
      {"a wider word in pieces", {"xy abcdefghijk z"}, 4, 9, {"xy", "abcd", "efgh", "ijk", "z"}},
      {"runs of spaces are one break", {"a   b"}, 1, 5, {"a", "b"}},
      {"empty lines go first when rows are short",
       {"aa bb", "", "cc", "", "dd"}, 2, 4, {"aa", "bb", "cc", "dd"}},
      {"then the rows that do not fit", {"aa bb cc dd"}, 2, 3, {"aa", "bb", "cc"}},
      {"no room at all", {"aa"}, 0, 3, {}},
  };
  for (const WrapCase& c : cases)
    EXPECT_EQ(pc::term::wrap_notice(c.lines, c.columns, c.rows), c.shown) << c.name;
}

TEST(TerminalNotice, WrappedLinesAreEachCentred) {
  Terminal terminal;
  ScreenPainter painter(Colours::kVga256, "", "");
  std::string out;
  // "Relkit needs a" is 14 wide and " larger" would make it 21, so the break falls there. The
  // second line is 15 wide; of the five spare columns two go left and three right.
  painter.paint_notice({"Relkit needs a larger terminal"}, 20, 10, out);
  terminal.take(out);
  // Reads just the 20 columns the notice was given, with unwritten cells as spaces, so that the
  // margins on both sides can be compared.
  auto row_text = [&](int row) {
    std::string text;
    for (int column = 1; column <= 20; ++column) {
      char32_t c = terminal.cell(column, row).chars[0];
      text += c ? char(c) : ' ';
    }
    return text;
  };
  EXPECT_EQ(row_text(5), "   Relkit needs a   ");
  EXPECT_EQ(row_text(6), "  larger terminal   ");
}

}  // namespace
