// Files of the program's own in the user's state folder: the folder found
// from the environment, made where missing, and trusted only when it is a
// folder of this user that nobody else may write to; each file written under
// a name of this process and renamed over its name, so a reader finds the
// old file or the new one, never a mix.
//
// Every step is relative to the folder's descriptor, opened without
// following a link: a link planted where the folder or a file should be is
// refused, never followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc.h"
#include "platform/file_layer.h"

namespace pc {
namespace {

constexpr const char* kFolderName = "relkit";

// Where the state folder's parent is: XDG's state home, or its default.
std::string state_home() {
  const char* xdg = getenv("XDG_STATE_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state";
  return "";
}

// The missing folders of `path` made, 0700 each, as mkdir -p would; they
// are the user's own path, so links in it are followed.
bool make_folders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A folder or file this user may trust: theirs, and for a folder writable
// by nobody else. errno is EPERM otherwise.
bool trusted(int fd, bool folder) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  const bool shape = folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
  if (!shape) {
    errno = folder ? ENOTDIR : EINVAL;
    return false;
  }
  if (st.st_uid != geteuid() || (folder && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
    errno = EPERM;
    return false;
  }
  return true;
}

// The state folder's descriptor, made first when `make` is set; -1 with errno.
int open_state_folder(bool make) {
  const std::string home = state_home();
  if (home.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (make && !make_folders(home)) return -1;
  Descriptor parent(open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) return -1;
  if (make && mkdirat(parent.get(), kFolderName, 0700) != 0 && errno != EEXIST) return -1;
  // A link where the folder should be: ELOOP (or ENOTDIR), never followed.
  Descriptor folder(
      openat(parent.get(), kFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0 || !trusted(folder.get(), true)) return -1;
  return folder.release();
}

std::string path_in_folder(const char* name) { return state_folder() + "/" + name; }

bool write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

// The new file under `temporary`, written whole and synced.
bool write_new_file(int folder, const char* temporary, const std::string& path,
                    const void* bytes, size_t size) {
  Descriptor file(openat(folder, temporary,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return false;
  // The umask may have taken bits the mode needs no more of; a file system
  // without modes refuses (EPERM), and the file keeps what it gives.
  if (fchmod(file.get(), 0600) != 0 && errno != EPERM && errno != ENOTSUP) return false;
  if (file_layer::refused(file_layer::FileOp::kWrite, path.c_str())) {
    errno = ENOSPC;
    return false;
  }
  if (!write_all(file.get(), static_cast<const char*>(bytes), size)) return false;
  if (file_layer::refused(file_layer::FileOp::kSync, path.c_str())) return false;
  if (fsync(file.get()) != 0) return false;
  return ::close(file.release()) == 0;
}

}  // namespace

std::string state_folder() {
  const std::string home = state_home();
  return home.empty() ? home : home + "/" + kFolderName;
}

long state_file_read(const char* name, void* out, size_t size) {
  Descriptor folder(open_state_folder(false));
  if (folder.get() < 0) return -1;
  // Never blocks on a FIFO; a link is refused (ELOOP).
  Descriptor file(openat(folder.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0 || !trusted(file.get(), false)) return -1;
  size_t got = 0;
  char* p = static_cast<char*>(out);
  for (;;) {
    char probe;
    char* into = got < size ? p + got : &probe;
    const ssize_t n = ::read(file.get(), into, got < size ? size - got : 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    if (got >= size) {
      errno = EFBIG;
      return -1;
    }
    got += size_t(n);
  }
  return long(got);
}

int state_file_write(const char* name, const void* bytes, size_t size) {
  Descriptor folder(open_state_folder(true));
  if (folder.get() < 0) return -1;
  const std::string path = path_in_folder(name);
  char temporary[256];
  snprintf(temporary, sizeof temporary, "%.200s.new-%lu", name, process_id());
  // One left by an earlier process of this number: this process's name now.
  unlinkat(folder.get(), temporary, 0);
  if (!write_new_file(folder.get(), temporary, path, bytes, size) ||
      file_layer::refused(file_layer::FileOp::kRename, path.c_str()) ||
      renameat(folder.get(), temporary, folder.get(), name) != 0) {
    const int error = errno;
    unlinkat(folder.get(), temporary, 0);
    errno = error;
    return -1;
  }
  if (fsync(folder.get()) != 0 && errno != EINVAL) return -1;
  return 0;
}

}  // namespace pc
