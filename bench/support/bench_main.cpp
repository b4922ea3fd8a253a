/*
 * Drives a benchmark program through its steps and formats the shared report lines. One reporter
 * both prints the table and keeps the figures, so the report step runs after the benchmarks.
 * Registration has to happen in set-up, before they run.
 */
#include "bench/support/bench_main.h"

#include <unistd.h>

#include <cstdio>

int bench_main(int argc, char** argv, const BenchProgram& program) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string folder;
  if (program.scratch) {
    folder = make_scratch_dir(program.scratch);
    if (folder.empty() || chdir(folder.c_str()) != 0) {
      std::fprintf(stderr, "could not make a scratch folder\n");
      return 1;
    }
  }
  bool ok = !program.set_up || program.set_up(folder);
  if (ok) {
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (program.report) program.report(reporter);
  } else {
    std::fprintf(stderr, "the benchmarks could not be set up\n");
  }
  benchmark::Shutdown();
  if (program.tear_down) program.tear_down();
  // Leaves the folder before deleting it; `ok` comes last so that a failed set-up still gets its
  // folder removed.
  if (!folder.empty()) ok = chdir("/") == 0 && remove_scratch_dir(folder) && ok;
  return ok ? 0 : 1;
}

void register_per_tree(const char* name, void (*function)(benchmark::State&),
                       const std::vector<TreeRounds>& sizes) {
  // Manual time means each function must call SetIterationTime every iteration.
  for (const TreeRounds& size : sizes)
    benchmark::RegisterBenchmark(name, function)
        ->Arg(size.mb)
        ->Iterations(size.rounds)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

void print_turns_heading() {
  std::printf("Medians of rounds taken in turns (spread = (slowest - fastest) / median):\n");
}

std::string floor_ratio(double ratio) {
  char text[96];
  // The unrounded ratio is tested: 0.996 prints as 1.00 with the note.
  std::snprintf(text, sizeof text, "%.2f%s", ratio,
                ratio < 1 ? " (below 1.00: a reason to check the floor)" : "");
  return text;
}
