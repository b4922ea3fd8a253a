#include "bench/support/copy_ratio.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The program reads a tree through a window of 256 KiB and writes its copied
// runs in blocks of as much; the yardsticks move the same chunks.
constexpr size_t kChunk = size_t(1) << 18;

// Bytes read from `in` to its end, written to `to_fd` unless it is -1; -1 on
// a failed call.
long long pass_fd(int in, int to_fd) {
  static std::vector<char> buffer(kChunk);
  long long total = 0;
  for (;;) {
    ssize_t n = pread(in, buffer.data(), buffer.size(), off_t(total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return total;
    if (to_fd >= 0 && write(to_fd, buffer.data(), size_t(n)) != n) return -1;
    total += n;
  }
}

long long pass_through(const char* from, int to_fd) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  long long total = pass_fd(in, to_fd);
  close(in);
  return total;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A new file in `folder` as the program makes one: unnamed where the file
// system can, else under `fallback`, made exclusively.
int new_file_in(const std::string& folder, const std::string& fallback, bool* named) {
  *named = false;
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd >= 0) return fd;
  *named = true;
  return open(fallback.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// An unnamed file given the name `name` (free); a named one is there already.
bool name_new_file(int fd, bool named, const std::string& name) {
  if (named) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// `from` copied into a new file that then takes the name `to`, which must be
// free: `to` is removed by the caller, outside what is timed.
long long copy_file(const char* from, const char* to, bool sync) {
  bool named;
  int out = new_file_in(folder_of(to), to, &named);
  if (out < 0) return -1;
  long long total = pass_through(from, out);
  if (sync && fsync(out) != 0) total = -1;
  if (total >= 0 && !name_new_file(out, named, to)) total = -1;
  if (close(out) != 0) total = -1;
  return total;
}

void check_bytes(benchmark::State& state, long long done, long long bytes, const char* what) {
  if (done != bytes) state.SkipWithError(what);
}

}  // namespace

std::string make_scratch_dir(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp fills in the X's in place, so it needs a writable, terminated array.
  std::vector<char> templ(pattern.begin(), pattern.end());
  templ.push_back('\0');
  const char* dir = mkdtemp(templ.data());
  return dir ? dir : "";
}

bool remove_scratch_dir(const std::string& dir) {
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  return !error;
}

bool copy_in_one_write(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ostringstream read;
  if (!(read << in.rdbuf())) return false;
  const std::string bytes = read.str();
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = write(out, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  return close(out) == 0 && ok;
}

void measure_copy_with_fsync(benchmark::State& state, const char* from, const char* to,
                             long long bytes) {
  for (auto _ : state) {
    state.PauseTiming();
    unlink(to);
    state.ResumeTiming();
    check_bytes(state, copy_file(from, to, true), bytes, "copy failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // A failed run leaves no entry of its own, and a missing time reads as 0, which the printing
    // code takes as not measured.
    if (run.error_occurred) continue;
    bool aggregate = run.run_type == Run::RT_Aggregate;
    if (aggregate && run.aggregate_name != "median") continue;
    std::string name = run.run_name.function_name;
    // Suffixes such as the iteration count stay out of the key:
    // "BM_SaveBesideFloor/16/iterations:21/manual_time" is kept as "BM_SaveBesideFloor/16".
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    // Once a median is kept, single runs no longer replace it; without one, the last run reported
    // stays.
    if (!aggregate && medians_.count(name)) continue;
    // The adjusted time is in the run's own unit: 8 ms divided by 1000 is kept as 0.008 s.
    times_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
    if (aggregate) medians_[name] = true;
  }
}

double RatioReporter::time(const std::string& name) const {
  auto it = times_.find(name);
  return it == times_.end() ? 0 : it->second;
}

double RatioReporter::counter(const std::string& name, const std::string& counter) const {
  auto run = counters_.find(name);
  if (run == counters_.end()) return 0;
  auto it = run->second.find(counter);
  return it == run->second.end() ? 0 : it->second;
}

void RatioReporter::print_beside(
    const char* label, const char* name,
    const std::vector<std::pair<const char*, const char*>>& yardsticks) const {
  double t = time(name);
  if (t <= 0) return;  // filtered out or failed
  std::printf("%s %.3f ms", label, t * 1e3);
  for (const auto& [yardstick_label, yardstick_name] : yardsticks) {
    double y = time(yardstick_name);
    if (y > 0) std::printf("   = %.2f x %s (%.3f ms)", t / y, yardstick_label, y * 1e3);
  }
  std::printf("\n");
}

namespace {

// The line the floors write for record `i`, as long as the load's own.
int record_line_by_snprintf(char* line, size_t size, int i) {
  return snprintf(line, size, "%2d:%02d:%02d.%02d -   Record %4d (0x%06X) :Type = 0x%02X,  Size = %4d\n", 9,
                  5, 3, 7, i, i, 9, i);
}

// The same line with its numbers written into a line made once: the
// program formats its entries with a writer of its own, far cheaper than
// snprintf, so a floor formatting with snprintf would be the weaker one.
struct RecordLine {
  std::string text;  // the line of record 0
  size_t record = 0, offset = 0, size = 0;  // where its three numbers start
  RecordLine() {
    char line[96];
    text.assign(line, size_t(record_line_by_snprintf(line, sizeof line, 0)));
    record = text.find("Record ") + 7;
    offset = text.find("(0x") + 3;
    size = text.find("Size = ") + 7;
  }
  static void decimal4(char* at, int v) {
    for (int k = 3; k >= 0; --k, v /= 10) at[k] = k < 3 && v == 0 ? ' ' : char('0' + v % 10);
  }
  // The line's time stamp, read now as a program's log reads it: the clock,
  // converted to the local time once a second.
  static void stamp(char* line) {
    static time_t second = -1;
    static struct tm local;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec != second) {
      localtime_r(&ts.tv_sec, &local);
      second = ts.tv_sec;
    }
    const int fields[4] = {local.tm_hour, local.tm_min, local.tm_sec, int(ts.tv_nsec / 10000000)};
    for (int k = 0; k < 4; ++k) {  // "hh:mm:ss.hh", the hour led by a space below 10
      char* at = line + 3 * k;
      at[0] = k == 0 && fields[k] < 10 ? ' ' : char('0' + fields[k] / 10);
      at[1] = char('0' + fields[k] % 10);
    }
  }
  int put(char* line, int i) const {
    memcpy(line, text.data(), text.size());
    stamp(line);
    decimal4(line + record, i);
    for (int k = 5, v = i; k >= 0; --k, v >>= 4) line[offset + size_t(k)] = "0123456789ABCDEF"[v & 15];
    decimal4(line + size, i);
    return int(text.size());
  }
};

int record_line(char* line, size_t size, int i) {
  static const RecordLine fixed = [] {
    RecordLine made;
    for (int i : {0, 7, 10, 42, 100, 999, 1000, 1999, 9999}) {  // the two agree, or the floor is wrong
      char a[96], b[96];
      const int n = record_line_by_snprintf(a, sizeof a, i);
      // The stamps differ (the floor's is the time now): the rest must not.
      if (made.put(b, i) != n || memcmp(a + 11, b + 11, size_t(n) - 11) != 0) {
        fprintf(stderr, "the floor's record line for %d differs from snprintf's\n", i);
        abort();
      }
    }
    return made;
  }();
  if (i < 0 || i > 9999 || size < fixed.text.size()) return record_line_by_snprintf(line, size, i);
  return fixed.put(line, i);
}

bool write_record_lines(int log_fd, int records) {
  char line[96];
  for (int i = 0; i < records; ++i) {
    int n = record_line(line, sizeof line, i);
    // Written straight to the descriptor, since buffering would merge the lines and hide the cost
    // of the calls.
    if (write(log_fd, line, size_t(n)) != n) return false;
  }
  return true;
}

}  // namespace

bool copy_with_fsync_once(const char* from, const char* to, long long bytes) {
  return copy_file(from, to, true) == bytes;
}

bool read_once_with_log_lines(const char* path, long long bytes, int log_fd, int records) {
  return pass_through(path, -1) == bytes && write_record_lines(log_fd, records);
}

bool cat_with_log_lines(const char* path, int log_fd, int records) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    // The child leaves by _exit, so it does not flush stdio buffers inherited from the parent a
    // second time; 127 reaches the parent as a failure.
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execlp("cat", "cat", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait, which is then taken up again so the child is still collected.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && write_record_lines(log_fd, records);
}

bool durable_save_floor_once(const char* tree, const char* backup, int log_fd, int records,
                             long long bytes) {
  const std::string path(tree), fresh = path + ".new", folder = folder_of(path);
  bool named;
  int out = new_file_in(folder, fresh, &named);
  if (out < 0) return false;
  bool ok = pass_through(tree, out) == bytes;
  // As the program's reload does, the read back runs while the new file's
  // fsync does, from the page cache; the rename waits for the fsync.
  int sync_error = 0;
  std::thread sync([out, &sync_error] { sync_error = fsync(out) == 0 ? 0 : errno; });
  ok = ok && pass_fd(out, -1) == bytes && write_record_lines(log_fd, records);
  sync.join();
  ok = ok && sync_error == 0 && link(tree, backup) == 0 && name_new_file(out, named, fresh) &&
       rename(fresh.c_str(), tree) == 0;
  if (close(out) != 0) ok = false;
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && dir >= 0 && fsync(dir) == 0;
  if (dir >= 0) close(dir);
  return ok;
}

void Interleaved::add(size_t arm, double seconds) {
  if (times_.size() <= arm) times_.resize(arm + 1);
  times_[arm].push_back(seconds);
}

double Interleaved::median(size_t arm) const {
  if (arm >= times_.size() || times_[arm].empty()) return 0;
  // Sorts a copy, leaving the rounds in order; times 4, 1, 3, 2 give 2.5.
  std::vector<double> t = times_[arm];
  std::sort(t.begin(), t.end());
  const size_t n = t.size();
  return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

double Interleaved::spread(size_t arm) const {
  const double m = median(arm);
  if (m <= 0) return 0;
  // A median above 0 proves the arm has times, so both iterators are valid. Times 8, 10 and 12
  // give 0.4.
  const auto [low, high] = std::minmax_element(times_[arm].begin(), times_[arm].end());
  return (*high - *low) / m;
}

double now_seconds() {
  // Unaffected by changes to the wall clock; just differences between two readings mean anything.
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
