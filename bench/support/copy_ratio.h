// What the benchmarks on the big tree share: a scratch folder, the yardsticks
// they are compared with (plain POSIX calls moving the chunks the program
// moves, 256 KiB, into the kind of file it makes: an unnamed one where the
// file system can), and a reporter that keeps each benchmark's time to print
// it beside them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// A new folder "/tmp/<prefix>-XXXXXX"; empty (errno set) when none was made.
std::string make_scratch_dir(const char* prefix);
// Removes the folder and everything in it; whether that worked.
bool remove_scratch_dir(const std::string& dir);

// `from` copied to a new file `to` in one write(2), as the benchmarks write
// their trees: a file written in small pieces sits in the page cache in
// small pages and reads back several times slower. Whether it worked.
bool copy_in_one_write(const std::string& from, const std::string& to);

// The yardstick loop of a copy of `from` into a new file `to`, synced once
// and then named (the previous `to` removed with the timer paused), `bytes`
// (the file's size) counted per iteration.
void measure_copy_with_fsync(benchmark::State& state, const char* from, const char* to,
                             long long bytes);

// One copy of `from` into a new file, synced once, then named `to`, which
// must be free (removing an old one frees its blocks: not the copy's time).
bool copy_with_fsync_once(const char* from, const char* to, long long bytes);
// One pass of the load's floor: `path` read to its end once (256 KiB reads),
// then `records` record lines written to `log_fd` with one write(2) each.
// Whether all of it worked.
bool read_once_with_log_lines(const char* path, long long bytes, int log_fd, int records);
// The same log lines after a child `cat` has copied `path` to /dev/null.
bool cat_with_log_lines(const char* path, int log_fd, int records);
// One durable save and its reload by the least they can do, on the tree
// `tree` in its own folder: stream the tree into a new unnamed file of that
// folder; fsync it on a thread while the new file is read back with one line
// per record (`records` of them) written into `log_fd`, one write(2) each;
// then give the old tree a second name `backup` (which must be free), name
// the new file and rename it over the tree, fsync the folder. Whether all
// of it worked.
bool durable_save_floor_once(const char* tree, const char* backup, int log_fd, int records,
                             long long bytes);

// Times of one figure and its yardsticks taken in turns, one of each a
// round, the order rotating from round to round, so drift of a noisy machine
// touches all of them alike.
class Interleaved {
 public:
  // The arm `arm` (0 the figure, then the yardsticks) took `seconds` this round.
  void add(size_t arm, double seconds);
  double median(size_t arm) const;
  // The spread of the arm: (slowest - fastest) / median.
  double spread(size_t arm) const;
  size_t rounds() const { return times_.empty() ? 0 : times_[0].size(); }
  // The arm that runs at place `place` of round `round` among `arms`.
  static size_t arm_at(size_t round, size_t place, size_t arms) { return (round + place) % arms; }

 private:
  std::vector<std::vector<double>> times_;
};

// Seconds on the monotonic clock.
double now_seconds();

// Keeps each benchmark's time per iteration and its counters (the median
// run's when repeated), by its function name and, for one with arguments,
// "/" and them: "BM_PlainCopy", "BM_WholeSave/16".
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The time in seconds kept for the benchmark `name`, 0 if none ran.
  double time(const std::string& name) const;
  // The value of the benchmark's counter `counter`, 0 if none was kept.
  double counter(const std::string& name, const std::string& counter) const;
  // "<label> <time> ms" and after it, for each yardstick, how many times its
  // time that is and the yardstick's own: "= 0.71 x plain copy (8.02 ms)".
  void print_beside(const char* label, const char* name,
                    const std::vector<std::pair<const char*, const char*>>& yardsticks) const;

 private:
  std::map<std::string, double> times_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, bool> medians_;
};
