// The floor of the player's wait as a process of its own in a terminal: the
// least a program can do between a key and the last byte of the frame that
// answers it. It runs in a folder holding `tree` (a copy of the slot's tree)
// and is told how many record lines a load of it logs:
//
//   wait_floor RECORDS
//
// Each byte read from the terminal is a command:
//   L  `tree` read once (256 KiB reads) and one write(2) a record line into
//      floor.log, then the frame in `frame.L` written in one write(2);
//   S  the durable-save floor on `tree` (the old tree linked as `tree.bak`;
//      see durable_save_floor_once), then `frame.S`;
//   any other letter: `frame.<letter>` written;
//   !  the frames read again from their files and `tree.bak` removed, the
//      set-up between rounds, answered by nothing.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/support/copy_ratio.h"

namespace {

std::map<char, std::string> g_frames;
long long g_tree_bytes = 0;

bool write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

void read_frames() {
  g_frames.clear();
  for (char c = 'A'; c <= 'Z'; ++c) {
    std::ifstream in(std::string("frame.") + c, std::ios::binary);
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    g_frames[c] = bytes.str();
  }
  std::ifstream tree("tree", std::ios::binary | std::ios::ate);
  g_tree_bytes = tree ? (long long)tree.tellg() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? atoi(argv[1]) : 0;
  termios raw;
  if (tcgetattr(0, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  int log_fd = open("floor.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log_fd < 0) return 1;
  read_frames();
  char input[64];
  for (;;) {
    ssize_t n = read(0, input, sizeof input);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = input[i];
      bool ok = true;
      if (c == '!') {
        read_frames();
        unlink("tree.bak");
        continue;
      }
      if (c == 'L') ok = read_once_with_log_lines("tree", g_tree_bytes, log_fd, records);
      if (c == 'S') ok = durable_save_floor_once("tree", "tree.bak", log_fd, records, g_tree_bytes);
      if (!ok) return 2;  // the benchmark sees no frame and says so
      if (std::isupper(uint8_t(c)) && !write_all(1, g_frames[c])) return 3;
    }
  }
}
