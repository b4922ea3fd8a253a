// The editor headless on the big demo tree: from the press of a slot button
// to the first item on the form, printed at the end beside a plain read and a
// plain copy of the same file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/copy_ratio.h"
#include "bench/support/headless_editor.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "platform/pc.h"
#include "tools/demo_trees.h"

namespace {

constexpr const char* kTree = "save5\\savetree.dat";
constexpr const char* kTreeOnDisk = "save5/SAVETREE.DAT";  // the yardsticks' host path
std::string g_dir;
long long g_tree_size = 0;

void BM_PlainRead(benchmark::State& state) { measure_plain_read(state, kTreeOnDisk, g_tree_size); }

void BM_PlainCopy(benchmark::State& state) {
  measure_plain_copy(state, kTreeOnDisk, "copy.dat", g_tree_size);
}

// The press and release of the slot button, the chooser closing, the load,
// and the pass that paints the first item.
void BM_SlotButtonToFirstItem(benchmark::State& state) {
  for (auto _ : state) {
    load_slot5();
    relkit_pass();
    if (!file_loaded || current_item < 0) state.SkipWithError(df_err_msg[df_err_code]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * g_tree_size);
  state.counters["records"] = dagfile.num_records;
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlotButtonToFirstItem)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_dir = make_scratch_dir("relkit-editor-bench");
  if (g_dir.empty() || write_demo_game(g_dir, true) != 0 || chdir(g_dir.c_str()) != 0) {
    fprintf(stderr, "could not write the big demo game\n");
    return 1;
  }
  pc::file_stat(kTree, &g_tree_size, nullptr);

  start_headless_editor();
  printf("Big tree: %lld bytes\n", g_tree_size);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_beside("slot button to first item", "BM_SlotButtonToFirstItem",
                        {{"plain read", "BM_PlainRead"}, {"plain copy", "BM_PlainCopy"}});
  stop_headless_editor();
  if (chdir("/") != 0) return 1;
  return remove_scratch_dir(g_dir) ? 0 : 1;
}
