// Where the time of a save goes, headless (the breakdown of the player's wait
// that bench/wait measures on the real program in a terminal): the whole
// save of the editor on trees of 1, 4, 16 and 64 MB and
// the big demo tree (benchmark argument 0), beside the durable-save floor and
// a copy of the tree with one fsync, taken in turns: each round (one
// benchmark iteration) runs the save, the floor and the copy once each, the
// order rotating from round to round, and their medians are compared.
//
// The save is timed from the call of menu_save (the click on Save) to the
// idle poll at which the "Saved File" box stands on the screen, where the
// terminal back end presents it: new file, its sync, backup, replace, folder
// sync and reload with its log. Beside it, the whole call, to the box closed
// by Enter and the idle poll after it. Counts the bytes the save writes into
// the slot folder.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/headless_editor.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/seams.h"

namespace {

namespace hl = pc::headless;

// 0 stands for the big demo tree; the rounds each size runs.
const std::vector<TreeRounds> kSizes = {{1, 31}, {4, 31}, {16, 21}, {64, 15}, {0, 21}};
std::string g_dir;
std::map<int, long long> g_tree_size;  // by size in MB, once written

// DIR/mbN/save5/SAVETREE.DAT, written on first use; its size.
long long ensure_game(int mb) {
  auto it = g_tree_size.find(mb);
  if (it != g_tree_size.end()) return it->second;
  return g_tree_size[mb] = write_bench_game(g_dir + "/mb" + std::to_string(mb), mb);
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

bool box_on_screen(const char* title) {
  return hl::rect(1, 1, 80, 50).find(title) != std::string::npos;
}

enum Arm { kSave, kFloor, kCopy, kArms, kWholeCall = kArms };

// One whole save; false when it failed. `to_box` and `whole` get its times.
bool one_save(double* to_box, double* whole) {
  const auto before = dagfile.stamp.inode;
  double box_at = 0;
  bool box_seen = false;
  hl::run(hl::Script()
              .check([&] {
                box_at = now_seconds();
                box_seen = box_on_screen("Saved File");
              })
              .key(hl::kEnter)
              .idle());
  const double start = now_seconds();
  menu_save();
  pc::bios_key_waiting();  // the idle poll after the box, where its work is left
  const double end = now_seconds();
  *to_box = box_at - start;
  *whole = end - start;
  // A save renames a new file over the tree; a refused one leaves the
  // tree's inode, and shows an error box instead of "Saved File".
  return box_seen && file_loaded && dagfile.stamp.inode != before;
}

void BM_SaveBesideFloor(benchmark::State& state) {
  const int mb = int(state.range(0));
  const long long size = ensure_game(mb);
  enter_game(mb);
  load_slot5();
  if (!file_loaded) {
    state.SkipWithError("the tree did not load");
    return;
  }
  // The floor works on a copy of the tree in a folder of its own.
  mkdir("floor", 0755);
  if (!copy_in_one_write("save5/SAVETREE.DAT", "floor/tree.dat")) {
    state.SkipWithError("the floor's tree was not copied");
    return;
  }
  int log_fd = open("floor/floor.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log_fd < 0) {
    state.SkipWithError("no log for the floor");
    return;
  }
  Interleaved times;
  long long slot0 = 0, sys0 = 0, log0 = 0, save_slot = 0, save_sys = 0;
  for (auto _ : state) {
    const size_t round = times.rounds();
    bool ok = true;
    for (size_t place = 0; ok && place < kArms; ++place) {
      switch (Interleaved::arm_at(round, place, kArms)) {
        case kSave: {
          slot0 = slot_bytes(), sys0 = syscall_bytes(), log0 = log_size();
          double to_box, whole;
          ok = one_save(&to_box, &whole);
          save_slot += slot_bytes() - slot0;
          // The log lies outside the slot folder: its growth is taken off.
          save_sys += syscall_bytes() - sys0 - (log_size() - log0);
          times.add(kSave, to_box);
          times.add(kWholeCall, whole);
          state.SetIterationTime(to_box);
          break;
        }
        case kFloor: {
          unlink("floor/tree.bak");
          const double start = now_seconds();
          ok = durable_save_floor_once("floor/tree.dat", "floor/tree.bak", log_fd, MAX_RECORDS, size);
          times.add(kFloor, now_seconds() - start);
          break;
        }
        case kCopy: {
          unlink("copy.dat");
          const double start = now_seconds();
          ok = copy_with_fsync_once("save5/SAVETREE.DAT", "copy.dat", size);
          times.add(kCopy, now_seconds() - start);
          break;
        }
      }
    }
    if (!ok) {
      state.SkipWithError("a save, the floor or the copy failed");
      break;
    }
  }
  close(log_fd);
  unlink("copy.dat");
  const double saves = double(state.iterations()) * double(size);
  state.counters["to_box_ms"] = times.median(kSave) * 1e3;
  state.counters["whole_call_ms"] = times.median(kWholeCall) * 1e3;
  state.counters["floor_ms"] = times.median(kFloor) * 1e3;
  state.counters["copy_fsync_ms"] = times.median(kCopy) * 1e3;
  state.counters["to_box/floor"] = times.median(kSave) / times.median(kFloor);
  state.counters["to_box_spread"] = times.spread(kSave);
  state.counters["floor_spread"] = times.spread(kFloor);
  state.counters["slot_bytes/tree"] = double(save_slot) / saves;
  state.counters["syscall_bytes/tree"] = double(save_sys) / saves;
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void report(const RatioReporter& reporter) {
  print_turns_heading();
  for (const auto& size : kSizes) {
    const std::string name = "BM_SaveBesideFloor/" + std::to_string(size.mb);
    auto c = [&](const char* counter) { return reporter.counter(name, counter); };
    if (c("floor_ms") <= 0) continue;
    const std::string label = tree_label(size.mb);
    printf("%s tree (%lld bytes), headless: save, menu_save to the \"Saved File\" box %.2f ms "
           "(spread %.2f)   durable-save floor %.2f ms (spread %.2f)   save / floor = %s\n",
           label.c_str(), g_tree_size[size.mb], c("to_box_ms"), c("to_box_spread"), c("floor_ms"),
           c("floor_spread"), floor_ratio(c("to_box/floor")).c_str());
    printf("%s tree: whole menu_save call (box closed, its idle poll) %.2f ms = %.2f x floor;   save / copy with "
           "one fsync (%.2f ms) = %s;   bytes written into the slot / tree = %.3f (write(2) bytes / "
           "tree = %.3f)\n",
           label.c_str(), c("whole_call_ms"), c("whole_call_ms") / c("floor_ms"), c("copy_fsync_ms"),
           floor_ratio(c("to_box_ms") / c("copy_fsync_ms")).c_str(), c("slot_bytes/tree"),
           c("syscall_bytes/tree"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  return headless_editor_main(
      argc, argv, "relkit-save-bench", &g_dir, [] { register_per_tree("BM_SaveBesideFloor", BM_SaveBesideFloor, kSizes); }, report);
}
