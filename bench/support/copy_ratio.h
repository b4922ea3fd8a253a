// What the benchmarks on the big tree share: a scratch folder, the plain copy
// of the file they are compared with, and a reporter that keeps each
// benchmark's time for the ratios printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A new folder "/tmp/<prefix>-XXXXXX"; empty (errno set) when none was made.
std::string make_scratch_dir(const char* prefix);
// Removes the folder and everything in it; whether that worked.
bool remove_scratch_dir(const std::string& dir);

// A plain-copy benchmark's loop: `from` copied to `to` each iteration, with
// `bytes` (the file's size) counted per copy.
void measure_plain_copy(benchmark::State& state, const char* from, const char* to, long long bytes);

// The yardstick of a save: each iteration copies `from` to `to` (host paths)
// with plain POSIX open/read/write, one fsync of the copy, and close, with
// `bytes` (the file's size) counted per copy.
void measure_copy_with_fsync(benchmark::State& state, const char* from, const char* to, long long bytes);

// Keeps each benchmark's time per iteration (the median when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The time kept for the benchmark function `name`, 0 if none ran.
  double time(const char* name) const;

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};
