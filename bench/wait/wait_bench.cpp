// The player's wait: the real program in an 80 x 50 pseudo-terminal read
// through libvterm, from the moment the last byte of a key or click is sent
// to the last byte of the frame that answers it (or to the program asleep
// again), each round after half a second in which the program slept. Beside
// each, its floor (bench/wait/wait_floor) as a process of its own in the same
// kind of terminal, sent one byte and answering with the same frame's bytes
// after the least the step can do on disk; the two take turns, one of each a
// round, the order alternating. Timed:
//   load: the click on Save5 in the open slot chooser to the form's last
//     byte, beside the tree read once plus one write(2) a record line;
//   save: the click on Save to the last byte of the "Saved File" box, beside
//     the durable-save floor and the reload's floor; Enter on the box to the
//     last byte of the screen under it, and to the program asleep;
//   a character typed into the Name field, Page Up at 2,000 records and a
//     click that opens the Material list, each beside the same frame written.
// RELKIT_BENCH_BINARY names another build of the program to measure.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/headless_editor.h"
#include "game/common/dagfile.h"
#include "tests/support/vterm_session.h"

namespace {

using e2e::VtermSession;

constexpr int kIdleMs = 500;    // the program asleep this long before each key
constexpr int kQuietMs = 100;   // asleep this long: the answer is whole
constexpr int kTimeoutMs = 20000;
constexpr int kButtonColumn = 73, kLoadRow = 34, kSaveRow = 38;
constexpr int kSlot5Column = 43, kSlot5Row = 24;
constexpr int kNameColumn = 16, kNameRow = 3;
constexpr int kMaterialColumn = 32, kMaterialRow = 12;  // its drop button
constexpr int kRecordColumn = 4, kRecordRow = 46, kRecordWidth = 18;

const std::vector<TreeRounds> kSizes = {{1, 15}, {4, 15}, {16, 11}, {64, 9}};
constexpr int kActionTreeMb = 1;  // 2,000 records
constexpr int kActionRounds = 21;

std::string g_dir;
std::map<int, long long> g_tree_size;

const char* relkit_binary() {
  const char* other = getenv("RELKIT_BENCH_BINARY");
  return other && *other ? other : RELKIT_BINARY;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  return bool(out << bytes) && bool(out.flush());
}

// What one arm's step took: to the answer's last byte and to the program
// asleep after it; negative when the answer did not come.
struct Took {
  double last_byte = -1, asleep = -1;
};

// The program's session, the slot's tree loaded or not, and its floor's.
struct Stage {
  std::string game, floor;
  std::unique_ptr<VtermSession> relkit, floor_process;
  bool loaded = false;
  std::string error;

  explicit Stage(int mb) {
    const std::string name = "/mb" + std::to_string(mb);
    game = g_dir + name + "-game";
    floor = g_dir + name + "-floor";
    g_tree_size[mb] = write_bench_game(game, mb);
    mkdir(floor.c_str(), 0755);
    if (!copy_in_one_write(game + "/save5/SAVETREE.DAT", floor + "/tree")) {
      error = "the floor's tree was not copied";
      return;
    }
    relkit = std::make_unique<VtermSession>(e2e::program_in(relkit_binary(), game));
    if (!relkit->wait_until([&] {
          return relkit->mouse_mode() != 0 && relkit->text(4, 47, 6) == "<none>";
        }, kTimeoutMs))
      error = "the program did not show its form";
  }

  bool ok() const { return error.empty(); }

  void fail(const std::string& what) {
    if (error.empty()) error = what + "\n" + relkit->screen_text();
  }

  bool shows(const std::string& text) { return relkit->find(text); }

  // The session asleep for the idle time; false, with the error, when not.
  bool idle(VtermSession& s) {
    if (!s.wait_until_asleep(kIdleMs, kTimeoutMs)) {
      fail(&s == relkit.get() ? "the program did not go idle" : "the floor did not go idle");
      return false;
    }
    return true;
  }

  // `act` sent, then the answer until `answered` and the program asleep;
  // the times from the end of `act`. `frame`, when given, gets the bytes.
  Took timed(VtermSession& s, const std::function<void()>& act, const std::function<bool()>& answered,
             std::string* frame = nullptr) {
    Took took;
    if (!idle(s)) return took;
    if (frame) frame->clear();
    s.keep_output(frame);
    act();
    const double sent = now_seconds();
    double asleep = 0;
    const bool answer = s.wait_until(answered, kTimeoutMs);
    const bool ok = answer && s.wait_until_asleep(kQuietMs, kTimeoutMs, &asleep);
    s.keep_output(nullptr);
    if (!ok) {
      const std::string who = &s == relkit.get() ? "the program" : "the floor";
      fail(answer ? who + " answered but did not go to sleep" : "no answer from " + who);
      return took;
    }
    took.last_byte = s.last_output_at() - sent;
    took.asleep = asleep - sent;
    return took;
  }

  // The floor's answer to `command`: its frame `frame.<command>`.
  Took floor_step(char command) {
    const size_t before = floor_process->bytes_received();
    std::ifstream frame(floor + "/frame." + command, std::ios::binary | std::ios::ate);
    const size_t size = frame ? size_t(frame.tellg()) : 0;
    Took took = timed(*floor_process, [&] { floor_process->send_bytes(std::string(1, command)); },
                      [&] { return floor_process->bytes_received() >= before + size; });
    return took;
  }

  // The floor started, or told to read its frames again (and to drop the
  // backup of its last save).
  bool refresh_floor() {
    if (!floor_process) {
      e2e::Launch launch = e2e::program_in(WAIT_FLOOR, floor, {std::to_string(MAX_RECORDS)});
      floor_process = std::make_unique<VtermSession>(launch);
      if (!floor_process->started()) {
        fail("the floor did not start");
        return false;
      }
    } else {
      floor_process->send_bytes("!");
    }
    return idle(*floor_process);
  }

  bool chooser_open() {
    click(*relkit, kButtonColumn, kLoadRow);
    if (!relkit->wait_until([&] { return shows("Load Daggerfall Save Game"); }, kTimeoutMs)) {
      fail("no slot chooser");
      return false;
    }
    return true;
  }

  // The chooser opened (untimed), then the click on Save5 to the form.
  Took load(std::string* frame = nullptr) {
    if (!chooser_open()) return {};
    Took took = timed(*relkit, [&] { click(*relkit, kSlot5Column, kSlot5Row); },
                      [&] { return !shows("Load Daggerfall Save Game") && shows("save5\\savetree.dat"); },
                      frame);
    loaded = took.last_byte >= 0;
    return took;
  }

  bool ensure_loaded() { return loaded || load().last_byte >= 0; }

  Took save_to_box(std::string* frame = nullptr) {
    return timed(*relkit, [&] { click(*relkit, kButtonColumn, kSaveRow); },
                 [&] { return shows("Successfully saved file"); }, frame);
  }

  Took close_box(std::string* frame = nullptr) {
    return timed(*relkit, [&] { relkit->key(VTERM_KEY_ENTER); }, [&] { return !shows("Saved File"); },
                 frame);
  }
};

std::map<int, std::unique_ptr<Stage>> g_stages;

Stage* stage_for(benchmark::State& state, int mb) {
  auto& stage = g_stages[mb];
  if (!stage) stage = std::make_unique<Stage>(mb);
  if (!stage->ok()) {
    state.SkipWithError(stage->error.c_str());
    return nullptr;
  }
  return stage.get();
}

// Arms of a round: the program's step and its floor's.
enum Arm { kProgram, kFloor, kArms };

// One arm's times, a measure each (the same measures for both arms); empty
// when a step failed.
using ArmStep = std::function<std::vector<double>()>;

// The rounds of one step, `program` and `floor` in turns, one of each a
// round, the order alternating; `times` gets a measure each.
void rounds(benchmark::State& state, Stage& stage, const ArmStep& program, const ArmStep& floor,
            std::vector<Interleaved>* times) {
  for (auto _ : state) {
    const size_t round = (*times)[0].rounds();
    for (size_t place = 0; place < kArms; ++place) {
      const size_t arm = Interleaved::arm_at(round, place, kArms);
      const std::vector<double> took = arm == kProgram ? program() : floor();
      if (took.size() != times->size()) {
        state.SkipWithError(stage.error.empty() ? "a step failed" : stage.error.c_str());
        return;
      }
      for (size_t m = 0; m < took.size(); ++m) (*times)[m].add(arm, took[m]);
      if (arm == kProgram) state.SetIterationTime(took[0]);
    }
  }
}

void keep(benchmark::State& state, const std::string& what, const Interleaved& times) {
  state.counters[what + "_ms"] = times.median(kProgram) * 1e3;
  state.counters[what + "_spread"] = times.spread(kProgram);
  state.counters[what + "_floor_ms"] = times.median(kFloor) * 1e3;
  state.counters[what + "_floor_spread"] = times.spread(kFloor);
}

std::vector<double> last_byte_of(const Took& took) {
  return took.last_byte < 0 ? std::vector<double>{} : std::vector<double>{took.last_byte};
}

void BM_SlotChosenToForm(benchmark::State& state) {
  Stage* stage = stage_for(state, int(state.range(0)));
  if (!stage) return;
  std::string frame;
  if (stage->load(&frame).last_byte < 0 || !write_file(stage->floor + "/frame.L", frame) ||
      !stage->refresh_floor()) {
    state.SkipWithError(stage->error.c_str());
    return;
  }
  std::vector<Interleaved> times(1);
  rounds(
      state, *stage, [&] { return last_byte_of(stage->load()); },
      [&] { return last_byte_of(stage->floor_step('L')); }, &times);
  keep(state, "load", times[0]);
}

// Save to the box's last byte; Enter on the box to the screen's last byte
// and to the program asleep.
std::vector<double> save_and_close(const Took& box, const std::function<Took()>& close) {
  if (box.last_byte < 0) return {};
  const Took closed = close();
  if (closed.last_byte < 0) return {};
  return {box.last_byte, closed.last_byte, closed.asleep};
}

void BM_SaveToBox(benchmark::State& state) {
  const int mb = int(state.range(0));
  Stage* stage = stage_for(state, mb);
  if (!stage) return;
  std::string box, back;
  if (!stage->ensure_loaded() || stage->save_to_box(&box).last_byte < 0 ||
      stage->close_box(&back).last_byte < 0 || !write_file(stage->floor + "/frame.S", box) ||
      !write_file(stage->floor + "/frame.E", back) || !stage->refresh_floor()) {
    state.SkipWithError(stage->error.c_str());
    return;
  }
  std::vector<Interleaved> times(3);
  rounds(
      state, *stage, [&] { return save_and_close(stage->save_to_box(), [&] { return stage->close_box(); }); },
      [&] {
        if (!stage->refresh_floor()) return std::vector<double>{};
        return save_and_close(stage->floor_step('S'), [&] { return stage->floor_step('E'); });
      },
      &times);
  keep(state, "box", times[0]);
  keep(state, "closed", times[1]);
  keep(state, "asleep", times[2]);
  if (mb != kActionTreeMb) g_stages.erase(mb);  // its processes end
}

// A step on the loaded 1 MB tree (2,000 records): `act` to its answer,
// `undo` untimed after it; the floor writes the same frame.
void action_rounds(benchmark::State& state, char command, const std::function<void(Stage&)>& set_up,
                   const std::function<void(VtermSession&)>& act, const std::function<bool(Stage&)>& answered,
                   const std::function<void(VtermSession&)>& undo,
                   const std::function<bool(Stage&)>& undone) {
  Stage* stage = stage_for(state, kActionTreeMb);
  if (!stage || !stage->ensure_loaded()) {
    if (stage) state.SkipWithError(stage->error.c_str());
    return;
  }
  set_up(*stage);
  auto program = [&](std::string* frame) {
    Took took = stage->timed(*stage->relkit, [&] { act(*stage->relkit); }, [&] { return answered(*stage); },
                             frame);
    if (took.last_byte >= 0) {
      undo(*stage->relkit);
      if (!stage->relkit->wait_until([&] { return undone(*stage); }, kTimeoutMs)) {
        stage->fail("not undone");
        return Took{};
      }
    }
    return took;
  };
  std::string frame;
  if (program(&frame).last_byte < 0 ||
      !write_file(stage->floor + "/frame." + std::string(1, command), frame) || !stage->refresh_floor()) {
    state.SkipWithError(stage->error.c_str());
    return;
  }
  std::vector<Interleaved> times(1);
  rounds(
      state, *stage, [&] { return last_byte_of(program(nullptr)); },
      [&] { return last_byte_of(stage->floor_step(command)); }, &times);
  keep(state, "step", times[0]);
}

std::string record_label(Stage& s) { return s.relkit->text(kRecordColumn, kRecordRow, kRecordWidth); }

void BM_PageUpAt2000Records(benchmark::State& state) {
  std::string shown;
  action_rounds(
      state, 'P', [&](Stage& s) { shown = record_label(s); },
      [](VtermSession& s) { s.key(VTERM_KEY_PAGEUP); }, [&](Stage& s) { return record_label(s) != shown; },
      [](VtermSession& s) { s.key(VTERM_KEY_PAGEDOWN); }, [&](Stage& s) { return record_label(s) == shown; });
}

void BM_MaterialListOpened(benchmark::State& state) {
  std::string closed;
  auto list_rows = [](Stage& s) { return s.relkit->text(15, 14, 20) + s.relkit->text(15, 20, 20); };
  action_rounds(
      state, 'O', [&](Stage& s) { closed = list_rows(s); },
      [](VtermSession& s) { click(s, kMaterialColumn, kMaterialRow); },
      [&](Stage& s) { return list_rows(s) != closed; }, [](VtermSession& s) { s.key(VTERM_KEY_ESCAPE); },
      [&](Stage& s) { return list_rows(s) == closed; });
}

// A character typed at the end of the Name field, the unsaved mark already
// up; Backspace takes it away again.
void BM_KeyTyped(benchmark::State& state) {
  action_rounds(
      state, 'K',
      [](Stage& s) {
        click(*s.relkit, kNameColumn, kNameRow);
        s.relkit->wait_until([&] { return s.relkit->cursor_visible(); }, kTimeoutMs);
        s.relkit->key(VTERM_KEY_END);
        s.relkit->character('a');
        s.relkit->wait_until([&] { return s.shows("Daggera"); }, kTimeoutMs);
      },
      [](VtermSession& s) { s.character('b'); }, [](Stage& s) { return s.shows("Daggerab"); },
      [](VtermSession& s) { s.key(VTERM_KEY_BACKSPACE); }, [](Stage& s) { return !s.shows("Daggerab"); });
}

void print_pair(const RatioReporter& r, const std::string& name, const std::string& what,
                const char* line, const char* floor) {
  auto c = [&](const std::string& counter) { return r.counter(name, what + counter); };
  if (c("_floor_ms") <= 0) return;
  printf("%s %.2f ms (spread %.2f)   %s %.2f ms (spread %.2f)   ratio %s\n", line, c("_ms"), c("_spread"),
         floor, c("_floor_ms"), c("_floor_spread"), floor_ratio(c("_ms") / c("_floor_ms")).c_str());
}

void report(const RatioReporter& r) {
  print_turns_heading();
  char line[160];
  for (const TreeRounds& size : kSizes) {
    const std::string mb = std::to_string(size.mb), name = "BM_SlotChosenToForm/" + mb;
    snprintf(line, sizeof line, "%s MB tree (%lld bytes): load, slot chosen to the form's last byte", mb.c_str(),
             g_tree_size[size.mb]);
    print_pair(r, name, "load", line,
               "beside its floor as a process (read once in 256 KiB reads, one write(2) a record line, "
               "the same frame's bytes in one write(2))");
  }
  for (const TreeRounds& size : kSizes) {
    const std::string mb = std::to_string(size.mb), name = "BM_SaveToBox/" + mb;
    snprintf(line, sizeof line, "%s MB tree: save, Save to the \"Saved File\" box's last byte", mb.c_str());
    print_pair(r, name, "box", line,
               "beside the durable-save floor + the reload's as a process (new unnamed file in 256 KiB "
               "writes, fsync, backup link, rename, folder fsync, read back + the log lines, the same frame)");
    snprintf(line, sizeof line, "%s MB tree: Enter on the box to the last byte of the screen under it", mb.c_str());
    print_pair(r, name, "closed", line, "beside the same frame written by a process");
    snprintf(line, sizeof line, "%s MB tree: Enter on the box to the program asleep", mb.c_str());
    print_pair(r, name, "asleep", line, "beside a process asleep after writing the same frame");
  }
  print_pair(r, "BM_KeyTyped", "step", "a character typed into the Name field to the frame's last byte",
             "beside the same frame written by a process");
  print_pair(r, "BM_PageUpAt2000Records", "step", "Page Up at 2,000 records to the frame's last byte",
             "beside the same frame written by a process");
  print_pair(r, "BM_MaterialListOpened", "step", "a click opening the Material list to the frame's last byte",
             "beside the same frame written by a process");
}

}  // namespace

int main(int argc, char** argv) {
  BenchProgram program;
  program.scratch = "relkit-wait-bench";
  program.set_up = [](const std::string& folder) {
    g_dir = folder;
    register_per_tree("BM_SlotChosenToForm", BM_SlotChosenToForm, kSizes);
    register_per_tree("BM_SaveToBox", BM_SaveToBox, kSizes);
    // The key last: it leaves the Name field focused.
    for (auto [name, function] : {std::pair{"BM_PageUpAt2000Records", BM_PageUpAt2000Records},
                                  std::pair{"BM_MaterialListOpened", BM_MaterialListOpened},
                                  std::pair{"BM_KeyTyped", BM_KeyTyped}})
      benchmark::RegisterBenchmark(name, function)
          ->Iterations(kActionRounds)->Unit(benchmark::kMillisecond)->UseManualTime();
    return true;
  };
  program.report = report;
  program.tear_down = [] { g_stages.clear(); };
  return bench_main(argc, argv, program);
}
