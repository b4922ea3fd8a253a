// Where the time of a load goes, headless (the breakdown of the player's wait
// that bench/wait measures on the real program in a terminal): the editor, with
// the slot chooser already on the screen, from the idle poll at which the
// click on Save5 arrives to the presentation of the screen that first shows
// the tree's first item (where the terminal back end writes the frame): the
// chooser closed, the load with its log, the snapshot of the records, the
// form painted; the idle poll's work after it (the loaded bytes hashed) is
// timed apart. On trees of 1, 4, 16 and 64 MB and the big demo tree (argument
// 0), beside the load's floor (the tree read once, 256 KiB at a time, plus
// one write(2) per record line), taken in turns: each round (one benchmark
// iteration) runs both once, the order alternating; their medians are
// compared.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/headless_editor.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

namespace hl = pc::headless;

constexpr int kSlot5Column = 43, kSlot5Row = 24;  // inside the Save5 button

// 0 stands for the big demo tree; the rounds each size runs.
const std::vector<TreeRounds> kSizes = {{1, 41}, {4, 41}, {16, 25}, {64, 15}, {0, 41}};
std::string g_dir;
std::map<int, long long> g_tree_size;

// DIR/mbN/save5/SAVETREE.DAT, written on first use; its size.
long long ensure_game(int mb) {
  auto it = g_tree_size.find(mb);
  if (it != g_tree_size.end()) return it->second;
  return g_tree_size[mb] = write_bench_game(g_dir + "/mb" + std::to_string(mb), mb);
}

// The shown item's name on the screen, the chooser gone.
bool item_shown() {
  if (!file_loaded || current_item < 0) return false;
  const auto* item = static_cast<const ITEM_RECORD*>(dagfile.records[current_item]);
  const std::string name(item->name, strnlen(item->name, sizeof item->name));
  return !name.empty() && hl::rect(1, 1, 80, 50).find(name) != std::string::npos;
}

// One click on Save5 in the open chooser: its time to the screen's
// presentation that first shows the item (where the terminal back end writes
// the frame), or a negative one when the item was not shown; `*idle_work`
// the time the idle poll's work took after it (the loaded bytes hashed).
double click_to_item(double* idle_work) {
  double clicked = 0, presented = 0, shown = 0;
  bool ok = false;
  hl::on_present([&] {
    if (presented == 0 && item_shown()) presented = now_seconds();
  });
  hl::run(hl::Script()
              .check([&] { clicked = now_seconds(); })
              .click(kSlot5Column, kSlot5Row)
              .check([&] {
                shown = now_seconds();
                ok = item_shown();
              })
              .idle());
  menu_load();    // the chooser opens, then the click arrives
  relkit_pass();  // the form painted; its idle poll presents it
  hl::on_present(nullptr);
  if (presented == 0) presented = shown;  // no work at that poll: presented there
  *idle_work = shown - presented;
  return ok && hl::script_finished() ? presented - clicked : -1;
}

enum Arm { kClick, kFloor, kIdleWork, kArms = kIdleWork };

void BM_ClickOnSlotToShownItem(benchmark::State& state) {
  const int mb = int(state.range(0));
  const long long size = ensure_game(mb);
  if (chdir((g_dir + "/mb" + std::to_string(mb)).c_str()) != 0) {
    state.SkipWithError("no game folder");
    return;
  }
  int floor_log = open("floor.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (floor_log < 0) {
    state.SkipWithError("no log for the floor");
    return;
  }
  Interleaved times;
  for (auto _ : state) {
    const size_t round = times.rounds();
    bool ok = true;
    for (size_t place = 0; ok && place < kArms; ++place) {
      if (Interleaved::arm_at(round, place, kArms) == kClick) {
        double idle_work = 0;
        const double took = click_to_item(&idle_work);
        ok = took >= 0;
        times.add(kClick, took);
        times.add(kIdleWork, idle_work);
        state.SetIterationTime(took);
      } else {
        const double start = now_seconds();
        ok = read_once_with_log_lines("save5/SAVETREE.DAT", size, floor_log, dagfile.num_records);
        times.add(kFloor, now_seconds() - start);
      }
    }
    if (!ok) {
      state.SkipWithError("the item was not shown, or the floor failed");
      break;
    }
  }
  close(floor_log);
  state.counters["records"] = dagfile.num_records;
  state.counters["click_ms"] = times.median(kClick) * 1e3;
  state.counters["floor_ms"] = times.median(kFloor) * 1e3;
  state.counters["click/floor"] = times.median(kClick) / times.median(kFloor);
  state.counters["click_spread"] = times.spread(kClick);
  state.counters["idle_work_ms"] = times.median(kIdleWork) * 1e3;
  state.counters["floor_spread"] = times.spread(kFloor);
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void report(const RatioReporter& reporter) {
  print_turns_heading();
  for (const auto& size : kSizes) {
    const std::string name = "BM_ClickOnSlotToShownItem/" + std::to_string(size.mb);
    auto c = [&](const char* counter) { return reporter.counter(name, counter); };
    if (c("floor_ms") <= 0) continue;
    printf("%s tree (%lld bytes, %d records), headless: click on a slot to the shown item %.2f ms "
           "(spread %.2f)   floor, read once + one write(2) a record line, %.2f ms (spread %.2f)   "
           "click / floor = %s;   then the idle poll's work (the loaded bytes hashed) %.2f ms\n",
           tree_label(size.mb).c_str(), g_tree_size[size.mb], int(c("records")), c("click_ms"),
           c("click_spread"), c("floor_ms"), c("floor_spread"), floor_ratio(c("click/floor")).c_str(),
           c("idle_work_ms"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  return headless_editor_main(
      argc, argv, "relkit-load-bench", &g_dir, [] { register_per_tree("BM_ClickOnSlotToShownItem", BM_ClickOnSlotToShownItem, kSizes); }, report);
}
