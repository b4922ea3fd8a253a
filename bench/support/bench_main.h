// The `main` every benchmark program shares, and the lines of figures taken
// in turns that they print under Google Benchmark's table.
//
// A benchmark program is its set-up, its report and its tear-down:
//
//   int main(int argc, char** argv) {
//     BenchProgram program;
//     program.scratch = "relkit-export-bench";  // made, entered, removed
//     program.set_up = [](const std::string& folder) {
//       register_per_tree("BM_Export", BM_Export, {{1, 21}, {64, 9}});
//       return write_trees(folder);          // false: the program fails
//     };
//     program.report = [](const RatioReporter& r) { print_turns_heading(); ... };
//     return bench_main(argc, argv, program);
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/support/copy_ratio.h"

struct BenchProgram {
  // The prefix of a scratch folder "/tmp/<prefix>-XXXXXX" made and entered
  // before set_up and removed at the end; null for none.
  const char* scratch = nullptr;
  // Registers the benchmarks and makes what they need, in `folder` (the
  // scratch folder, or empty); false stops the program with status 1.
  std::function<bool(const std::string& folder)> set_up;
  // The lines printed under the table, from what the reporter kept.
  std::function<void(const RatioReporter&)> report;
  // Undoes set_up's other state (a log closed, a tree released).
  std::function<void()> tear_down;
};

// Google Benchmark's flags taken from the command line (an unknown one is
// an error), then the program's steps; its exit status.
int bench_main(int argc, char** argv, const BenchProgram& program);

// A size of tree in MB (0: the big demo tree) and the rounds its benchmark runs.
struct TreeRounds {
  int mb;
  int rounds;
};
// `function` registered once a size as "<name>/<mb>", the rounds as its
// iterations, each timed by the benchmark itself, shown in milliseconds.
void register_per_tree(const char* name, void (*function)(benchmark::State&),
                       const std::vector<TreeRounds>& sizes);

// The heading over lines of medians of rounds taken in turns.
void print_turns_heading();
// A figure's ratio to its floor as printed, "1.23"; below 1 it says that the
// floor, not the program, is what to look at.
std::string floor_ratio(double ratio);
