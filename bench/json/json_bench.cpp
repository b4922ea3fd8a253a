// The commands for scripts as a script waits for them, on trees of 1, 4, 16
// and 64 MB, each beside its yardstick, taken in turns (one round runs each
// arm once, the order rotating; their medians are compared):
//
//   relkit export 5 -o out.json (the tree loaded, the JSON written a record
//   at a time into a new file)  beside  the same bytes written into a new
//   file with one write(2);
//   relkit import 5 FILE (the JSON read, the tree loaded, the file checked
//   whole): of the tree's own export, nothing to change, and of one changed
//   cost, which the editor's save then writes  beside  parsing the same JSON
//   with the library alone.
//
// The commands run in this process, their standard output sent to
// /dev/null while they run; the imports take --force, so one file serves
// however often the tree was saved.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/headless_editor.h"
#include "game/editor/commands.h"

namespace {

const std::vector<TreeRounds> kSizes = {{1, 31}, {4, 31}, {16, 21}, {64, 15}};
std::string g_dir;
std::map<int, long long> g_tree_size;
std::map<int, size_t> g_json_size;

std::string read_whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_whole(const char* path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A command run as the program runs it, its standard output thrown away;
// its exit status.
int run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  fflush(stdout);
  const int kept = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDOUT_FILENO);
  close(null_fd);
  const int status = run_command(int(argv.size()), argv.data());
  fflush(stdout);
  dup2(kept, STDOUT_FILENO);
  close(kept);
  return status;
}

// The game folder of the size, entered, its tree written on first use.
bool enter_game(int mb) {
  const std::string game = g_dir + "/mb" + std::to_string(mb);
  if (!g_tree_size.count(mb)) g_tree_size[mb] = write_bench_game(game, mb);
  return chdir(game.c_str()) == 0;
}

enum ExportArm { kExport, kOneWrite, kExportArms };

void BM_ExportBesideOneWrite(benchmark::State& state) {
  const int mb = int(state.range(0));
  if (!enter_game(mb) || run({"export", "5", "-o", "out.json"}) != 0) {
    state.SkipWithError("no export");
    return;
  }
  const std::string json = read_whole("out.json");
  g_json_size[mb] = json.size();
  Interleaved times;
  for (auto _ : state) {
    const size_t round = times.rounds();
    bool ok = true;
    for (size_t place = 0; place < kExportArms; ++place) {
      const double start = now_seconds();
      if (Interleaved::arm_at(round, place, kExportArms) == kExport) {
        ok = run({"export", "5", "-o", "out.json"}) == 0 && ok;
        const double took = now_seconds() - start;
        times.add(kExport, took);
        state.SetIterationTime(took);
      } else {
        const int fd = open("write.json", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = fd >= 0 && write(fd, json.data(), json.size()) == ssize_t(json.size()) && ok;
        ok = fd >= 0 && close(fd) == 0 && ok;
        times.add(kOneWrite, now_seconds() - start);
      }
    }
    if (!ok) {
      state.SkipWithError("an export or its write failed");
      break;
    }
  }
  state.counters["export_ms"] = times.median(kExport) * 1e3;
  state.counters["write_ms"] = times.median(kOneWrite) * 1e3;
  state.counters["export_spread"] = times.spread(kExport);
  state.counters["write_spread"] = times.spread(kOneWrite);
}

enum ImportArm { kNothingToChange, kOneChange, kParse, kImportArms };

// The export with the cost of its first item set to `cost`.
std::string with_cost(const std::string& exported, int cost) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(exported);
  for (auto& r : doc["records"])
    if (r["type"] == 2) {
      r["cost"]["raw"] = cost;
      break;
    }
  return doc.dump();
}

void BM_ImportBesideParse(benchmark::State& state) {
  const int mb = int(state.range(0));
  if (!enter_game(mb) || run({"export", "5", "-o", "out.json"}) != 0) {
    state.SkipWithError("no export");
    return;
  }
  const std::string exported = read_whole("out.json");
  // The two states the tree takes in turns, each a file; `held` is the one
  // the tree holds now.
  const std::string states[2] = {with_cost(exported, 11), with_cost(exported, 22)};
  write_whole("cost11.json", states[0]);
  write_whole("cost22.json", states[1]);
  const char* const files[2] = {"cost11.json", "cost22.json"};
  int held = 0;
  if (run({"import", "5", files[held], "--force"}) != 0) {
    state.SkipWithError("no import");
    return;
  }
  Interleaved times;
  for (auto _ : state) {
    const size_t round = times.rounds();
    bool ok = true;
    for (size_t place = 0; place < kImportArms; ++place) {
      const size_t arm = Interleaved::arm_at(round, place, kImportArms);
      const double start = now_seconds();
      if (arm == kNothingToChange) {
        ok = run({"import", "5", files[held], "--force"}) == 0 && ok;
      } else if (arm == kOneChange) {
        held = 1 - held;
        ok = run({"import", "5", files[held], "--force"}) == 0 && ok;
      } else {
        const nlohmann::json doc = nlohmann::json::parse(states[held]);
        ok = doc.is_object() && ok;
      }
      const double took = now_seconds() - start;
      times.add(arm, took);
      if (arm == kNothingToChange) state.SetIterationTime(took);
    }
    if (!ok) {
      state.SkipWithError("an import failed");
      break;
    }
  }
  state.counters["same_ms"] = times.median(kNothingToChange) * 1e3;
  state.counters["change_ms"] = times.median(kOneChange) * 1e3;
  state.counters["parse_ms"] = times.median(kParse) * 1e3;
  state.counters["same_spread"] = times.spread(kNothingToChange);
  state.counters["change_spread"] = times.spread(kOneChange);
  state.counters["parse_spread"] = times.spread(kParse);
}

void report(const RatioReporter& reporter) {
  print_turns_heading();
  for (const TreeRounds& size : kSizes) {
    const std::string arg = "/" + std::to_string(size.mb);
    auto e = [&](const char* c) { return reporter.counter("BM_ExportBesideOneWrite" + arg, c); };
    auto i = [&](const char* c) { return reporter.counter("BM_ImportBesideParse" + arg, c); };
    if (e("write_ms") > 0)
      printf("%s tree (%lld bytes, JSON %zu bytes): relkit export %.2f ms (spread %.2f)   "
             "the same bytes with one write(2) %.3f ms (spread %.2f)   export / write = %.1f\n",
             tree_label(size.mb).c_str(), g_tree_size[size.mb], g_json_size[size.mb],
             e("export_ms"), e("export_spread"), e("write_ms"), e("write_spread"),
             e("export_ms") / e("write_ms"));
    if (i("parse_ms") > 0)
      printf("%s tree: relkit import, nothing to change %.2f ms (spread %.2f), one change saved "
             "%.2f ms (spread %.2f)   parsing the same JSON with the library alone %.3f ms "
             "(spread %.2f)   import / parse = %.1f and %.1f\n",
             tree_label(size.mb).c_str(), i("same_ms"), i("same_spread"), i("change_ms"),
             i("change_spread"), i("parse_ms"), i("parse_spread"), i("same_ms") / i("parse_ms"),
             i("change_ms") / i("parse_ms"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  BenchProgram program;
  program.scratch = "relkit-json-bench";
  program.set_up = [](const std::string& folder) {
    g_dir = folder;
    register_per_tree("BM_ExportBesideOneWrite", BM_ExportBesideOneWrite, kSizes);
    register_per_tree("BM_ImportBesideParse", BM_ImportBesideParse, kSizes);
    return true;
  };
  program.report = report;
  return bench_main(argc, argv, program);
}
