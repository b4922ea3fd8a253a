// Inside the file layer only: what the DOS file stand-in (dosfs.cpp), the
// held tree (held_tree.cpp) and the test seams (seams.cpp) share. Nothing
// above the platform includes it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/seams.h"

namespace pc::file_layer {

using testing::FileOp;

// ---- The seam's state (seams.cpp) ---------------------------------------

struct Fault {
  FileOp op;
  std::string suffix;  // lower case, forward slashes
  long after_bytes;
};

// A path in lower case with forward slashes, as faults are matched.
std::string normalise(const char* path);
// The folder part of a normalised path: "save0/savetree.dat" -> "save0".
std::string folder_of(const std::string& normalised);

// The fault armed for `op` on a path whose last components match, or null.
const Fault* find_fault(FileOp op, const char* dos_path);
// Whether a fault armed for either path refuses `op`; errno is then EIO.
bool refused(FileOp op, const char* dos_path, const char* other_dos_path = nullptr);

struct ReadHook {
  std::string suffix;
  long after_bytes;
  void (*hook)();  // null once it ran
};
// The first read hook yet to run whose suffix ends the normalised path.
std::shared_ptr<ReadHook> read_hook_for(const std::string& normalised);

// The count of bytes written into the folder (normalised, no slash at its end).
long long& written_into(const std::string& folder);

// Whether a test took `feature` away; errno is then what a file system
// without it answers.
bool feature_refused(testing::Feature feature);

// `work` started on a thread of its own in `*thread`; false, with nothing
// started, where no thread is to be had (the process at its limit, or a
// test took threads away): the caller then does the work itself.
template <class Work>
bool start_thread(std::thread* thread, Work&& work) {
  if (feature_refused(testing::Feature::kThread)) return false;
  try {
    *thread = std::thread(std::forward<Work>(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Runs the hooks armed for the held tree's step `step`.
void step_begins(const char* step);

// ---- Streams and descriptors (dosfs.cpp) --------------------------------

// The stream of a file the program writes (or reads under a test's fault):
// writes and reads may stop after a budget (a full disk, a short file), and
// writes are counted.
struct SeamStream {
  int fd;
  long write_budget;  // < 0: unlimited
  long read_budget;
  long long* written;  // the folder's count
  std::shared_ptr<ReadHook> read_hook;
  long long read_so_far = 0;
};
ssize_t seam_read(void* cookie, char* buf, size_t size);
ssize_t seam_write(void* cookie, const char* buf, size_t size);
// A stream's write: all of `size`, else 0 with errno set, as a file's
// stream fails (a cookie stream's short write fails without an errno, and
// a negative answer can make fwrite report every byte written).
ssize_t seam_write_all(void* cookie, const char* buf, size_t size);
int seam_seek(void* cookie, off64_t* offset, int whence);
int seam_close(void* cookie);

// Every stream still open, with its seam state: also what keeps that state
// reachable for a leak checker when the process ends with files open.
struct OpenStream {
  std::string dos_path;
  int fd;
  SeamStream* seam;
};
std::map<FILE*, OpenStream>& open_streams();

// The stream of the file layer over `fd`, which it then owns: a cookie
// stream carries the seam's faults and hooks for `dos_path`.
FILE* stream_over(int fd, const char* dos_path, const char* mode, int flags);

// A DOS path resolved to the host path it names now.
std::string host_path(const char* dos_path);
// Closes a descriptor that is given up on, keeping the errno that says why; -1.
int close_failed(int fd);
// Copies an open file into another; the bytes are counted in `written`.
bool copy_fd(int in, int out, long long* written);
// A path handed out: cut to fit `out`, always ended; its whole length.
size_t copy_out(const std::string& path, char* out, size_t out_size);

}  // namespace pc::file_layer
