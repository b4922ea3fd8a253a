// A probe on the terminal back end: takes the terminal like the editor and
// shows every key word and mouse driver event that reaches the machine, so
// the end-to-end tests can see what a key or a click became. Row 1 counts
// the events; event n is on row 2 + (n - 1) % 48, and a line of probe.log in
// the working directory. Alt+X ends it; Ctrl+B ends it through the fatal
// report.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/genutil.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {

int events = 0;
FILE* probe_log = nullptr;

void show(int row, const char* text) {
  uint8_t* cells = pc::text_buffer() + (row - 1) * pc::kTextColumns * 2;
  for (int i = 0; i < pc::kTextColumns; ++i) {
    cells[2 * i] = uint8_t(*text ? *text++ : ' ');
    cells[2 * i + 1] = 0x07;
  }
}

void record(const char* text) {
  ++events;
  show(2 + (events - 1) % 48, text);
  char count[16];
  snprintf(count, sizeof count, "#%d", events);
  show(1, count);
  if (probe_log) {
    fprintf(probe_log, "%s\n", text);
    fflush(probe_log);
  }
}

}  // namespace

int main() {
  std::string reason;
  pc::terminal::TooSmall too_small;
  too_small.notice = [](int needed_columns, int needed_rows, int, int) {
    return std::vector<std::string>{"term_probe needs " + std::to_string(needed_columns) + " x " +
                                    std::to_string(needed_rows) + "; Alt+X ends it."};
  };
  too_small.key_word = pc::key_word(pc::scan::kX);
  too_small.key_flags = pc::kAlt | pc::kLeftAlt | pc::kRightAlt;
  if (!pc::terminal::install(too_small, &reason)) {
    fprintf(stderr, "term_probe: %s\n", reason.c_str());
    return 2;
  }
  probe_log = fopen("probe.log", "w");
  pc::set_text_mode(pc::kModeC4350);
  pc::set_cursor_visible(false);
  int last_x, last_y, ignored;
  pc::mouse_position(&last_x, &last_y, &ignored);
  show(1, "#0");
  char line[64];
  for (;;) {
    if (pc::bios_key_waiting()) {
      uint16_t word = pc::bios_read_key();
      uint16_t flags = pc::bios_shift_flags();
      snprintf(line, sizeof line, "K %04X %04X", word, flags);
      record(line);
      if (word == pc::key_word(pc::scan::kX) && (flags & pc::kAlt)) break;
      if (word == pc::key_word(pc::scan::kB, 0x02)) {  // Ctrl+B
        pc::cprintf("held back while the program has the screen\n");
        bug("The probe was asked to fail", "detail %d", 5);
      }
      continue;
    }
    int x, y, buttons;
    pc::mouse_position(&x, &y, &buttons);
    for (int button = 0; button < 3; ++button) {
      int px, py;
      while (pc::mouse_press_info(button, &px, &py)) {
        snprintf(line, sizeof line, "P %d %d %d", button, px / 8 + 1, py / 8 + 1);
        record(line);
      }
      while (pc::mouse_release_info(button, &px, &py)) {
        snprintf(line, sizeof line, "R %d %d %d", button, px / 8 + 1, py / 8 + 1);
        record(line);
      }
    }
    if (x != last_x || y != last_y) {
      snprintf(line, sizeof line, "M %d %d", x / 8 + 1, y / 8 + 1);
      record(line);
      last_x = x;
      last_y = y;
    }
  }
  pc::set_text_mode(pc::kModeC80);
  return 0;
}
