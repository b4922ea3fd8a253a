// What the display sends and costs: one changed cell, a whole frame, and
// the check of an unchanged frame that every idle pass makes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/pc.h"
#include "platform/term_screen.h"

namespace {

using pc::term::Colours;
using pc::term::ScreenPainter;

struct Screen {
  uint8_t cells[80 * 50 * 2];
  Screen() {
    // A form-like screen: blue background, yellow and white text.
    for (int i = 0; i < 80 * 50; ++i) {
      cells[2 * i] = uint8_t("Relkit item editor   "[i % 21]);
      cells[2 * i + 1] = (i / 80) % 5 == 0 ? 0x1E : 0x1F;
    }
  }
  pc::ScreenView view() const { return pc::ScreenView{cells, 80, 50, pc::kModeC4350, 1, 1, false}; }
};

Colours colours_of(int64_t arg) {
  return arg == 0 ? Colours::kAnsi8 : arg == 1 ? Colours::kAnsi16 : Colours::kVga256;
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
  size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    cell[0] = cell[0] == 'A' ? 'B' : 'A';
    if (new_colours) cell[1] = cell[1] == 0x4F ? 0x2E : 0x4F;
    out.clear();
    painter.paint(screen.view(), out);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_changed_cell"] = double(bytes) / double(frames);
}
BENCHMARK(BM_OneChangedCell)->Arg(0)->Arg(1)->ArgName("new_colours");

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
  state.counters["bytes_per_frame"] = double(bytes) / double(frames);
}
BENCHMARK(BM_FullFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("colours_8_16_256");

void BM_UnchangedFrame(benchmark::State& state) {
  Screen screen;
  ScreenPainter painter(Colours::kVga256, "\x1b[?25l", "\x1b[?25h");
  std::string out;
  painter.paint(screen.view(), out);
  for (auto _ : state) {
    out.clear();
    painter.paint(screen.view(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UnchangedFrame);

}  // namespace

BENCHMARK_MAIN();
