// DOS-style paths on a case-sensitive file system, and the file operations
// of the program, all through one seam that tests can make fail (seams.cpp).
// The held save tree is in held_tree.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/file_layer.h"
#include "platform/pc.h"

namespace pc {
namespace file_layer {

ssize_t seam_read(void* cookie, char* buf, size_t size) {
  auto* s = static_cast<SeamStream*>(cookie);
  if (s->read_budget >= 0 && size_t(s->read_budget) < size) size = size_t(s->read_budget);
  if (size == 0) return 0;
  ssize_t n = ::read(s->fd, buf, size);
  if (n > 0 && s->read_budget >= 0) s->read_budget -= n;
  if (n > 0) s->read_so_far += n;
  if (s->read_hook && s->read_hook->hook && s->read_so_far >= s->read_hook->after_bytes) {
    void (*hook)() = s->read_hook->hook;
    s->read_hook->hook = nullptr;
    hook();
  }
  return n;
}

ssize_t seam_write(void* cookie, const char* buf, size_t size) {
  auto* s = static_cast<SeamStream*>(cookie);
  if (s->write_budget >= 0 && size_t(s->write_budget) < size) {
    if (s->write_budget == 0) {
      errno = ENOSPC;
      return -1;
    }
    size = size_t(s->write_budget);
  }
  ssize_t n = ::write(s->fd, buf, size);
  if (n > 0 && s->write_budget >= 0) s->write_budget -= n;
  if (n > 0) *s->written += n;
  return n;
}

ssize_t seam_write_all(void* cookie, const char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = seam_write(cookie, buf + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;  // a cookie's write answers 0, never a negative count
    done += size_t(n);
  }
  return ssize_t(size);
}

int seam_seek(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<SeamStream*>(cookie);
  off64_t r = lseek64(s->fd, *offset, whence);
  if (r < 0) return -1;
  *offset = r;
  return 0;
}

int seam_close(void* cookie) {
  auto* s = static_cast<SeamStream*>(cookie);
  int r = ::close(s->fd);
  delete s;
  return r;
}

std::map<FILE*, OpenStream>& open_streams() {
  static auto* m = new std::map<FILE*, OpenStream>;
  return *m;
}

}  // namespace file_layer

using namespace file_layer;

namespace {

int open_flags(const char* mode, bool* ok) {
  *ok = true;
  bool plus = strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: *ok = false; return 0;
  }
}

// Clears the way for a new file: whatever entry has the name goes (a link
// itself, not its target). A folder stays and makes the creation fail, and
// so does a device: a name such as /dev/null is no file of ours to replace.
int clear_name(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    errno = EEXIST;
    return -1;
  }
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : -1;
}

// A new file of our own under `path`, never written through a planted link.
// It starts private: a temporary copy of a private tree is never readable by
// others while it is written; a replace gives it the old file's mode.
int create_new(const std::string& path, int access) {
  if (clear_name(path) != 0) return -1;
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// A regular file (made first where the flags hold O_CREAT). O_NONBLOCK keeps
// a FIFO from blocking the open; what is not a regular file is answered as
// missing (a folder as EISDIR).
int open_existing(const std::string& path, int flags) {
  // Checked before the open too: opening a device can have side effects.
  struct stat before;
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    errno = S_ISDIR(before.st_mode) ? EISDIR : ENOENT;
    return -1;
  }
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    if (known) errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    return close_failed(fd);
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return close_failed(fd);
  return fd;
}

bool write_all(int fd, const char* buf, size_t n) {
  for (size_t done = 0; done < n;) {
    ssize_t w = ::write(fd, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

// The name of `part` inside the folder `resolved` as it is spelt on disk:
// the part itself when it exists so, else the first entry equal to it but
// for letter case; empty when there is none.
std::string spelling_on_disk(const std::string& resolved, const std::string& part) {
  struct stat st;
  std::string exact = (resolved.empty() || resolved == "/" ? resolved : resolved + "/") + part;
  if (stat(exact.c_str(), &st) == 0) return part;
  std::string found;
  if (DIR* d = opendir(resolved.empty() ? "." : resolved.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, part.c_str()) == 0) {
        found = e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return found;
}

// The descriptor for `path` opened with a mode's flags: a file written from
// its start is made anew; one appended to is made if missing, else must be a
// regular file that no link leads to; any other must exist.
int open_for_mode(const std::string& path, int flags) {
  if (flags & O_TRUNC) return create_new(path, flags & O_ACCMODE);
  if (flags & O_CREAT) return open_existing(path, flags | O_NOFOLLOW);
  return open_existing(path, flags);
}

}  // namespace

std::string file_layer::host_path(const char* dos_path) {
  char buf[4096];
  resolve_path(dos_path, buf, sizeof buf);
  return buf;
}

int file_layer::close_failed(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

bool file_layer::copy_fd(int in, int out, long long* written) {
  static char buf[1 << 17];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(out, buf, size_t(n))) return false;
    *written += n;
  }
}

size_t file_layer::copy_out(const std::string& path, char* out, size_t out_size) {
  if (out_size) {
    size_t n = path.size() < out_size - 1 ? path.size() : out_size - 1;
    memcpy(out, path.data(), n);
    out[n] = '\0';
  }
  return path.size();
}

size_t resolve_path(const char* dos_path, char* out, size_t out_size) {
  std::string in(dos_path ? dos_path : "");
  for (char& c : in)
    if (c == '\\') c = '/';
  std::string result;
  size_t pos = 0;
  if (!in.empty() && in[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool walking = true;  // every component so far exists on disk
  while (pos <= in.size()) {
    size_t slash = in.find('/', pos);
    if (slash == std::string::npos) slash = in.size();
    std::string part = in.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string chosen = part;
    if (walking && part != "." && part != "..") {
      chosen = spelling_on_disk(result, part);
      if (chosen.empty()) {
        chosen = part;
        walking = false;
      }
    }
    if (!result.empty() && result != "/") result += '/';
    result += chosen;
  }
  if (result.empty()) result = ".";
  return copy_out(result, out, out_size);
}

FILE* file_open(const char* dos_path, const char* mode) {
  if (!dos_path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (find_fault(FileOp::kOpen, dos_path)) {
    errno = EACCES;
    return nullptr;
  }
  bool ok;
  int flags = open_flags(mode, &ok);
  if (!ok) {
    errno = EINVAL;
    return nullptr;
  }
  int fd = open_for_mode(host_path(dos_path), flags);
  if (fd < 0) return nullptr;
  return stream_over(fd, dos_path, mode, flags);
}

// The stream of the file layer over `fd`, which it then owns.
FILE* file_layer::stream_over(int fd, const char* dos_path, const char* mode, int flags) {
  const Fault* wf = find_fault(FileOp::kWrite, dos_path);
  const Fault* rf = find_fault(FileOp::kRead, dos_path);
  const std::string p = normalise(dos_path);
  std::shared_ptr<ReadHook> hook = read_hook_for(p);
  // A plain stream for plain reading: glibc seeks inside the buffer of such
  // a stream, which a cookie stream cannot, and a load steps from record to
  // record by seeks.
  FILE* f;
  SeamStream* s = nullptr;
  if ((flags & O_ACCMODE) == O_RDONLY && !rf && !hook) {
    f = fdopen(fd, mode);
    if (!f) ::close(fd);
  } else {
    s = new SeamStream{fd, wf ? wf->after_bytes : -1, rf ? rf->after_bytes : -1,
                       &written_into(folder_of(p)), hook};
    f = fopencookie(s, mode, cookie_io_functions_t{seam_read, seam_write_all, seam_seek, seam_close});
    if (!f) seam_close(s);
  }
  if (!f) return nullptr;
  open_streams()[f] = OpenStream{dos_path, fd, s};
  return f;
}

size_t file_write_unbuffered(FILE* stream, const void* bytes, size_t count) {
  if (!stream) return 0;
  auto it = open_streams().find(stream);
  if (it == open_streams().end() || !it->second.seam) {
    const size_t n = fwrite(bytes, 1, count, stream);
    fflush(stream);
    return n;
  }
  const auto* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = seam_write(it->second.seam, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

int file_sync(FILE* stream) {
  if (!stream) return -1;
  auto it = open_streams().find(stream);
  if (it != open_streams().end() && refused(FileOp::kSync, it->second.dos_path.c_str())) return -1;
  if (fflush(stream) != 0) return -1;
  int fd = it != open_streams().end() ? it->second.fd : fileno(stream);
  if (fd >= 0 && fsync(fd) != 0 && errno != EINVAL) return -1;
  return 0;
}

int file_close(FILE* stream) {
  if (!stream) return -1;
  bool fail = false;
  auto it = open_streams().find(stream);
  if (it != open_streams().end()) {
    fail = find_fault(FileOp::kClose, it->second.dos_path.c_str()) != nullptr;
    open_streams().erase(it);
  }
  int r = fclose(stream);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return r == 0 ? 0 : -1;
}

}  // namespace pc
