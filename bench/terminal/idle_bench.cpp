// The idle program: the real binary in a pseudo-terminal, showing its form
// and waiting for input. Over a window of seconds it reports how often it
// woke (its voluntary context switches: each sleep that ends is one), the
// CPU it used and the bytes it sent, beside a process in the same kind of
// pseudo-terminal that blocks in poll(2) with no descriptors and no time-out
// (it never wakes). RELKIT_BENCH_BINARY names another build of the program
// to measure the same way.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/support/bench_main.h"
#include "bench/support/beside.h"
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

// What a process in the session did over `window` seconds once it was
// ready (`ready` true) and quiet for 300 ms.
struct Idle {
  double wake_ups_per_second = 0, cpu_percent = 0;
  size_t bytes = 0;
};
bool measure_idle(benchmark::State& state, e2e::VtermSession& s, double window, Idle* idle) {
  s.settle(300);  // past the start-up and its first frame
  size_t bytes_before = s.bytes_received();
  long long switches0 = e2e::voluntary_switches(s.pid());
  double cpu0 = cpu_seconds(s.pid()), wall0 = wall_seconds();
  s.wait_until([] { return false; }, int(window * 1000));
  double cpu1 = cpu_seconds(s.pid()), wall1 = wall_seconds();
  long long switches1 = e2e::voluntary_switches(s.pid());
  if (switches0 < 0 || switches1 < 0) {
    state.SkipWithError("no voluntary_ctxt_switches in /proc/PID/status");
    return false;
  }
  idle->bytes = s.bytes_received() - bytes_before;
  idle->cpu_percent = 100.0 * (cpu1 - cpu0) / (wall1 - wall0);
  idle->wake_ups_per_second = double(switches1 - switches0) / (wall1 - wall0);
  return true;
}

void report(benchmark::State& state, const Idle& idle) {
  state.counters["wake_ups_per_second"] = idle.wake_ups_per_second;
  state.counters["cpu_percent_of_one_core"] = idle.cpu_percent;
  state.counters["bytes_sent_while_idle"] = double(idle.bytes);
}

void BM_IdleProgram(benchmark::State& state) {
  const double window = double(state.range(0));
  const char* other = getenv("RELKIT_BENCH_BINARY");
  char folder[] = "/tmp/relkit-idle-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  Idle idle;
  for (auto _ : state) {
    e2e::VtermSession s(e2e::program_in(other && *other ? other : RELKIT_BINARY, folder));
    if (!s.wait_until([&] { return s.alt_screen() && s.mouse_mode() == VTERM_PROP_MOUSE_MOVE; })) {
      state.SkipWithError("the program did not take the terminal");
      break;
    }
    if (!measure_idle(state, s, window, &idle)) break;
    s.character('x', VTERM_MOD_ALT);
    s.wait_for_exit();
  }
  std::filesystem::remove_all(folder);
  report(state, idle);
}
BENCHMARK(BM_IdleProgram)->Arg(10)->ArgName("seconds")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The yardstick: a process that blocks in poll(2) for ever, measured the
// same way over the same window.
void BM_BlockedInPollForever(benchmark::State& state) {
  const double window = double(state.range(0));
  Idle idle;
  for (auto _ : state) {
    e2e::Launch launch;
    launch.body = [] {
      for (;;) poll(nullptr, 0, -1);
      return 0;
    };
    e2e::VtermSession s(launch);
    if (!s.started()) {
      state.SkipWithError("the process did not start");
      break;
    }
    if (!measure_idle(state, s, window, &idle)) break;
  }  // the session kills it
  report(state, idle);
}
BENCHMARK(BM_BlockedInPollForever)->Arg(10)->ArgName("seconds")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void print_idle_beside(const RatioReporter& r, const char* what, const char* counter, const char* unit) {
  print_beside(what, counter_figure(r, "relkit", "BM_IdleProgram/seconds:10", counter, unit),
               {counter_figure(r, "a process blocked in poll for ever", "BM_BlockedInPollForever/seconds:10",
                               counter, unit)});
}

}  // namespace

int main(int argc, char** argv) {
  BenchProgram program;
  program.report = [](const RatioReporter& reporter) {
    print_idle_beside(reporter, "idle wake-ups", "wake_ups_per_second", "a second");
    print_idle_beside(reporter, "idle CPU", "cpu_percent_of_one_core", "% of one core");
    print_idle_beside(reporter, "bytes sent while idle", "bytes_sent_while_idle", "bytes");
  };
  return bench_main(argc, argv, program);
}
