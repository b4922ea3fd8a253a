// What the display sends and costs: one changed cell, a whole frame, and a
// frame in which nothing changed. The bytes are set beside the cells that
// changed and beside a plain write of them (for each cell a cursor move, its
// colours and its character); the unchanged frame's time beside a plain
// comparison of the whole screen with a copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/beside.h"
#include "bench/support/changed_cells.h"
#include "platform/pc.h"
#include "platform/term_screen.h"

namespace {

using pc::term::Colours;
using pc::term::ScreenPainter;

constexpr int kRows = 50;

struct Screen {
  uint8_t cells[80 * kRows * 2];
  Screen() {
    // A form-like screen: blue background, yellow and white text.
    for (int i = 0; i < 80 * kRows; ++i) {
      cells[2 * i] = uint8_t("Relkit item editor   "[i % 21]);
      cells[2 * i + 1] = (i / 80) % 5 == 0 ? 0x1E : 0x1F;
    }
  }
  pc::ScreenView view() const { return pc::ScreenView{cells, 80, kRows, pc::kModeC4350, 1, 1, false}; }
  std::vector<uint8_t> copy() const { return std::vector<uint8_t>(cells, cells + sizeof cells); }
};

Colours colours_of(int64_t arg) {
  return arg == 0 ? Colours::kAnsi8 : arg == 1 ? Colours::kAnsi16 : Colours::kVga256;
}

void count_changes(benchmark::State& state, const CellChanges& changes) {
  state.counters["cells_changed"] = double(changes.cells);
  state.counters["plain_write_bytes"] = double(changes.plain_write_bytes);
}

// One cell in the middle of the screen changes between frames; Arg(1) also
// gives it colours of its own, so the pen changes as well.
void BM_OneChangedCell(benchmark::State& state) {
  Screen screen;
  ScreenPainter painter(Colours::kVga256, "\x1b[?25l", "\x1b[?25h");
  std::string out;
  painter.paint(screen.view(), out);
  const bool new_colours = state.range(0) != 0;
  uint8_t* cell = &screen.cells[(24 * 80 + 39) * 2];
  auto change = [&] {
    cell[0] = cell[0] == 'A' ? 'B' : 'A';
    if (new_colours) cell[1] = cell[1] == 0x4F ? 0x2E : 0x4F;
  };
  size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    change();
    out.clear();
    painter.paint(screen.view(), out);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_sent"] = double(bytes) / double(frames);
  std::vector<uint8_t> before = screen.copy();
  change();
  count_changes(state, changed_cells(before, screen.cells, kRows, Colours::kVga256));
}
BENCHMARK(BM_OneChangedCell)->Arg(0)->Arg(1)->ArgName("new_colours");

// Every cell sent to a terminal whose contents are unknown (just taken,
// resized, continued), in 8, 16 and 256 colours.
void BM_FullFrame(benchmark::State& state) {
  Screen screen;
  ScreenPainter painter(colours_of(state.range(0)), "\x1b[?25l", "\x1b[?25h");
  std::string out;
  size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    painter.invalidate();
    out.clear();
    painter.paint(screen.view(), out);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_sent"] = double(bytes) / double(frames);
  count_changes(state, changed_cells({}, screen.cells, kRows, colours_of(state.range(0))));
}
BENCHMARK(BM_FullFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("colours_8_16_256");

// A paint in which no cell changed, as the back end makes one before it
// sleeps after input that leaves the screen as it was (a mouse move, a key
// nothing takes): the comparison with what the terminal shows, nothing sent.
void BM_UnchangedFrame(benchmark::State& state) {
  Screen screen;
  ScreenPainter painter(Colours::kVga256, "\x1b[?25l", "\x1b[?25h");
  std::string out;
  painter.paint(screen.view(), out);
  size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    painter.paint(screen.view(), out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_sent"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_UnchangedFrame);

// The yardstick of the unchanged frame: one memcmp of the whole screen's
// cells with a copy of them.
void BM_MemcmpOfScreenWithCopy(benchmark::State& state) {
  Screen screen;
  std::vector<uint8_t> copy = screen.copy();
  for (auto _ : state) {
    benchmark::DoNotOptimize(copy.data());
    benchmark::DoNotOptimize(std::memcmp(screen.cells, copy.data(), copy.size()));
  }
}
BENCHMARK(BM_MemcmpOfScreenWithCopy);

void print_bytes_beside(const RatioReporter& r, const char* what, const std::string& name) {
  const std::string line =
      std::string(what) + ", " + counter_figure(r, "", name, "cells_changed", "").shown + " cells changed";
  print_beside(line.c_str(), counter_figure(r, "bytes sent", name, "bytes_sent", "bytes"),
               {counter_figure(r, "a plain write of them (cursor move, colours, character each)",
                               name, "plain_write_bytes", "bytes")});
}

}  // namespace

int main(int argc, char** argv) {
  BenchProgram program;
  program.report = [](const RatioReporter& reporter) {
    print_bytes_beside(reporter, "one changed cell", "BM_OneChangedCell/new_colours:0");
    print_bytes_beside(reporter, "one changed cell in new colours", "BM_OneChangedCell/new_colours:1");
    print_bytes_beside(reporter, "full frame, 8 colours", "BM_FullFrame/colours_8_16_256:0");
    print_bytes_beside(reporter, "full frame, 16 colours", "BM_FullFrame/colours_8_16_256:1");
    print_bytes_beside(reporter, "full frame, 256 colours", "BM_FullFrame/colours_8_16_256:2");
    print_beside("unchanged frame", time_figure(reporter, "paint", "BM_UnchangedFrame"),
                 {time_figure(reporter, "memcmp of the screen with a copy", "BM_MemcmpOfScreenWithCopy")});
  };
  return bench_main(argc, argv, program);
}
