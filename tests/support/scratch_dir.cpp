/*
 * Gives a test a temporary folder as its current directory, and small whole-file helpers to use
 * there. The constructor enters the folder and the destructor goes back before deleting it, so
 * relative paths are valid only while the object lives. The current directory belongs to the whole
 * process, so nested objects must end in reverse order.
 */
#include "tests/support/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchDir::ScratchDir() {
  char cwd[PATH_MAX];
  // Stays empty when the current directory cannot be read; the destructor then does not try to go
  // back.
  if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
  char templ[] = "/tmp/relkit-test-XXXXXX";
  if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp");
  path_ = templ;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

ScratchDir::~ScratchDir() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
  }
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct stat lstat_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string absolute(const std::string& relative) {
  char here[PATH_MAX];
  return std::string(getcwd(here, sizeof here) ? here : "") + "/" + relative;
}

void wait_for_clock_past(const std::string& path) {
  struct stat target;
  if (stat(path.c_str(), &target) != 0) return;
  // The process id keeps test processes running side by side from sharing a probe.
  const std::string probe = "/tmp/relkit-clock-" + std::to_string(getpid());
  for (;;) {
    write_file(probe, "tick");
    struct stat now;
    if (stat(probe.c_str(), &now) != 0) break;
    // Strictly later is required: with equal stamps the probe is written again until the clock has
    // ticked on.
    if (now.st_ctim.tv_sec > target.st_ctim.tv_sec ||
        (now.st_ctim.tv_sec == target.st_ctim.tv_sec && now.st_ctim.tv_nsec > target.st_ctim.tv_nsec))
      break;
  }
  unlink(probe.c_str());
}
