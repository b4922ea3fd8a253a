// The whole save of the editor, headless, on trees of 1, 4, 16 and 64 MB and
// the big demo tree (benchmark argument 0):
// from the Enter that will close the "Saved File" box, through menu_save
// (new file, backup, replace, folder sync, reload), beside a copy of the
// same tree with one fsync and the durable-save floor, taken in the same run. Counts the bytes the
// save writes into the slot folder, and prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "bench/support/copy_ratio.h"
#include "bench/support/headless_editor.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/seams.h"
#include "tools/demo_trees.h"

namespace {

namespace hl = pc::headless;

// 0 stands for the big demo tree.
constexpr int kSizesMb[] = {1, 4, 16, 64, 0};
std::string g_dir;
std::map<int, long long> g_tree_size;  // by size in MB, once written

// A character, 300 daggers the editor decodes and 1699 records of other
// kinds it copies from the file, their bodies sized to reach `bytes`.
std::string tree_of(long long bytes) {
  std::string tree(HEADER_SIZE, '\x01');
  std::string character(CHAR_DECODED_SIZE, '\0');
  character.replace(char_offset::name, 4, "Hero");
  tree += record_bytes(RECORD_CHARACTER, character);
  const std::string dagger = record_bytes(RECORD_ITEM, dagger_body("Dagger", 0));
  for (int i = 0; i < 300; ++i) tree += dagger;
  const int others = MAX_RECORDS - 301;
  long long left = bytes - (long long)tree.size();
  size_t body = left > others * 6 ? size_t(left / others - 5) : 1;
  for (int i = 0; i < others; ++i)
    tree += record_bytes(uint8_t(9 + i % 3), std::string(body, char('a' + i % 26)));
  return tree;
}

// DIR/mbN/save5/SAVETREE.DAT, written on first use; its size.
long long ensure_game(int mb) {
  auto it = g_tree_size.find(mb);
  if (it != g_tree_size.end()) return it->second;
  std::string game = g_dir + "/mb" + std::to_string(mb);
  mkdir(game.c_str(), 0755);
  mkdir((game + "/save5").c_str(), 0755);
  std::string tree = mb ? tree_of((long long)mb << 20) : big_demo_tree();
  std::ofstream((game + "/save5/SAVETREE.DAT").c_str(), std::ios::binary) << tree;
  std::ofstream((game + "/save5/SAVENAME.TXT").c_str(), std::ios::binary) << "Bench " << mb << " MB";
  return g_tree_size[mb] = (long long)tree.size();
}

void enter_game(int mb) {
  if (chdir((g_dir + "/mb" + std::to_string(mb)).c_str()) != 0) perror("chdir");
}

// Bytes that the file layer has written into the slot folder.
long long slot_bytes() { return pc::testing::bytes_written_into("save5"); }

// Bytes this process handed to write(2), from /proc/self/io.
long long syscall_bytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

long long log_size() {
  struct stat st;
  return stat((g_dir + "/relkit.log").c_str(), &st) == 0 ? (long long)st.st_size : 0;
}

void BM_CopyWithOneFsync(benchmark::State& state) {
  const int mb = int(state.range(0));
  const long long size = ensure_game(mb);
  enter_game(mb);
  measure_copy_with_fsync(state, "save5/SAVETREE.DAT", "copy.dat", size);
  unlink("copy.dat");
}

// The floor works on a copy of the tree in a folder of its own.
void BM_DurableSaveFloor(benchmark::State& state) {
  const int mb = int(state.range(0));
  const long long size = ensure_game(mb);
  enter_game(mb);
  mkdir("floor", 0755);
  {
    std::ifstream in("save5/SAVETREE.DAT", std::ios::binary);
    std::ofstream("floor/tree.dat", std::ios::binary) << in.rdbuf();
  }
  measure_durable_save_floor(state, "floor/tree.dat", "floor/tree.bak", "floor/floor.log", MAX_RECORDS,
                             size);
}

void BM_WholeSave(benchmark::State& state) {
  const int mb = int(state.range(0));
  const long long size = ensure_game(mb);
  enter_game(mb);
  load_slot5();
  if (!file_loaded) {
    state.SkipWithError("the tree did not load");
    return;
  }
  const long long slot0 = slot_bytes(), sys0 = syscall_bytes(), log0 = log_size();
  for (auto _ : state) {
    // A save renames a new file over the tree; a refused one leaves the
    // tree's inode, and shows an error box instead of "Saved File".
    const auto before = dagfile.stamp.inode;
    hl::key(hl::kEnter);
    menu_save();
    if (!file_loaded || dagfile.stamp.inode == before) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  const double saves = double(state.iterations()) * double(size);
  state.counters["slot_bytes/tree"] = double(slot_bytes() - slot0) / saves;
  // The log lies outside the slot folder: its growth is taken off.
  state.counters["syscall_bytes/tree"] = double(syscall_bytes() - sys0 - (log_size() - log0)) / saves;
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Copy and save of one size side by side, so drift of the machine touches both.
  for (int mb : kSizesMb) {
    benchmark::RegisterBenchmark("BM_CopyWithOneFsync", BM_CopyWithOneFsync)
        ->Arg(mb)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_DurableSaveFloor", BM_DurableSaveFloor)
        ->Arg(mb)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_WholeSave", BM_WholeSave)
        ->Arg(mb)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  g_dir = make_scratch_dir("relkit-save-bench");
  if (g_dir.empty() || chdir(g_dir.c_str()) != 0) {
    fprintf(stderr, "could not make a scratch folder\n");
    return 1;
  }
  start_headless_editor();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int mb : kSizesMb) {
    const std::string arg = "/" + std::to_string(mb);
    const double copy = reporter.time("BM_CopyWithOneFsync" + arg);
    const double save = reporter.time("BM_WholeSave" + arg);
    const double floor = reporter.time("BM_DurableSaveFloor" + arg);
    if (copy <= 0 || save <= 0) continue;
    if (floor > 0)
      printf("%s tree: whole save %.2f ms, durable-save floor %.2f ms, save / floor = %.2f\n",
             mb ? (std::to_string(mb) + " MB").c_str() : "big demo", save * 1e3, floor * 1e3, save / floor);
    printf("%s tree (%lld bytes): whole save / copy with one fsync = %.2f   "
           "bytes written into the slot / tree = %.3f (write(2) bytes / tree = %.3f)\n",
           mb ? (std::to_string(mb) + " MB").c_str() : "big demo", g_tree_size[mb], save / copy,
           reporter.counter("BM_WholeSave" + arg, "slot_bytes/tree"),
           reporter.counter("BM_WholeSave" + arg, "syscall_bytes/tree"));
  }
  stop_headless_editor();
  if (chdir("/") != 0) return 1;
  return remove_scratch_dir(g_dir) ? 0 : 1;
}
