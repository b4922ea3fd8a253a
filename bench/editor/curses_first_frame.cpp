// A yardstick of the editor's start-up: a plain ncurses program that draws
// the cells of a text screen (80 x 50 character and attribute pairs, as the
// file named on its command line holds them) in the editor's 256-colour
// palette, hides the cursor and waits for ever. It does what a terminal
// program must do for a first frame and nothing of the editor's own work.
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/term_screen.h"

int main(int argc, char** argv) {
  constexpr int kColumns = 80, kRows = 50;
  static unsigned char cells[kColumns * kRows * 2];
  FILE* f = argc > 1 ? std::fopen(argv[1], "rb") : nullptr;
  if (!f || std::fread(cells, 1, sizeof cells, f) != sizeof cells) return 2;
  std::fclose(f);

  std::setlocale(LC_ALL, "C.UTF-8");
  initscr();
  raw();
  noecho();
  start_color();
  curs_set(0);
  bool paired[256] = {};
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const unsigned char* cell = &cells[2 * (row * kColumns + column)];
      const int attribute = cell[1];
      if (!paired[attribute]) {
        using pc::term::Colours;
        init_pair(short(attribute + 1), short(pc::term::palette_index(Colours::kVga256, attribute & 15)),
                  short(pc::term::palette_index(Colours::kVga256, attribute >> 4)));
        paired[attribute] = true;
      }
      wchar_t glyph[2] = {wchar_t(pc::kCp437[cell[0]]), 0};
      cchar_t c;
      setcchar(&c, glyph, A_NORMAL, short(attribute + 1), nullptr);
      mvadd_wch(row, column, &c);  // the last cell leaves the cursor nowhere: not an error here
    }
  }
  refresh();
  for (;;) pause();
}
