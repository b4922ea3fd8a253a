// The editor's start-up to its first drawn frame, and one pass of the main
// loop with a key typed into a field: time, and the bytes the terminal's
// display sends for the frame (a 256-colour terminal).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/copy_ratio.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/relkit.h"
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
  std::string bytes(19, '\x01');
  auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF);
  };
  for (int i = 0; i < 300; ++i) {
    put32(20);
    bytes += char(9);
    bytes += std::string(19, '\0');
    std::string body(177, '\0');
    snprintf(&body[70], 32, "Item %d", i);
    body[102] = 3;                      // a dagger
    body[120] = char(0x85), body[121] = 0x67;  // Dagger #1
    for (int s = 0; s < 40; ++s) body[137 + s] = char(0xFF);
    put32(178);
    bytes += char(2);
    bytes += body;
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

// The editor starts once per process: each start-up runs in a child of its
// own, which reports how long it took.
void BM_StartupToFirstFrame(benchmark::State& state) {
  std::string folder = scratch_folder();
  for (auto _ : state) {
    int report[2];
    if (pipe(report) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(report[0]);
      if (chdir(folder.c_str()) != 0) _exit(3);
      hl::install();
      hl::echo_console(false);
      auto start = std::chrono::steady_clock::now();
      open_log_file("relkit.log");
      relkit_init();
      main_window.draw();
      post_values();
      redraw = 1;
      relkit_pass();  // the first pass draws the fields
      pc::term::ScreenPainter painter = make_painter();
      std::string frame;
      painter.paint(pc::screen_view(), frame);
      double result[2] = {
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          double(frame.size())};
      ssize_t written = write(report[1], result, sizeof result);
      _exit(written == sizeof result ? 0 : 4);
    }
    close(report[1]);
    double result[2] = {};
    ssize_t got = read(report[0], result, sizeof result);
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the start-up child failed");
      return;
    }
    state.SetIterationTime(result[0]);
    state.counters["bytes_sent"] = result[1];
  }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One pass of the main loop in which a character is typed into the Name
// field, on a loaded save showing an item.
// The editor is built once per process; the benchmark runs several times.
bool start_editor_on_a_save() {
  std::string folder = scratch_folder();
  if (chdir(folder.c_str()) != 0) return false;
  hl::install();
  hl::echo_console(false);
  relkit_init();
  main_window.draw();
  write_tree("savetree.dat");
  if (!dagfile.load("savetree.dat", 6)) return false;
  file_loaded = 1;
  current_item = find_nextitem(0, 1);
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
  static pc::term::ScreenPainter painter = make_painter();
  std::string frame;
  painter.paint(pc::screen_view(), frame);
  size_t bytes = 0, passes = 0;
  int typed = 0;
  for (auto _ : state) {
    if (++typed == 30) {  // the field holds 31 characters
      state.PauseTiming();
      name.change_text("");
      name.cursor = 0;
      typed = 0;
      state.ResumeTiming();
    }
    hl::key(hl::char_key('a'));
    relkit_pass();
    frame.clear();
    painter.paint(pc::screen_view(), frame);
    bytes += frame.size();
    ++passes;
  }
  state.counters["bytes_sent"] = double(bytes) / double(passes ? passes : 1);
  if (main_window.focus != 0) state.SkipWithError("the Name field lost the focus");
}
BENCHMARK(BM_PassWithKeyTyped);

}  // namespace

BENCHMARK_MAIN();
