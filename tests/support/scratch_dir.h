// A scratch folder for a test and the whole-file reads and writes the tests
// use in it.
#pragma once

#include <sys/stat.h>

#include <string>

// A fresh empty folder, made the current directory while the object lives.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// What stands under `path`, its link itself where it is one (all zeros where
// nothing does), and whether anything does.
struct stat lstat_of(const std::string& path);
bool exists(const std::string& path);
// `relative` as an absolute path from the current folder.
std::string absolute(const std::string& relative);

// Waits until the file system's clock has passed the change time of `path`,
// so that a change made now shows in the change time (the kernel stamps
// files from a coarse clock: two changes within one of its ticks look alike).
void wait_for_clock_past(const std::string& path);
