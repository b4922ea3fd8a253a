// The editor's start-up to its first frame in a pseudo-terminal, beside
// `vi -u NONE` and a plain ncurses program drawing the same frame; and one
// pass of the main loop with a key typed into a field, with the bytes the
// display sends for it (a 256-colour terminal) beside the cells that changed
// and a plain write of them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/beside.h"
#include "bench/support/changed_cells.h"
#include "bench/support/copy_ratio.h"
#include "bench/support/headless_editor.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "game/editor/help.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/term_screen.h"

namespace hl = pc::headless;

namespace {

constexpr int kColumns = 80, kRows = 50;
constexpr const char* kFrameFile = "first_frame.cells";

// The editor's working folder (its log, the Save5 slot, the first frame's
// cells), removed at exit.
std::string editor_folder;

// What the editor shows first, as its cells: the form with nothing loaded.
std::vector<uint8_t> first_frame;

// A save tree of 300 item records between other records, in the Save5 slot.
bool write_slot5() {
  std::string bytes(HEADER_SIZE, '\x01');
  for (int i = 0; i < 300; ++i) {
    bytes += record_bytes(9, std::string(19, '\0'));
    char item_name[ITEM_NAME_SIZE];
    snprintf(item_name, sizeof item_name, "Item %d", i);
    bytes += record_bytes(RECORD_ITEM, dagger_body(item_name, 0x6785));  // Dagger #1
  }
  if (mkdir("SAVE5", 0755) != 0) return false;
  FILE* f = fopen("SAVE5/SAVETREE.DAT", "wb");
  if (!f) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && written;
}

// The headless editor started as the program starts, up to its first
// present; its cells are kept and written for the ncurses yardstick.
bool start_editor() {
  editor_folder = make_scratch_dir("relkit-bench");
  if (editor_folder.empty() || chdir(editor_folder.c_str()) != 0 || !write_slot5()) return false;
  start_headless_editor();
  redraw = 1;
  show_status();
  relkit_pass();
  first_frame = screen_cells();
  FILE* f = fopen(kFrameFile, "wb");
  if (!f) return false;
  bool written = fwrite(first_frame.data(), 1, first_frame.size(), f) == first_frame.size();
  return fclose(f) == 0 && written;
}

// A program in an 80 x 50 pseudo-terminal whose other end is a libvterm
// screen: from the fork that execs it (library loading, terminfo, taking the
// terminal, its own start) until the screen shows its first whole frame.
// Each run is a new process, killed once its frame has come.
class FirstFrameReader {
 public:
  using FrameShown = std::function<bool(FirstFrameReader&)>;

  FirstFrameReader() {
    vt_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<FirstFrameReader*>(self)->cursor_visible_ = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
  }
  ~FirstFrameReader() { vterm_free(vt_); }

  // Seconds from the fork to the first frame; negative on failure.
  double run(const std::vector<std::string>& argv, const FrameShown& shown, size_t* bytes) {
    vterm_screen_reset(screen_, 1);
    cursor_visible_ = true;
    winsize ws{};
    ws.ws_col = kColumns;
    ws.ws_row = kRows;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master);
      if (slave > 2) close(slave);
      setenv("TERM", "xterm-256color", 1);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(slave);
    *bytes = 0;
    double seconds = -1;
    char buffer[16384];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      *bytes += size_t(n);
      vterm_input_write(vt_, buffer, size_t(n));
      if (shown(*this)) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return seconds;
  }

  // UTF-8 text of `width` cells from a column and row counted from 1.
  std::string text(int column, int row, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1 + i}, &cell);
      uint32_t c = cell.chars[0] ? cell.chars[0] : ' ';
      if (c < 0x80) {
        out += char(c);
      } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
      } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

// The form's last cell and the record name drawn, the cursor hidden: the
// editor's first frame is whole (and so is the ncurses program's copy).
bool form_shown(FirstFrameReader& r) {
  return !r.cursor_visible() && r.text(80, 50, 1) == "\u255d" && r.text(4, 47, 6) == "<none>";
}

// The rows vim fills with a tilde down to the last but one, and its intro.
bool vi_shown(FirstFrameReader& r) {
  if (r.text(1, kRows - 1, 1) != "~") return false;
  for (int row = 1; row < kRows; ++row)
    if (r.text(1, row, kColumns).find("Vi IMproved") != std::string::npos) return true;
  return false;
}

// The screen's text is that of the headless editor's first frame, cell by
// cell (character only).
bool shows_first_frame(FirstFrameReader& r) {
  for (int row = 1; row <= kRows; ++row) {
    std::string expected;
    char glyph[4];
    for (int column = 0; column < kColumns; ++column) {
      uint8_t c = first_frame[2 * ((row - 1) * kColumns + column)];
      expected.append(glyph, pc::cp437_to_utf8(c, glyph));
    }
    // The terminal shows a blank where the cells hold a NUL.
    std::string shown = r.text(1, row, kColumns);
    for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i] == '\0') expected[i] = ' ';
    if (shown != expected) return false;
  }
  return true;
}

void measure_first_frame(benchmark::State& state, const std::vector<std::string>& argv,
                         const FirstFrameReader::FrameShown& shown, bool same_as_editor) {
  FirstFrameReader reader;
  size_t bytes = 0;
  for (auto _ : state) {
    double seconds = reader.run(argv, shown, &bytes);
    if (seconds < 0) {
      state.SkipWithError(("no first frame from " + argv[0]).c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
  if (same_as_editor && !shows_first_frame(reader))
    state.SkipWithError("the frame is not the headless editor's first frame");
  state.counters["bytes_received"] = double(bytes);
}

// RELKIT_BENCH_BINARY names another build of the program to measure.
void BM_ExecToFirstFrameInPty(benchmark::State& state) {
  const char* other = getenv("RELKIT_BENCH_BINARY");
  measure_first_frame(state, {other && *other ? other : RELKIT_BINARY}, form_shown, true);
}
BENCHMARK(BM_ExecToFirstFrameInPty)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Yardstick: vim without a vimrc or plugins to its first screen.
void BM_ViNoVimrcToFirstFrameInPty(benchmark::State& state) {
  if (system("command -v vi >/dev/null 2>&1") != 0) {
    state.SkipWithError("vi is not on this machine: no vi -u NONE yardstick");
    return;
  }
  measure_first_frame(state, {"vi", "-u", "NONE"}, vi_shown, false);
}
BENCHMARK(BM_ViNoVimrcToFirstFrameInPty)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Yardstick: a plain ncurses program drawing the editor's first frame.
void BM_CursesSameFrameToFirstFrameInPty(benchmark::State& state) {
  measure_first_frame(state, {CURSES_FIRST_FRAME, editor_folder + "/" + kFrameFile}, form_shown,
                      true);
}
BENCHMARK(BM_CursesSameFrameToFirstFrameInPty)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The Name field focused by a click after its text, as a player does
// before adding to it.
bool focus_name_field() {
  hl::click(name.x + name.width - 1, name.y);
  relkit_pass();
  relkit_pass();
  return main_window.focus == 0;
}

// The shown item as loaded again (Alt+U) and the Name field focused anew.
bool undo_and_focus() {
  hl::key(hl::alt_key('u'), pc::kAlt | pc::kLeftAlt);
  relkit_pass();
  relkit_pass();
  return focus_name_field();
}

bool field_full() { return int(strlen(name.text)) >= name.width - 1; }

// One pass of the main loop in which a character is typed at the end of the
// Name field, on a save loaded as the Load button does it. The field is put
// back as loaded (undo, then a click into it) outside the measure whenever
// it is full. The bytes come from a run of the same keys after the timed
// loop, from the first key after the field is focused (which also puts up
// the unsaved-edits mark) to the key that fills it.
void BM_PassWithKeyTyped(benchmark::State& state) {
  static const bool ready = [] {
    load_slot5();
    return current_item != -1 && focus_name_field();
  }();
  if (!ready) {
    state.SkipWithError("the editor did not start on the save");
    return;
  }
  pc::term::ScreenPainter painter(pc::term::Colours::kVga256, "\x1b[?25l", "\x1b[?25h");
  std::string frame;
  auto restore = [&] {
    bool focused = undo_and_focus();
    frame.clear();
    painter.paint(pc::screen_view(), frame);
    return focused;
  };
  if (!restore()) {
    state.SkipWithError("the Name field did not take the focus");
    return;
  }
  for (auto _ : state) {
    if (field_full()) {
      state.PauseTiming();
      restore();
      state.ResumeTiming();
    }
    hl::key(hl::char_key('a'));
    relkit_pass();
    frame.clear();
    painter.paint(pc::screen_view(), frame);
  }
  if (main_window.focus != 0) state.SkipWithError("the Name field lost the focus");

  restore();
  CellChanges first, later;
  size_t first_bytes = 0, later_bytes = 0;
  int laters = 0;
  for (bool is_first = true; !field_full(); is_first = false) {
    std::vector<uint8_t> before = screen_cells();
    hl::key(hl::char_key('a'));
    relkit_pass();
    frame.clear();
    painter.paint(pc::screen_view(), frame);
    CellChanges changes = changed_cells(before, pc::screen_view().cells, kRows,
                                        pc::term::Colours::kVga256);
    if (is_first) {
      first = changes;
      first_bytes = frame.size();
    } else {
      later.cells += changes.cells;
      later.plain_write_bytes += changes.plain_write_bytes;
      later_bytes += frame.size();
      ++laters;
    }
  }
  const double n = laters ? double(laters) : 1.0;
  state.counters["first_key_bytes_sent"] = double(first_bytes);
  state.counters["first_key_cells_changed"] = double(first.cells);
  state.counters["first_key_plain_write"] = double(first.plain_write_bytes);
  state.counters["later_key_bytes_sent"] = double(later_bytes) / n;
  state.counters["later_key_cells_changed"] = double(later.cells) / n;
  state.counters["later_key_plain_write"] = double(later.plain_write_bytes) / n;
}
BENCHMARK(BM_PassWithKeyTyped);

void print_key_bytes(const RatioReporter& r, const char* what, const std::string& key) {
  const char* bench = "BM_PassWithKeyTyped";
  const std::string line = std::string(what) + ", " +
                           counter_figure(r, "", bench, key + "_cells_changed", "").shown +
                           " cells changed";
  print_beside(line.c_str(), counter_figure(r, "bytes sent", bench, key + "_bytes_sent", "bytes"),
               {counter_figure(r, "a plain write of them (cursor move, colours, character each)",
                               bench, key + "_plain_write", "bytes")});
}

}  // namespace

int main(int argc, char** argv) {
  BenchProgram program;
  program.set_up = [](const std::string&) {
    if (start_editor()) return true;
    fprintf(stderr, "could not start the editor in a scratch folder\n");
    return false;
  };
  program.report = [](const RatioReporter& reporter) {
    print_beside("start-up to the first frame",
                 time_figure(reporter, "relkit", "BM_ExecToFirstFrameInPty"),
                 {time_figure(reporter, "vi -u NONE", "BM_ViNoVimrcToFirstFrameInPty"),
                  time_figure(reporter, "an ncurses program drawing the same cells",
                              "BM_CursesSameFrameToFirstFrameInPty")});
    print_key_bytes(reporter, "first key typed into the Name field", "first_key");
    print_key_bytes(reporter, "a later key", "later_key");
  };
  program.tear_down = [] {
    stop_headless_editor();
    if (chdir("/") != 0 || !remove_scratch_dir(editor_folder))
      fprintf(stderr, "could not remove %s\n", editor_folder.c_str());
  };
  return bench_main(argc, argv, program);
}
