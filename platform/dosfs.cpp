// DOS-style paths on a case-sensitive file system, and the file operations
// of the program, all through one seam that tests can make fail.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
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

// Whether a fault planted for either path refuses `op`; errno is then EIO.
bool refused(FileOp op, const char* dos_path, const char* other_dos_path = nullptr) {
  if (!find_fault(op, dos_path) && !(other_dos_path && find_fault(op, other_dos_path)))
    return false;
  errno = EIO;
  return true;
}

struct ReadHook {
  std::string suffix;
  long after_bytes;
  void (*hook)();  // null once it ran
};

// Every stream of a matching path watches the hook; the first to read far
// enough runs it.
std::vector<std::shared_ptr<ReadHook>>& read_hooks() {
  static auto* h = new std::vector<std::shared_ptr<ReadHook>>;
  return *h;
}

// The first hook yet to run whose suffix ends the normalised path.
std::shared_ptr<ReadHook> read_hook_for(const std::string& normalised) {
  const std::string& p = normalised;
  for (const auto& h : read_hooks()) {
    if (h->hook && p.size() >= h->suffix.size() &&
        p.compare(p.size() - h->suffix.size(), h->suffix.size(), h->suffix) == 0)
      return h;
  }
  return nullptr;
}

std::map<std::string, long long>& written_by_folder() {
  static auto* m = new std::map<std::string, long long>;
  return *m;
}

// The folder part of a normalised path: "save0/savetree.dat" -> "save0".
std::string folder_of(const std::string& normalised) {
  size_t slash = normalised.rfind('/');
  return slash == std::string::npos ? "" : normalised.substr(0, slash);
}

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

// Every stream still open, with its seam state: also what keeps that state
// reachable for a leak checker when the process ends with files open.
struct OpenStream {
  std::string dos_path;
  int fd;
  SeamStream* seam;
};

std::map<FILE*, OpenStream>& open_streams() {
  static auto* m = new std::map<FILE*, OpenStream>;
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

// Closes a descriptor that is given up on, keeping the errno that says why.
int close_failed(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

// A regular file (made first where the flags hold O_CREAT). O_NONBLOCK keeps
// a FIFO from blocking the open; what is not a regular file is answered as
// missing (a folder as EISDIR).
int open_existing(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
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

long long to_ns(const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

void fill_stamp(const struct stat& st, FileStamp* stamp) {
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  stamp->mtime_ns = to_ns(st.st_mtim);
  stamp->ctime_ns = to_ns(st.st_ctim);
}

// The owner where the process may set it (else the file stays the
// process's), then the permission bits: a change of owner clears the
// set-user-id bits. Whether the bits were set.
bool take_mode_and_owner(int fd, const struct stat& from) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_uid != from.st_uid || st.st_gid != from.st_gid) &&
      ::fchown(fd, from.st_uid, from.st_gid) != 0 &&
      ::fchown(fd, uid_t(-1), from.st_gid) != 0) {
    // Neither owner nor group may be given: both stay the process's.
  }
  return ::fchmod(fd, from.st_mode & 07777) == 0;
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

// Copies an open file into another; the bytes are counted in `written`.
bool copy_fd(int in, int out, long long* written) {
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

// A path handed out: cut to fit `out`, always ended; its whole length.
size_t copy_out(const std::string& path, char* out, size_t out_size) {
  if (out_size) {
    size_t n = path.size() < out_size - 1 ? path.size() : out_size - 1;
    memcpy(out, path.data(), n);
    out[n] = '\0';
  }
  return path.size();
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
                       &written_by_folder()[folder_of(p)], hook};
    f = fopencookie(s, mode, cookie_io_functions_t{seam_read, seam_write, seam_seek, seam_close});
    if (!f) seam_close(s);
  }
  if (!f) return nullptr;
  open_streams()[f] = OpenStream{dos_path, fd, s};
  return f;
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

int stream_stamp(FILE* stream, FileStamp* stamp) {
  auto it = open_streams().find(stream);
  int fd = it != open_streams().end() ? it->second.fd : stream ? fileno(stream) : -1;
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  fill_stamp(st, stamp);
  return 0;
}

int file_stamp(const char* dos_path, FileStamp* stamp) {
  struct stat st;
  if (::stat(host_path(dos_path).c_str(), &st) != 0) return -1;
  fill_stamp(st, stamp);
  return 0;
}

bool file_write_protected(const char* dos_path) {
  struct stat st;
  return ::stat(host_path(dos_path).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

size_t file_target(const char* dos_path, char* out, size_t out_size) {
  std::string path = host_path(dos_path);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      path = real;
      free(real);
    }
  }
  return copy_out(path, out, out_size);
}

int file_copy(const char* src_dos_path, const char* dst_dos_path) {
  if (refused(FileOp::kCopy, src_dos_path, dst_dos_path)) return -1;
  std::string src = host_path(src_dos_path);
  std::string dst = host_path(dst_dos_path);
  std::string temp = dst + ".relkit-copy";
  int in = open_existing(src, O_RDONLY);
  if (in < 0) return -1;
  int out = create_new(temp, O_WRONLY);
  if (out < 0) return close_failed(in);
  struct stat from;
  bool ok = ::fstat(in, &from) == 0;
  ok = ok && take_mode_and_owner(out, from);
  ok = ok && copy_fd(in, out, &written_by_folder()[folder_of(normalise(dst_dos_path))]);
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

int file_backup(const char* src_dos_path, const char* dst_dos_path) {
  std::string src = host_path(src_dos_path);
  std::string dst = host_path(dst_dos_path);
  std::string temp = dst + ".relkit-link";
  if (clear_name(temp) != 0) return -1;
  // AT_SYMLINK_FOLLOW: the link names the file, never a symbolic link to it.
  if (refused(FileOp::kLink, src_dos_path, dst_dos_path) ||
      ::linkat(AT_FDCWD, src.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return file_copy(src_dos_path, dst_dos_path);  // FAT, another file system, a network folder
  int r = ::rename(temp.c_str(), dst.c_str());
  int saved = errno;
  // Where dst already named this file the rename does nothing, and the
  // temporary name would stay.
  ::unlink(temp.c_str());
  errno = saved;
  return r == 0 ? 0 : -1;
}

int file_replace(const char* new_dos_path, const char* old_dos_path) {
  if (refused(FileOp::kRename, new_dos_path, old_dos_path)) return -1;
  std::string src = host_path(new_dos_path);
  std::string dst = host_path(old_dos_path);
  struct stat old;
  if (::stat(dst.c_str(), &old) == 0) {
    int fd = ::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!take_mode_and_owner(fd, old)) return close_failed(fd);
    ::close(fd);
  }
  return ::rename(src.c_str(), dst.c_str()) == 0 ? 0 : -1;
}

int folder_sync(const char* dos_path) {
  std::string p = normalise(dos_path);
  std::string folder = folder_of(p);
  if (refused(FileOp::kFolderSync, folder.empty() ? "." : folder.c_str())) return -1;
  std::string host = host_path(dos_path);
  size_t slash = host.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int r = ::fsync(fd);
  int saved = errno;
  ::close(fd);
  // Some file systems cannot sync a folder at all; that is no failure.
  if (r != 0 && saved != EINVAL && saved != EROFS) {
    errno = saved;
    return -1;
  }
  return 0;
}

int file_rename_new(const char* src_dos_path, const char* dst_dos_path) {
  if (refused(FileOp::kRename, src_dos_path, dst_dos_path)) return -1;
  std::string src = host_path(src_dos_path);
  std::string dst = host_path(dst_dos_path);
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without that rename: a hard link takes no name that is
  // had, and links the file itself (the source is ours, never a link).
  if (::linkat(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), 0) != 0) return -1;
  ::unlink(src.c_str());
  return 0;
}

size_t full_path(const char* dos_path, char* out, size_t out_size) {
  std::string path = host_path(dos_path);
  if (path[0] != '/') {
    if (char* here = ::getcwd(nullptr, 0)) {
      path = std::string(here) + (strcmp(here, "/") == 0 ? "" : "/") + path;
      free(here);
    }
  }
  return copy_out(path, out, out_size);
}

int file_rename(const char* src_dos_path, const char* dst_dos_path) {
  if (refused(FileOp::kRename, src_dos_path, dst_dos_path)) return -1;
  std::string src = host_path(src_dos_path);
  std::string dst = host_path(dst_dos_path);
  return ::rename(src.c_str(), dst.c_str()) == 0 ? 0 : -1;
}

int file_remove(const char* dos_path) {
  if (refused(FileOp::kRemove, dos_path)) return -1;
  return ::unlink(host_path(dos_path).c_str()) == 0 ? 0 : -1;
}

int file_stat(const char* dos_path, long long* size, long long* mtime_ns) {
  struct stat st;
  if (::stat(host_path(dos_path).c_str(), &st) != 0) return -1;
  if (size) *size = st.st_size;
  if (mtime_ns) *mtime_ns = to_ns(st.st_mtim);
  return 0;
}

namespace testing {

void fail_file_op(FileOp op, const char* path_suffix, long after_bytes) {
  faults().push_back(Fault{op, normalise(path_suffix), after_bytes});
}

void clear_file_faults() {
  faults().clear();
  read_hooks().clear();
}

void run_after_reading(const char* path_suffix, long after_bytes, void (*hook)()) {
  read_hooks().push_back(std::make_shared<ReadHook>(ReadHook{normalise(path_suffix), after_bytes, hook}));
}

long long bytes_written_into(const char* dos_folder) {
  std::string folder = normalise(dos_folder);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  auto it = written_by_folder().find(folder);
  return it == written_by_folder().end() ? 0 : it->second;
}

}  // namespace testing

}  // namespace pc
