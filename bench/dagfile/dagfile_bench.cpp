// Load and save of the big demo tree (2000 records, several MB), and the
// memory a load holds. Printed at the end beside their yardsticks on the same
// file: the load beside a plain read and a plain copy, the save (which syncs
// its file once) beside a copy with one fsync.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/support/copy_ratio.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "platform/pc.h"
#include "tools/demo_trees.h"

namespace {

std::string g_dir, g_tree, g_out, g_copy, g_log;
long long g_tree_size = 0;

void open_fresh_log() { open_log_file(g_log.c_str()); }

void BM_PlainRead(benchmark::State& state) {
  measure_plain_read(state, g_tree.c_str(), g_tree_size);
}

void BM_PlainCopy(benchmark::State& state) {
  measure_plain_copy(state, g_tree.c_str(), g_copy.c_str(), g_tree_size);
}

void BM_CopyWithFsync(benchmark::State& state) {
  measure_copy_with_fsync(state, g_tree.c_str(), g_copy.c_str(), g_tree_size);
}

void BM_LoadFlags6(benchmark::State& state) {
  open_fresh_log();
  for (auto _ : state)
    if (!dagfile.load(g_tree.c_str(), 6)) state.SkipWithError(df_err_msg[df_err_code]);
  state.SetBytesProcessed(int64_t(state.iterations()) * g_tree_size);
  state.counters["records"] = dagfile.num_records;
}

void BM_SaveFlags6(benchmark::State& state) {
  open_fresh_log();
  if (!dagfile.load(g_tree.c_str(), 6)) state.SkipWithError(df_err_msg[df_err_code]);
  for (auto _ : state)
    if (!dagfile.save(g_tree.c_str(), g_out.c_str(), 6)) state.SkipWithError(df_err_msg[df_err_code]);
  state.SetBytesProcessed(int64_t(state.iterations()) * g_tree_size);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyWithFsync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFlags6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFlags6)->Unit(benchmark::kMillisecond)->UseRealTime();

long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line[n] == ':') return atol(line.c_str() + n + 1);
  return -1;
}

// Resident memory and heap a load adds. The tree is written by a child, so
// no memory this process freed can hide what the load takes.
void measure_load_memory() {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // peak resident size starts again from here
  }
  long rss_before = status_kib("VmRSS");
  long heap_before = pc::heap_free_bytes();
  if (!dagfile.load(g_tree.c_str(), 6)) {
    fprintf(stderr, "load failed: %s\n", df_err_msg[df_err_code]);
    exit(1);
  }
  long peak = status_kib("VmHWM");
  long heap_held = heap_before - pc::heap_free_bytes();
  printf("Big tree: %lld bytes, %d records\n", g_tree_size, int(dagfile.num_records));
  printf("Peak memory of a load (flags 6): resident growth %ld KiB (VmHWM %ld - VmRSS before %ld), "
         "heap held by the tree %.1f KiB; %.1f%% of the file\n",
         peak - rss_before, peak, rss_before, heap_held / 1024.0,
         100.0 * double((peak - rss_before) * 1024) / double(g_tree_size));
  dagfile.destroy();
}

void make_tree() {
  g_dir = make_scratch_dir("relkit-bench");
  if (g_dir.empty()) {
    perror("mkdtemp");
    exit(1);
  }
  g_tree = g_dir + "/SAVETREE.DAT";
  g_out = g_dir + "/SAVETREE.TMP";
  g_copy = g_dir + "/COPY.DAT";
  g_log = g_dir + "/relkit.log";
  pid_t pid = fork();
  if (pid == 0) {
    std::string tree = big_demo_tree();
    FILE* f = fopen(g_tree.c_str(), "wb");
    _exit(f && fwrite(tree.data(), 1, tree.size(), f) == tree.size() && fclose(f) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || pc::file_stat(g_tree.c_str(), &g_tree_size, nullptr) != 0) {
    fprintf(stderr, "could not write the big tree\n");
    exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  make_tree();
  open_fresh_log();
  measure_load_memory();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_beside("load (flags 6)", "BM_LoadFlags6",
                        {{"plain read", "BM_PlainRead"}, {"plain copy", "BM_PlainCopy"}});
  reporter.print_beside("save (flags 6)", "BM_SaveFlags6",
                        {{"copy with one fsync", "BM_CopyWithFsync"}});
  close_log_file();
  dagfile.destroy();
  return remove_scratch_dir(g_dir) ? 0 : 1;
}
