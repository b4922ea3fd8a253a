// The list box has no index: sorted filling walks from the head for every
// name, and every lookup of the selection walks again. These measure both at
// the sizes of the catalogue's lists and beyond, beside yardsticks of the
// same entries in plain C++: the fill beside a std::sort of a copy of them
// and beside the same walk from the head in a std::list; the selection
// beside a walk of a std::list of the same count to its last entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/beside.h"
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

using Entry = std::pair<std::string, long>;

bool name_before(const Entry& a, const Entry& b) { return strcmp(a.first.c_str(), b.first.c_str()) < 0; }

// Yardstick: the same names with their values copied and put in order by
// std::sort (what a fill with an index would cost at best).
void BM_StdSortOfSameNames(benchmark::State& state) {
  std::vector<std::string> v = names(int(state.range(0)));
  for (auto _ : state) {
    std::vector<Entry> entries;
    entries.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) entries.emplace_back(v[i], long(i));
    std::sort(entries.begin(), entries.end(), name_before);
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StdSortOfSameNames)->Arg(100)->Arg(300)->Arg(1000)->Arg(2000)->Complexity();

// Yardstick: the list box's own way in a std::list, each name inserted
// before the first one after it found by walking from the head.
void BM_StdListWalkFromHeadInsert(benchmark::State& state) {
  std::vector<std::string> v = names(int(state.range(0)));
  for (auto _ : state) {
    std::list<Entry> entries;
    for (size_t i = 0; i < v.size(); ++i) {
      Entry e(v[i], long(i));
      auto at = entries.begin();
      while (at != entries.end() && !name_before(e, *at)) ++at;
      entries.insert(at, std::move(e));
    }
    benchmark::DoNotOptimize(entries.size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StdListWalkFromHeadInsert)->Arg(100)->Arg(300)->Arg(1000)->Arg(2000)->Complexity();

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

// Yardstick: a std::list of the same entries walked from its head to its
// last one, whose name and value are read.
void BM_StdListWalkToLast(benchmark::State& state) {
  std::vector<std::string> v = names(int(state.range(0)));
  std::list<Entry> entries;
  for (size_t i = 0; i < v.size(); ++i) entries.emplace_back(v[i], long(i));
  for (auto _ : state) {
    auto last = std::next(entries.begin(), long(entries.size()) - 1);
    benchmark::DoNotOptimize(last->first.c_str());
    benchmark::DoNotOptimize(last->second);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StdListWalkToLast)->Arg(100)->Arg(300)->Arg(1000)->Arg(2000)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  BenchProgram program;
  program.report = [](const RatioReporter& reporter) {
    for (const char* n : {"100", "300", "1000", "2000"}) {
      const std::string arg = std::string("/") + n;
      const std::string fill = std::string("sorted fill of ") + n + " names";
      print_beside(fill.c_str(), time_figure(reporter, "list box", "BM_FillSorted" + arg),
                   {time_figure(reporter, "std::sort of a copy", "BM_StdSortOfSameNames" + arg),
                    time_figure(reporter, "std::list walked from the head",
                                "BM_StdListWalkFromHeadInsert" + arg)});
    }
    for (const char* n : {"100", "300", "1000", "2000"}) {
      const std::string arg = std::string("/") + n;
      const std::string select = std::string("last of ") + n + " selected and read";
      print_beside(select.c_str(), time_figure(reporter, "list box", "BM_SelectLastAndDraw" + arg),
                   {time_figure(reporter, "std::list walked to its last", "BM_StdListWalkToLast" + arg)});
    }
  };
  return bench_main(argc, argv, program);
}
