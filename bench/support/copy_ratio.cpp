#include "bench/support/copy_ratio.h"

#include <cstdlib>
#include <vector>

#include "platform/pc.h"

std::string make_scratch_dir(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  std::vector<char> templ(pattern.begin(), pattern.end());
  templ.push_back('\0');
  const char* dir = mkdtemp(templ.data());
  return dir ? dir : "";
}

bool remove_scratch_dir(const std::string& dir) {
  std::string clean = "rm -rf '" + dir + "'";
  return system(clean.c_str()) == 0;
}

void measure_plain_copy(benchmark::State& state, const char* from, const char* to, long long bytes) {
  for (auto _ : state)
    if (pc::file_copy(from, to) != 0) state.SkipWithError("copy failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    bool aggregate = run.run_type == Run::RT_Aggregate;
    if (aggregate && run.aggregate_name != "median") continue;
    std::string name = run.run_name.function_name;
    if (!aggregate && medians_.count(name)) continue;
    times_[name] = run.GetAdjustedRealTime();
    if (aggregate) medians_[name] = true;
  }
}

double RatioReporter::time(const char* name) const {
  auto it = times_.find(name);
  return it == times_.end() ? 0 : it->second;
}
