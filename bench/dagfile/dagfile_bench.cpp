// Where a load's and a save's time goes inside the save tree's module, below
// the editor: the load on its own (DAG_FILE::load, flags 6, with its log),
// on trees of 1, 4, 16 and 64 MB and the big demo tree (argument 0), beside
// its floor and `cat`, taken in turns: each round (one benchmark iteration)
// runs the load, the floor (the tree read once, 256 KiB at a time, plus one
// write(2) per record line into a log) and a child `cat` of the tree to
// /dev/null plus the same log lines, the order rotating from round to round;
// their medians are compared. Then the write of the big demo tree the editor's
// save makes (DAG_FILE::save_new_file: the held tree's new unnamed file,
// written and synced once, then dropped) beside a copy with one fsync, and
// the memory a load and the editor's snapshot of its records hold.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/headless_editor.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/common/snapshot.h"
#include "platform/pc.h"
#include "tools/demo_trees.h"

namespace {

// 0 stands for the big demo tree; the rounds each size runs.
const std::vector<TreeRounds> kSizes = {{1, 41}, {4, 41}, {16, 25}, {64, 15}, {0, 41}};

std::string g_dir, g_copy, g_log, g_floor_log;
std::map<int, long long> g_tree_size;

std::string tree_path(int mb) { return g_dir + "/tree" + std::to_string(mb) + ".dat"; }

void open_fresh_log() { open_log_file(g_log.c_str()); }

enum Arm { kLoad, kFloor, kCat, kArms };

void BM_LoadBesideFloor(benchmark::State& state) {
  const int mb = int(state.range(0));
  const std::string tree = tree_path(mb);
  const long long size = g_tree_size[mb];
  open_fresh_log();
  int floor_log = open(g_floor_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (floor_log < 0) {
    state.SkipWithError("no log for the floor");
    return;
  }
  Interleaved times;
  int records = 0;
  for (auto _ : state) {
    const size_t round = times.rounds();
    bool ok = true;
    for (size_t place = 0; ok && place < kArms; ++place) {
      const size_t arm = Interleaved::arm_at(round, place, kArms);
      const double start = now_seconds();
      if (arm == kLoad) {
        ok = dagfile.load(tree.c_str(), 6) != 0;
        records = dagfile.num_records;
      } else if (arm == kFloor) {
        ok = read_once_with_log_lines(tree.c_str(), size, floor_log, records ? records : MAX_RECORDS);
      } else {
        ok = cat_with_log_lines(tree.c_str(), floor_log, records ? records : MAX_RECORDS);
      }
      const double took = now_seconds() - start;
      times.add(arm, took);
      if (arm == kLoad) state.SetIterationTime(took);
    }
    if (!ok) {
      state.SkipWithError("the load, the floor or cat failed");
      break;
    }
  }
  close(floor_log);
  state.counters["records"] = records;
  state.counters["load_ms"] = times.median(kLoad) * 1e3;
  state.counters["floor_ms"] = times.median(kFloor) * 1e3;
  state.counters["cat_ms"] = times.median(kCat) * 1e3;
  state.counters["load/floor"] = times.median(kLoad) / times.median(kFloor);
  state.counters["load/cat"] = times.median(kLoad) / times.median(kCat);
  state.counters["load_spread"] = times.spread(kLoad);
  state.counters["floor_spread"] = times.spread(kFloor);
  state.counters["cat_spread"] = times.spread(kCat);
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_CopyWithFsync(benchmark::State& state) {
  measure_copy_with_fsync(state, tree_path(0).c_str(), g_copy.c_str(), g_tree_size[0]);
}

// The new file is dropped after each write (its blocks freed with the timer
// paused), so every iteration writes a file of its own as a save does.
void BM_SaveNewFileFlags6(benchmark::State& state) {
  open_fresh_log();
  if (!dagfile.load(tree_path(0).c_str(), 6)) state.SkipWithError(df_err_msg[df_err_code]);
  for (auto _ : state) {
    // Written, and synced as a save waits for it before the rename.
    if (!dagfile.save_new_file(6) || pc::tree_new_file_synced(dagfile.held) != 0)
      state.SkipWithError(df_err_msg[df_err_code]);
    state.PauseTiming();
    pc::tree_discard_new_file(dagfile.held);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * g_tree_size[0]);
}

long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line[n] == ':') return atol(line.c_str() + n + 1);
  return -1;
}

// Resident memory and heap that a load of the big demo tree and the
// editor's snapshot of its decoded records (taken after every load) add.
// The trees are written by a child, so no memory this process freed can
// hide what the load takes.
void measure_load_memory() {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // peak resident size starts again from here
  }
  long rss_before = status_kib("VmRSS");
  long heap_before = pc::heap_free_bytes();
  if (!dagfile.load(tree_path(0).c_str(), 6)) {
    fprintf(stderr, "load failed: %s\n", df_err_msg[df_err_code]);
    exit(1);
  }
  long heap_tree = heap_before - pc::heap_free_bytes();
  static DAG_SNAPSHOT snapshot;
  snapshot.take(dagfile);
  long peak = status_kib("VmHWM");
  long heap_held = heap_before - pc::heap_free_bytes();
  const long long size = g_tree_size[0];
  printf("Big tree: %lld bytes, %d records\n", size, int(dagfile.num_records));
  printf("Peak memory of a load (flags 6) and its snapshot: resident growth %ld KiB (VmHWM %ld - VmRSS "
         "before %ld), heap held %.1f KiB (the tree %.1f KiB, the snapshot %.1f KiB); %.1f%% of the file\n",
         peak - rss_before, peak, rss_before, heap_held / 1024.0, heap_tree / 1024.0,
         (heap_held - heap_tree) / 1024.0, 100.0 * double((peak - rss_before) * 1024) / double(size));
  snapshot.destroy();
  dagfile.destroy();
}

void make_trees() {
  g_dir = make_scratch_dir("relkit-bench");
  if (g_dir.empty()) {
    perror("mkdtemp");
    exit(1);
  }
  g_copy = g_dir + "/COPY.DAT";
  g_log = g_dir + "/relkit.log";
  g_floor_log = g_dir + "/floor.log";
  pid_t pid = fork();
  if (pid == 0) {
    bool ok = true;
    for (const auto& size : kSizes) {
      std::string tree = size.mb ? tree_of_size((long long)size.mb << 20) : big_demo_tree();
      FILE* f = fopen(tree_path(size.mb).c_str(), "wb");
      ok = ok && f && fwrite(tree.data(), 1, tree.size(), f) == tree.size() && fclose(f) == 0;
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  for (const auto& size : kSizes) {
    struct stat st;
    ok = ok && stat(tree_path(size.mb).c_str(), &st) == 0;
    if (ok) g_tree_size[size.mb] = st.st_size;
  }
  if (!ok) {
    fprintf(stderr, "could not write the trees\n");
    exit(1);
  }
}

void report(const RatioReporter& reporter) {
  print_turns_heading();
  for (const auto& size : kSizes) {
    const std::string name = "BM_LoadBesideFloor/" + std::to_string(size.mb);
    auto c = [&](const char* counter) { return reporter.counter(name, counter); };
    if (c("floor_ms") <= 0) continue;
    printf("%s tree (%lld bytes, %d records): load (flags 6) %.2f ms (spread %.2f)   floor, read once + one "
           "write(2) a record line, %.2f ms (spread %.2f)   load / floor = %s   cat + the same lines %.2f ms "
           "(spread %.2f)   load / cat = %.2f\n",
           tree_label(size.mb).c_str(), g_tree_size[size.mb], int(c("records")), c("load_ms"),
           c("load_spread"), c("floor_ms"), c("floor_spread"), floor_ratio(c("load/floor")).c_str(),
           c("cat_ms"), c("cat_spread"), c("load/cat"));
  }
  const double save = reporter.time("BM_SaveNewFileFlags6"), copy = reporter.time("BM_CopyWithFsync");
  if (save > 0 && copy > 0)
    printf("the held tree's new file (flags 6, synced once) of the big demo tree %.3f ms   "
           "= %s x copy with one fsync (%.3f ms)\n",
           save * 1e3, floor_ratio(save / copy).c_str(), copy * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  BenchProgram program;
  program.set_up = [](const std::string&) {
    make_trees();
    open_fresh_log();
    measure_load_memory();
    register_per_tree("BM_LoadBesideFloor", BM_LoadBesideFloor, kSizes);
    benchmark::RegisterBenchmark("BM_CopyWithFsync", BM_CopyWithFsync)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_SaveNewFileFlags6", BM_SaveNewFileFlags6)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
  };
  program.report = report;
  program.tear_down = [] {
    close_log_file();
    dagfile.destroy();
    if (!remove_scratch_dir(g_dir)) fprintf(stderr, "could not remove %s\n", g_dir.c_str());
  };
  return bench_main(argc, argv, program);
}
