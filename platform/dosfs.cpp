// DOS-style paths on a case-sensitive file system, and the file operations
// of the program, all through one seam that tests can make fail.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/seams.h"

namespace pc {
namespace {

using testing::FileOp;

struct Fault {
  FileOp op;
  std::string suffix;  // lower case, forward slashes
  long after_bytes;
};

std::vector<Fault>& faults() {
  static auto* f = new std::vector<Fault>;
  return *f;
}

std::string normalise(const char* path) {
  std::string s(path ? path : "");
  for (char& c : s) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

const Fault* find_fault(FileOp op, const char* dos_path) {
  if (faults().empty()) return nullptr;
  std::string p = normalise(dos_path);
  for (const Fault& f : faults()) {
    if (f.op != op || f.suffix.size() > p.size()) continue;
    if (p.compare(p.size() - f.suffix.size(), f.suffix.size(), f.suffix) != 0) continue;
    if (p.size() == f.suffix.size() || p[p.size() - f.suffix.size() - 1] == '/' ||
        f.suffix[0] == '/')
      return &f;
  }
  return nullptr;
}

// A stream whose writes or reads stop after a budget: a full disk, a short file.
struct FaultyStream {
  int fd;
  long write_budget;  // < 0: unlimited
  long read_budget;
};

ssize_t faulty_read(void* cookie, char* buf, size_t size) {
  auto* s = static_cast<FaultyStream*>(cookie);
  if (s->read_budget >= 0 && size_t(s->read_budget) < size) size = size_t(s->read_budget);
  if (size == 0) return 0;
  ssize_t n = ::read(s->fd, buf, size);
  if (n > 0 && s->read_budget >= 0) s->read_budget -= n;
  return n;
}

ssize_t faulty_write(void* cookie, const char* buf, size_t size) {
  auto* s = static_cast<FaultyStream*>(cookie);
  if (s->write_budget >= 0 && size_t(s->write_budget) < size) {
    if (s->write_budget == 0) {
      errno = ENOSPC;
      return -1;
    }
    size = size_t(s->write_budget);
  }
  ssize_t n = ::write(s->fd, buf, size);
  if (n > 0 && s->write_budget >= 0) s->write_budget -= n;
  return n;
}

int faulty_seek(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<FaultyStream*>(cookie);
  off64_t r = lseek64(s->fd, *offset, whence);
  if (r < 0) return -1;
  *offset = r;
  return 0;
}

int faulty_close(void* cookie) {
  auto* s = static_cast<FaultyStream*>(cookie);
  int r = ::close(s->fd);
  delete s;
  return r;
}

std::map<FILE*, std::string>& open_streams() {
  static auto* m = new std::map<FILE*, std::string>;
  return *m;
}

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

std::string host_path(const char* dos_path) {
  char buf[4096];
  resolve_path(dos_path, buf, sizeof buf);
  return buf;
}

}  // namespace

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
    std::string dir = result.empty() ? "." : result;
    std::string chosen = part;
    if (walking && part != "." && part != "..") {
      struct stat st;
      std::string exact = (result.empty() || result == "/" ? result : result + "/") + part;
      if (stat(exact.c_str(), &st) != 0) {
        chosen.clear();
        if (DIR* d = opendir(dir.c_str())) {
          while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, part.c_str()) == 0) {
              chosen = e->d_name;
              break;
            }
          }
          closedir(d);
        }
        if (chosen.empty()) {
          chosen = part;
          walking = false;
        }
      }
    }
    if (!result.empty() && result != "/") result += '/';
    result += chosen;
  }
  if (result.empty()) result = ".";
  if (out_size) {
    size_t n = result.size() < out_size - 1 ? result.size() : out_size - 1;
    memcpy(out, result.data(), n);
    out[n] = '\0';
  }
  return result.size();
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
  std::string path = host_path(dos_path);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;  // a folder is no file, as under DOS
    return nullptr;
  }
  const Fault* wf = find_fault(FileOp::kWrite, dos_path);
  const Fault* rf = find_fault(FileOp::kRead, dos_path);
  FILE* f = nullptr;
  if (wf || rf) {
    bool ok;
    int flags = open_flags(mode, &ok);
    if (!ok) {
      errno = EINVAL;
      return nullptr;
    }
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    auto* s = new FaultyStream{fd, wf ? wf->after_bytes : -1, rf ? rf->after_bytes : -1};
    f = fopencookie(s, mode, cookie_io_functions_t{faulty_read, faulty_write, faulty_seek,
                                                   faulty_close});
    if (!f) faulty_close(s);
  } else {
    f = fopen(path.c_str(), mode);
  }
  if (f) open_streams()[f] = dos_path;
  return f;
}

int file_sync(FILE* stream) {
  if (!stream) return -1;
  auto it = open_streams().find(stream);
  if (it != open_streams().end() && find_fault(FileOp::kSync, it->second.c_str())) {
    errno = EIO;
    return -1;
  }
  if (fflush(stream) != 0) return -1;
  int fd = fileno(stream);
  if (fd >= 0 && fsync(fd) != 0 && errno != EINVAL) return -1;
  return 0;
}

int file_close(FILE* stream) {
  if (!stream) return -1;
  bool fail = false;
  auto it = open_streams().find(stream);
  if (it != open_streams().end()) {
    fail = find_fault(FileOp::kClose, it->second.c_str()) != nullptr;
    open_streams().erase(it);
  }
  int r = fclose(stream);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return r == 0 ? 0 : -1;
}

int file_copy(const char* src_dos_path, const char* dst_dos_path) {
  if (find_fault(FileOp::kCopy, src_dos_path) || find_fault(FileOp::kCopy, dst_dos_path)) {
    errno = EIO;
    return -1;
  }
  std::string src = host_path(src_dos_path);
  std::string dst = host_path(dst_dos_path);
  std::string temp = dst + ".relkit-copy";
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return -1;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  int saved = errno;
  ::close(in);
  if (ok && fsync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), dst.c_str()) != 0) ok = false;
  if (!ok) {
    saved = errno ? errno : saved;
    ::unlink(temp.c_str());
    errno = saved;
    return -1;
  }
  return 0;
}

int file_rename(const char* src_dos_path, const char* dst_dos_path) {
  if (find_fault(FileOp::kRename, src_dos_path) || find_fault(FileOp::kRename, dst_dos_path)) {
    errno = EIO;
    return -1;
  }
  std::string src = host_path(src_dos_path);
  std::string dst = host_path(dst_dos_path);
  return ::rename(src.c_str(), dst.c_str()) == 0 ? 0 : -1;
}

int file_remove(const char* dos_path) {
  if (find_fault(FileOp::kRemove, dos_path)) {
    errno = EIO;
    return -1;
  }
  return ::unlink(host_path(dos_path).c_str()) == 0 ? 0 : -1;
}

int file_stat(const char* dos_path, long long* size, long long* mtime_ns) {
  struct stat st;
  if (::stat(host_path(dos_path).c_str(), &st) != 0) return -1;
  if (size) *size = st.st_size;
  if (mtime_ns) *mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return 0;
}

namespace testing {

void fail_file_op(FileOp op, const char* path_suffix, long after_bytes) {
  faults().push_back(Fault{op, normalise(path_suffix), after_bytes});
}

void clear_file_faults() { faults().clear(); }

}  // namespace testing

}  // namespace pc
