// The idle program: the real binary in a pseudo-terminal, showing its form
// and waiting for input. Over a window of seconds it reports how often it
// woke (its voluntary context switches: each sleep that ends is one), the
// CPU it used and the bytes it sent. RELKIT_BENCH_BINARY names another build
// of the program to measure the same way.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/vterm_session.h"

namespace {

// CPU time of a process so far, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (schedstat >> ns) return ns / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double wall_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_IdleProgram(benchmark::State& state) {
  const double window = double(state.range(0));
  const char* other = getenv("RELKIT_BENCH_BINARY");
  char folder[] = "/tmp/relkit-idle-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  double percent = 0, wake_ups = 0;
  size_t idle_bytes = 0;
  for (auto _ : state) {
    e2e::VtermSession s(e2e::program_in(other && *other ? other : RELKIT_BINARY, folder));
    if (!s.wait_until([&] { return s.alt_screen() && s.mouse_mode() == VTERM_PROP_MOUSE_MOVE; })) {
      state.SkipWithError("the program did not take the terminal");
      return;
    }
    s.settle(300);  // past the start-up and its first frame
    size_t bytes_before = s.bytes_received();
    long long switches0 = e2e::voluntary_switches(s.pid());
    double cpu0 = cpu_seconds(s.pid()), wall0 = wall_seconds();
    s.wait_until([] { return false; }, int(window * 1000));
    double cpu1 = cpu_seconds(s.pid()), wall1 = wall_seconds();
    long long switches1 = e2e::voluntary_switches(s.pid());
    if (switches0 < 0 || switches1 < 0) {
      state.SkipWithError("no voluntary_ctxt_switches in /proc/PID/status");
      return;
    }
    idle_bytes = s.bytes_received() - bytes_before;
    percent = 100.0 * (cpu1 - cpu0) / (wall1 - wall0);
    wake_ups = double(switches1 - switches0) / (wall1 - wall0);
    s.character('x', VTERM_MOD_ALT);
    s.wait_for_exit();
  }
  std::filesystem::remove_all(folder);
  state.counters["wake_ups_per_second"] = wake_ups;
  state.counters["cpu_percent_of_one_core"] = percent;
  state.counters["bytes_sent_while_idle"] = double(idle_bytes);
}
BENCHMARK(BM_IdleProgram)->Arg(10)->ArgName("seconds")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
