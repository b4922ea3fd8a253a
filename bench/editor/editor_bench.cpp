// The editor's start-up to its first frame in a pseudo-terminal, and one
// pass of the main loop with a key typed into a field: time, and the bytes
// the terminal's display sends (a 256-colour terminal).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef RELKIT_BINARY
#include <vterm.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/copy_ratio.h"
#include "bench/support/headless_editor.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/term_screen.h"

namespace hl = pc::headless;

namespace {

pc::term::ScreenPainter make_painter() {
  return pc::term::ScreenPainter(pc::term::Colours::kVga256, "\x1b[?25l", "\x1b[?25h");
}

// A save tree of 300 item records between other records.
void write_tree(const char* path) {
  std::string bytes(HEADER_SIZE, '\x01');
  for (int i = 0; i < 300; ++i) {
    bytes += record_bytes(9, std::string(19, '\0'));
    char name[ITEM_NAME_SIZE];
    snprintf(name, sizeof name, "Item %d", i);
    bytes += record_bytes(RECORD_ITEM, dagger_body(name, 0x6785));  // Dagger #1
  }
  FILE* f = fopen(path, "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// The editor's working folder (its log, the tree), removed at exit.
std::string editor_folder;

std::string scratch_folder() {
  if (editor_folder.empty()) {
    editor_folder = make_scratch_dir("relkit-bench");
    std::atexit([] { remove_scratch_dir(editor_folder); });
  }
  return editor_folder;
}

#ifdef RELKIT_BINARY
// The whole editor process in a pseudo-terminal: from the fork that execs the
// binary (library loading, terminfo, taking the terminal, building the form)
// until the terminal at the other end shows the first whole frame. Each
// iteration is a new process, killed once its frame has come.
// RELKIT_BENCH_BINARY names another build of the program to measure.
class FirstFrameReader {
 public:
  FirstFrameReader() {
    const char* other = getenv("RELKIT_BENCH_BINARY");
    binary_ = other && *other ? other : RELKIT_BINARY;
    vt_ = vterm_new(50, 80);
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
  double run(const std::string& folder, size_t* bytes) {
    vterm_screen_reset(screen_, 1);
    cursor_visible_ = true;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 50;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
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
      if (chdir(folder.c_str()) != 0) _exit(120);
      setenv("TERM", "xterm-256color", 1);
      execl(binary_, binary_, static_cast<char*>(nullptr));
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
      if (frame_shown()) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return seconds;
  }

 private:
  std::string text(int column, int row, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1 + i}, &cell);
      uint32_t c = cell.chars[0] ? cell.chars[0] : ' ';
      if (c < 0x80) {
        out += char(c);
      } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  // The form's last cell and the record name drawn, the cursor hidden: the
  // frame is whole.
  bool frame_shown() {
    return !cursor_visible_ && text(80, 50, 1) == "\u255d" && text(4, 47, 6) == "<none>";
  }

  const char* binary_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

void BM_ExecToFirstFrameInPty(benchmark::State& state) {
  std::string folder = scratch_folder();
  FirstFrameReader reader;
  size_t bytes = 0;
  for (auto _ : state) {
    double seconds = reader.run(folder, &bytes);
    if (seconds < 0) {
      state.SkipWithError("no first frame from the program");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["bytes_received"] = double(bytes);
}
BENCHMARK(BM_ExecToFirstFrameInPty)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

// One pass of the main loop in which a character is typed into the Name
// field, on a loaded save showing an item, and the bytes the display sends
// for it.
// The editor is built once per process; the benchmark runs several times.
bool start_editor_on_a_save() {
  std::string folder = scratch_folder();
  if (chdir(folder.c_str()) != 0) return false;
  hl::install();
  hl::echo_console(false);
  relkit_init();
  main_window.draw();
  write_tree("savetree.dat");
  if (!load_save_tree("savetree.dat")) return false;
  post_values();
  redraw = 1;
  relkit_pass();
  hl::click(16, 3);  // into the Name field
  relkit_pass();
  relkit_pass();
  return main_window.focus == 0;
}

void BM_PassWithKeyTyped(benchmark::State& state) {
  static const bool ready = start_editor_on_a_save();
  if (!ready) {
    state.SkipWithError("the editor did not start on the save");
    return;
  }
  name.change_text("");
  name.cursor = 0;
  name.draw_text();
  static pc::term::ScreenPainter painter = make_painter();
  std::string frame;
  painter.paint(pc::screen_view(), frame);
  // Bytes of the first key in the empty field (which moves the cursor there)
  // and of each later one, apart.
  size_t first_bytes = 0, firsts = 0, later_bytes = 0, laters = 0;
  int typed = 0;  // characters in the field
  for (auto _ : state) {
    if (typed == 30) {  // the field holds 31 characters
      // Emptied and shown outside the measure: its bytes belong to no key.
      state.PauseTiming();
      name.change_text("");
      name.cursor = 0;
      name.draw_text();
      frame.clear();
      painter.paint(pc::screen_view(), frame);
      typed = 0;
      state.ResumeTiming();
    }
    hl::key(hl::char_key('a'));
    relkit_pass();
    frame.clear();
    painter.paint(pc::screen_view(), frame);
    if (typed++ == 0) {
      first_bytes += frame.size();
      ++firsts;
    } else {
      later_bytes += frame.size();
      ++laters;
    }
  }
  state.counters["bytes_sent_first_key"] = double(first_bytes) / double(firsts ? firsts : 1);
  state.counters["bytes_sent_later_key"] = double(later_bytes) / double(laters ? laters : 1);
  if (main_window.focus != 0) state.SkipWithError("the Name field lost the focus");
}
BENCHMARK(BM_PassWithKeyTyped);

}  // namespace

BENCHMARK_MAIN();
