#include "bench/support/copy_ratio.h"

#include <fcntl.h>
#include <unistd.h>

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

namespace {

bool copy_once_with_fsync(const char* from, const char* to) {
  static char buf[1 << 17];  // cp's block
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(out, buf + done, size_t(n - done));
      ok = w > 0;
      if (ok) done += w;
    }
    if (!ok) break;
  }
  ok = fsync(out) == 0 && ok;
  ok = close(out) == 0 && ok;
  close(in);
  return ok;
}

}  // namespace

void measure_copy_with_fsync(benchmark::State& state, const char* from, const char* to, long long bytes) {
  for (auto _ : state)
    if (!copy_once_with_fsync(from, to)) state.SkipWithError("copy with fsync failed");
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
