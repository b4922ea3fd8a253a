// The list box has no index: sorted filling walks from the head for every
// name, and every lookup of the selection walks again. These measure both at
// the sizes of the catalogue's lists and beyond.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/guitext.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

std::vector<std::string> names(int n) {
  std::vector<std::string> v;
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v.push_back("Item " + std::to_string(seed % 100000));
  }
  return v;
}

void BM_FillSorted(benchmark::State& state) {
  pc::headless::install();
  std::vector<std::string> v = names(int(state.range(0)));
  for (auto _ : state) {
    LIST_TEXT list(1, 1, 36, 12, 12);
    for (size_t i = 0; i < v.size(); ++i) list.add_dual_sort(v[i].c_str(), long(i));
    benchmark::DoNotOptimize(list.count());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillSorted)->Arg(100)->Arg(300)->Arg(1000)->Arg(2000)->Complexity();

// Selecting the last entry and reading its name and value, then drawing the
// page: what a key press at the end of a long list costs.
void BM_SelectLastAndDraw(benchmark::State& state) {
  pc::headless::install();
  pc::set_text_mode(pc::kModeC4350);
  std::vector<std::string> v = names(int(state.range(0)));
  LIST_TEXT list(1, 1, 36, 12, 12);
  for (size_t i = 0; i < v.size(); ++i) list.add_dual_tail(v[i].c_str(), long(i));
  for (auto _ : state) {
    list.move_abs(0);
    list.move_abs(short(list.count() - 1));
    benchmark::DoNotOptimize(list.get_name());
    benchmark::DoNotOptimize(list.get_dual_value());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectLastAndDraw)->Arg(100)->Arg(300)->Arg(1000)->Arg(2000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
