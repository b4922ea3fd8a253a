// The held save tree: resolved once at its load, then worked on through its
// descriptors only.
#include "platform/held_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content_hash.h"
#include "platform/file_layer.h"
#include "platform/pc.h"

namespace pc {

using namespace file_layer;

namespace {

long long to_ns(const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

void fill_stamp(const struct stat& st, FileStamp* stamp) {
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  stamp->mtime_ns = to_ns(st.st_mtim);
  stamp->ctime_ns = to_ns(st.st_ctim);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The text of the link `name` in `dir`, however long.
bool read_link_at(int dir, const std::string& name, std::string* text) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlinkat(dir, name.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (size_t(n) < buf.size()) {
      text->assign(buf.data(), size_t(n));
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

// The kernel's protected-symlinks rule: in a sticky folder anyone may write,
// only a link of the follower's own or of the folder's owner is followed.
bool link_may_be_followed(int dir, const struct stat& link) {
  struct stat folder;
  if (::fstat(dir, &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// The entry of `dir` equal to `name` but for letter case, else `name`.
std::string spelt_in(int dir, const std::string& name) {
  int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return name;
  std::string found = name;
  if (DIR* d = fdopendir(copy)) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name.c_str()) == 0) {
        found = e->d_name;
        if (found == name) break;
      }
    }
    closedir(d);
  } else {
    ::close(copy);
  }
  return found;
}

// The tree's name with another extension in the letter case of its own.
std::string with_extension(const std::string& name, const char* extension) {
  std::string out = name;
  if (out.size() < 3) return out + "." + extension;
  for (size_t i = 0; i < 3; ++i) {
    char& c = out[out.size() - 3 + i];
    const bool upper = c >= 'A' && c <= 'Z';
    char e = extension[i];
    c = upper ? char(e - 'a' + 'A') : e;
  }
  return out;
}

std::string random_name(const char* tag) {
  static unsigned long long counter = 0;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long mix = (unsigned long long)now.tv_nsec ^ ((unsigned long long)getpid() << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ULL);
  char buf[64];
  snprintf(buf, sizeof buf, ".relkit-%s-%016llx", tag, mix);
  return buf;
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A new private file in `dir`: unnamed where the file system can, else under
// a random name made exclusively (given back in `name`).
int new_private_file(int dir, std::string* name) {
  name->clear();
  int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string n = random_name("new");
    fd = ::openat(dir, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *name = n;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Removes `name` from `dir` only while it names the file of `fd`.
void remove_if_ours(int dir, const std::string& name, int fd) {
  struct stat entry, ours;
  if (name.empty() || ::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(fd, &ours) != 0 || !same_file(entry, ours))
    return;
  ::unlinkat(dir, name.c_str(), 0);
}

// Gives the open file `fd` a name in `dir`: a random one, made by linking
// the descriptor (an unnamed file) or it is already named `current`.
bool name_file(int fd, const std::string& current, int current_dir, int dir, std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string n = random_name("link");
    int r = current.empty() ? ::linkat(AT_FDCWD, fd_path(fd).c_str(), dir, n.c_str(), AT_SYMLINK_FOLLOW)
                            : ::linkat(current_dir, current.c_str(), dir, n.c_str(), 0);
    if (r == 0) {
      *name = n;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Whether a new file made by this process can keep `st`'s owner and group.
bool owner_can_be_kept(const struct stat& st) {
  if (geteuid() == 0) return true;
  if (st.st_uid != geteuid()) return false;
  if (st.st_gid == getegid()) return true;
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  n = getgroups(n, groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[size_t(i)] == st.st_gid) return true;
  return false;
}

// The extended attributes of `from` (the ACL among them) onto `to`, where
// the process may set them; false when one that could be set was not.
bool copy_xattrs(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return size == 0 || errno == ENOTSUP;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return false;
  bool ok = true;
  for (ssize_t at = 0; at < size;) {
    const char* name = names.data() + at;
    at += ssize_t(strlen(name)) + 1;
    ssize_t n = ::fgetxattr(from, name, nullptr, 0);
    if (n < 0) continue;
    std::vector<char> value(static_cast<size_t>(n) + 1);
    n = ::fgetxattr(from, name, value.data(), value.size());
    if (n < 0) continue;
    if (::fsetxattr(to, name, value.data(), size_t(n), 0) != 0 && errno != EPERM && errno != ENOTSUP)
      ok = false;
  }
  return ok;
}

// The mode, owner, group and attributes of `from` onto the new file `to`.
bool take_metadata(int from, int to) {
  struct stat st;
  if (::fstat(from, &st) != 0) return false;
  if (!owner_can_be_kept(st)) {
    errno = EPERM;
    return false;
  }
  if (::fchown(to, st.st_uid, st.st_gid) != 0) return false;
  // After the owner: a change of owner clears the set-user-id bits.
  return ::fchmod(to, st.st_mode & 07777) == 0 && copy_xattrs(from, to);
}

bool pread_all(int fd, char* buf, size_t n, off_t at) {
  for (size_t done = 0; done < n;) {
    ssize_t r = ::pread(fd, buf + done, n - done, at + off_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += size_t(r);
  }
  return true;
}

constexpr size_t kHashChunk = 1 << 18;
// A span and the window's next fill both fit in the window.
static_assert(2 * kTreeSpanLimit <= kHashChunk);
// The load stream's own buffer, for reads through stdio (the load itself
// takes spans of the window).
constexpr size_t kLoadStreamBuffer = 1024;

// The hash of a whole file, read through its descriptor.
bool hash_file(int fd, uint64_t* value) {
  static char buf[kHashChunk];
  ContentHash hash;
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    hash.add(buf, size_t(n));
    at += n;
  }
  *value = hash.value();
  return true;
}

}  // namespace

struct HeldTree {
  std::string dos_path;      // for the seam only, never opened again
  std::string temporary_dos; // SAVETREE.TMP and SAVETREE.BAK, for the seam
  std::string backup_dos;
  std::string slot_label;    // the folders as the seam names them
  std::string target_label;
  int slot_dir = -1;         // the folder holding the tree's name
  int target_dir = -1;       // the folder of the file that name resolves to
  std::string slot_name;     // the tree's name in the slot folder
  std::string target_name;   // the file's name in its folder
  std::string link_text;     // what the slot's name pointed to, when a link
  bool linked = false;
  std::string temporary_name;
  std::string backup_name;
  int file_fd = -1;          // the loaded file
  struct stat loaded {};     // its stamp at the load (or the last content check)
  uint64_t hash = 0;         // of its bytes as the load read them
  bool stamped = false;
  int new_fd = -1;           // the new file of a save
  std::string new_name;      // its name, where no unnamed file could be made
  struct stat left {};       // a new file left under the temporary name
  bool left_known = false;
  int old_backup_fd = -1;    // kept open so their blocks are freed after the save
  int old_tree_fd = -1;
  bool locked = false;
  pid_t locker = 0;
  long long read_in_save = 0;  // for the seam's short reads
  // The stretch of the loaded file that undecoded records are copied from
  // during one write of the tree, so their many short bodies cost few reads.
  std::vector<char> copy_window;
  off_t copy_window_start = 0;
  size_t copy_window_size = 0;
  std::shared_ptr<ReadHook> read_hook;
};

namespace {

void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

bool fd_stamp(int fd, struct stat* st) { return ::fstat(fd, st) == 0; }

// Each write of the tree reads the file as it is then; the memory goes too.
void forget_copy_window(HeldTree* t) {
  t->copy_window_size = 0;
  std::vector<char>().swap(t->copy_window);
}

// The load's stream: its bytes are handed out as spans of a window filled
// by reading the file once, front to back, hashing each byte as it arrives;
// a span beyond the window reads on through the bytes before it. The window
// is kept for the next load, so a load neither allocates nor clears it.
struct HashingReader {
  HeldTree* tree = nullptr;
  ContentHash hash;
  std::vector<char> window;
  off64_t window_start = 0;
  size_t window_size = 0;
  off64_t hashed = 0;  // bytes read (and hashed) so far: the window's end
  off64_t position = 0;
  long read_budget = -1;  // < 0: unlimited
  std::shared_ptr<ReadHook> hook;
};

std::vector<char>& spare_window() {
  static auto* w = new std::vector<char>;
  return *w;
}

// The window's bytes from `keep_from` on stay, moved to its front; the next
// stretch of the file goes after them. False at the file's end.
bool fill_window(HashingReader* r, off64_t keep_from) {
  if (keep_from < r->window_start) keep_from = r->window_start;
  const off64_t window_end = r->window_start + off64_t(r->window_size);
  const size_t kept = keep_from < window_end ? size_t(window_end - keep_from) : 0;
  if (kept && keep_from > r->window_start)
    memmove(r->window.data(), r->window.data() + (keep_from - r->window_start), kept);
  r->window_start = window_end - off64_t(kept);
  r->window_size = kept;
  size_t want = r->window.size() - kept;
  if (r->read_budget >= 0) {
    if (r->read_budget == 0) return false;
    if (size_t(r->read_budget) < want) want = size_t(r->read_budget);
  }
  ssize_t n;
  do n = ::pread(r->tree->file_fd, r->window.data() + kept, want, r->hashed);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  r->hash.add(r->window.data() + kept, size_t(n));
  r->window_size += size_t(n);
  r->hashed += n;
  if (r->read_budget >= 0) r->read_budget -= n;
  if (r->hook && r->hook->hook && r->hashed >= r->hook->after_bytes) {
    void (*hook)() = r->hook->hook;
    r->hook->hook = nullptr;
    hook();
  }
  return true;
}

// Up to `count` bytes from `offset` in the window, read on as far as they
// reach; `*got` short only where the file ends (or its read fails).
const unsigned char* window_span(HashingReader* r, off64_t offset, size_t count, size_t* got) {
  *got = 0;
  if (offset < r->window_start || count > kTreeSpanLimit) {
    errno = EINVAL;
    return nullptr;
  }
  while (offset + off64_t(count) > r->hashed)
    if (!fill_window(r, offset)) break;
  const off64_t window_end = r->window_start + off64_t(r->window_size);
  if (offset >= window_end) return nullptr;
  const size_t there = size_t(window_end - offset);
  *got = there < count ? there : count;
  return reinterpret_cast<const unsigned char*>(r->window.data()) + (offset - r->window_start);
}

// Reads through stdio, for callers other than the load's own spans.
ssize_t hashing_read(void* cookie, char* buf, size_t size) {
  auto* r = static_cast<HashingReader*>(cookie);
  if (r->position < r->window_start) {  // back before the window: read again, hashed already
    ssize_t n = ::pread(r->tree->file_fd, buf, size, r->position);
    if (n > 0) r->position += n;
    return n;
  }
  size_t n = 0;
  const size_t want = size < kTreeSpanLimit ? size : kTreeSpanLimit;
  const unsigned char* span = window_span(r, r->position, want, &n);
  if (!span) return 0;
  memcpy(buf, span, n);
  r->position += off64_t(n);
  return ssize_t(n);
}

int hashing_seek(void* cookie, off64_t* offset, int whence) {
  auto* r = static_cast<HashingReader*>(cookie);
  off64_t to = *offset;
  if (whence == SEEK_CUR) to += r->position;
  if (whence == SEEK_END) {
    struct stat st;
    if (::fstat(r->tree->file_fd, &st) != 0) return -1;
    to += st.st_size;
  }
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  r->position = *offset = to;
  return 0;
}

int hashing_close(void* cookie) {
  auto* r = static_cast<HashingReader*>(cookie);
  if (spare_window().empty()) spare_window().swap(r->window);
  delete r;
  return 0;
}

std::map<FILE*, HashingReader*>& load_streams() {
  static auto* m = new std::map<FILE*, HashingReader*>;
  return *m;
}

bool refused_for(FileOp op, const HeldTree* t, const std::string& dos) {
  return refused(op, dos.c_str(), t->dos_path.c_str());
}

}  // namespace

HeldTree* tree_hold(const char* dos_path) {
  if (!dos_path) {
    errno = EINVAL;
    return nullptr;
  }
  auto t = std::make_unique<HeldTree>();
  t->dos_path = dos_path;
  const std::string host = host_path(dos_path);
  const size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  const std::string normalised = normalise(dos_path);
  t->slot_label = t->target_label = folder_of(normalised);
  t->slot_dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (t->slot_dir < 0) return nullptr;
  t->slot_name = name;

  int dir = ::fcntl(t->slot_dir, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) return nullptr;
  std::string entry = name;
  struct stat st;
  for (int links = 0;; ++links) {
    if (::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      close_failed(dir);
      return nullptr;
    }
    if (!S_ISLNK(st.st_mode)) break;
    std::string text;
    bool followed = false;
    if (links == 40)
      errno = ELOOP;
    else if (!link_may_be_followed(dir, st))
      errno = EACCES;
    else if (read_link_at(dir, entry, &text))
      followed = !text.empty() || (errno = ENOENT, false);
    if (!followed) {
      close_failed(dir);
      return nullptr;
    }
    if (links == 0) t->link_text = text;
    const size_t cut = text.rfind('/');
    std::string part = cut == std::string::npos ? "." : cut == 0 ? "/" : text.substr(0, cut);
    int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    if (next < 0) return nullptr;
    dir = next;
    entry = cut == std::string::npos ? text : text.substr(cut + 1);
    t->target_label = text[0] == '/' ? normalise(part.c_str()) : t->target_label + "/" + normalise(part.c_str());
    t->linked = true;
  }
  t->target_dir = dir;
  t->target_name = entry;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    tree_release(t.release());
    return nullptr;
  }
  int fd = ::openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened;
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || !same_file(opened, st) || !S_ISREG(opened.st_mode))) {
    close_failed(fd);
    errno = ENOENT;
    fd = -1;
  }
  int fl = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (fd >= 0 && (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)) fd = close_failed(fd);
  if (fd < 0) {
    int saved = errno;
    tree_release(t.release());
    errno = saved;
    return nullptr;
  }
  t->file_fd = fd;
  t->temporary_name = spelt_in(t->slot_dir, with_extension(name, "tmp"));
  t->backup_name = spelt_in(t->slot_dir, with_extension(name, "bak"));
  const std::string dos_folder = slash == std::string::npos ? "" : normalised.substr(0, normalised.rfind('/') + 1);
  t->temporary_dos = dos_folder + with_extension(normalise(name.c_str()), "tmp");
  t->backup_dos = dos_folder + with_extension(normalise(name.c_str()), "bak");
  return t.release();
}

void tree_release(HeldTree* t) {
  if (!t) return;
  tree_discard_new_file(t);
  // Only closed: a forked copy unlocking would free the lock of the
  // process that took it, which shares the folder's open description.
  for (int* fd : {&t->slot_dir, &t->target_dir, &t->file_fd, &t->old_backup_fd, &t->old_tree_fd})
    close_fd(fd);
  delete t;
}

FILE* tree_load_stream(HeldTree* t) {
  if (!t || t->file_fd < 0) {
    errno = EBADF;
    return nullptr;
  }
  auto* r = new HashingReader;
  r->tree = t;
  r->window.swap(spare_window());
  if (r->window.empty()) r->window.resize(kHashChunk);
  const Fault* rf = find_fault(FileOp::kRead, t->dos_path.c_str());
  r->read_budget = rf ? rf->after_bytes : -1;
  r->hook = read_hook_for(normalise(t->dos_path.c_str()));
  FILE* f = fopencookie(r, "rb", cookie_io_functions_t{hashing_read, nullptr, hashing_seek, hashing_close});
  if (!f) {
    delete r;
    return nullptr;
  }
  // Without a buffer of its own, glibc reads an unbuffered cookie stream
  // byte by byte. (A seek on a cookie stream drops that buffer, which is
  // why the load takes spans instead.)
  setvbuf(f, nullptr, _IOFBF, kLoadStreamBuffer);
  if (!fd_stamp(t->file_fd, &t->loaded)) t->loaded = {};
  t->stamped = false;
  load_streams()[f] = r;
  open_streams()[f] = OpenStream{t->dos_path, t->file_fd, nullptr};
  return f;
}

int tree_loaded(HeldTree* t, FILE* stream) {
  auto it = load_streams().find(stream);
  if (!t || it == load_streams().end()) {
    errno = EBADF;
    return -1;
  }
  HashingReader* r = it->second;
  while (r->read_budget != 0 && fill_window(r, r->hashed)) {
  }
  struct stat now;
  if (!fd_stamp(t->file_fd, &now) || now.st_size != r->hashed || now.st_size != t->loaded.st_size ||
      now.st_mtim.tv_sec != t->loaded.st_mtim.tv_sec || now.st_mtim.tv_nsec != t->loaded.st_mtim.tv_nsec ||
      now.st_ctim.tv_sec != t->loaded.st_ctim.tv_sec || now.st_ctim.tv_nsec != t->loaded.st_ctim.tv_nsec) {
    errno = ESTALE;
    return -1;
  }
  t->hash = r->hash.value();
  t->stamped = true;
  load_streams().erase(it);
  return 0;
}

const unsigned char* tree_load_span(FILE* stream, long long offset, size_t count, size_t* got) {
  *got = 0;
  auto it = load_streams().find(stream);
  if (it == load_streams().end()) {
    errno = EBADF;
    return nullptr;
  }
  return window_span(it->second, off64_t(offset), count, got);
}

FileStamp tree_stamp(const HeldTree* t) {
  FileStamp stamp;
  if (t) fill_stamp(t->loaded, &stamp);
  return stamp;
}

int tree_read_at(HeldTree* t, long long offset, void* bytes, size_t count) {
  if (!t || t->file_fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (const Fault* rf = find_fault(FileOp::kRead, t->dos_path.c_str())) {
    if (t->read_in_save + (long long)count > rf->after_bytes) {
      errno = EIO;
      return -1;
    }
  }
  const off_t from = off_t(offset);
  const bool in_window = from >= t->copy_window_start &&
                         from + off_t(count) <= t->copy_window_start + off_t(t->copy_window_size);
  if (in_window) {
    memcpy(bytes, t->copy_window.data() + (from - t->copy_window_start), count);
  } else if (count >= kHashChunk / 2) {
    if (!pread_all(t->file_fd, static_cast<char*>(bytes), count, from)) return -1;
  } else {
    // The next stretch of the file, as far as it goes: undecoded records
    // are copied in the order they lie in it.
    t->copy_window.resize(kHashChunk);
    t->copy_window_size = 0;
    size_t got = 0;
    while (got < kHashChunk) {
      ssize_t n = ::pread(t->file_fd, t->copy_window.data() + got, kHashChunk - got, from + off_t(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got += size_t(n);
    }
    if (got < count) {
      errno = EIO;
      return -1;
    }
    t->copy_window_start = from;
    t->copy_window_size = got;
    memcpy(bytes, t->copy_window.data(), count);
  }
  t->read_in_save += (long long)count;
  if (t->read_hook && t->read_hook->hook && t->read_in_save >= t->read_hook->after_bytes) {
    void (*hook)() = t->read_hook->hook;
    t->read_hook->hook = nullptr;
    hook();
  }
  return 0;
}

int tree_lock(HeldTree* t) {
  if (!t) {
    errno = EBADF;
    return -1;
  }
  // Another save of the slot takes well under a second.
  for (int tries = 0;; ++tries) {
    if (::flock(t->slot_dir, LOCK_EX | LOCK_NB) == 0) {
      t->locked = true;
      t->locker = getpid();
      return 0;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return -1;
    if (tries == 40) {
      errno = EWOULDBLOCK;
      return -1;
    }
    struct timespec pause = {0, 25 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void tree_unlock(HeldTree* t) {
  if (t && t->locked && t->locker == getpid()) ::flock(t->slot_dir, LOCK_UN);
  if (t) t->locked = false;
}

namespace {

// Whether the held file, whose stamp is `now`, still holds the bytes the
// load read: its size and times say so at once; where only the times
// differ, the bytes decide.
bool loaded_bytes_intact(HeldTree* t, const struct stat& now) {
  if (now.st_size != t->loaded.st_size) return false;
  const bool same_times = now.st_mtim.tv_sec == t->loaded.st_mtim.tv_sec &&
                          now.st_mtim.tv_nsec == t->loaded.st_mtim.tv_nsec &&
                          now.st_ctim.tv_sec == t->loaded.st_ctim.tv_sec &&
                          now.st_ctim.tv_nsec == t->loaded.st_ctim.tv_nsec;
  if (same_times) return true;
  uint64_t hash;
  if (!hash_file(t->file_fd, &hash) || hash != t->hash) return false;
  t->loaded = now;
  return true;
}

}  // namespace

TreeState tree_state(HeldTree* t) {
  step_begins("check");
  struct stat named, now;
  if (::fstatat(t->target_dir, t->target_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return TreeState::kGone;
  if (!fd_stamp(t->file_fd, &now) || !same_file(named, now) || !t->stamped) return TreeState::kChanged;
  if (t->linked) {
    std::string text;
    if (!read_link_at(t->slot_dir, t->slot_name, &text) || text != t->link_text) return TreeState::kChanged;
  }
  if (geteuid() == 0 ? (now.st_mode & 0222) == 0
                     : ::faccessat(t->target_dir, t->target_name.c_str(), W_OK, AT_EACCESS) != 0)
    return TreeState::kWriteProtected;
  if (!owner_can_be_kept(now)) return TreeState::kOwnerNotKept;
  return loaded_bytes_intact(t, now) ? TreeState::kWritable : TreeState::kChanged;
}

bool tree_bytes_intact(HeldTree* t) {
  struct stat now;
  return t && t->stamped && fd_stamp(t->file_fd, &now) && loaded_bytes_intact(t, now);
}

FILE* tree_new_file(HeldTree* t) {
  step_begins("write");
  tree_discard_new_file(t);
  t->read_in_save = 0;
  t->read_hook = read_hook_for(normalise(t->dos_path.c_str()));
  if (find_fault(FileOp::kOpen, t->temporary_dos.c_str())) {
    errno = EACCES;
    return nullptr;
  }
  int fd = new_private_file(t->target_dir, &t->new_name);
  if (fd < 0) return nullptr;
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    close_failed(fd);
    tree_discard_new_file(t);
    return nullptr;
  }
  t->new_fd = fd;
  const Fault* wf = find_fault(FileOp::kWrite, t->temporary_dos.c_str());
  auto* s = new SeamStream{copy, wf ? wf->after_bytes : -1, -1, &written_into(t->target_label), nullptr};
  FILE* f = fopencookie(s, "wb", cookie_io_functions_t{seam_read, seam_write, seam_seek, seam_close});
  if (!f) {
    seam_close(s);
    tree_discard_new_file(t);
    return nullptr;
  }
  open_streams()[f] = OpenStream{t->temporary_dos, copy, s};
  return f;
}

int tree_seal_new_file(HeldTree* t, FILE* stream) {
  if (t) forget_copy_window(t);
  // One sync, after the metadata: it makes the data and the metadata durable.
  bool ok = t && t->new_fd >= 0 && fflush(stream) == 0 && take_metadata(t->file_fd, t->new_fd) &&
            !refused(FileOp::kSync, t->temporary_dos.c_str()) && ::fsync(t->new_fd) == 0;
  int saved = errno;
  if (file_close(stream) != 0) {
    saved = errno;
    ok = false;
  }
  errno = saved;
  return ok ? 0 : -1;
}

void tree_discard_new_file(HeldTree* t) {
  if (t) forget_copy_window(t);
  if (!t || t->new_fd < 0) return;
  remove_if_ours(t->target_dir, t->new_name, t->new_fd);
  t->new_name.clear();
  close_fd(&t->new_fd);
}

void tree_leave_new_file(HeldTree* t) {
  if (!t || t->new_fd < 0) return;
  std::string name;
  if (name_file(t->new_fd, t->new_name, t->target_dir, t->slot_dir, &name)) {
    struct stat there;
    const bool free = ::fstatat(t->slot_dir, t->temporary_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0;
    const bool ours = !free && t->left_known && same_file(there, t->left);
    if (!(free || ours) || ::renameat(t->slot_dir, name.c_str(), t->slot_dir, t->temporary_name.c_str()) != 0)
      remove_if_ours(t->slot_dir, name, t->new_fd);
    else
      t->left_known = fd_stamp(t->new_fd, &t->left);
  }
  tree_discard_new_file(t);
}

namespace {

// A copy of the loaded file as a new file of the slot folder, named at random.
bool copy_loaded_file(HeldTree* t, std::string* name) {
  if (refused_for(FileOp::kCopy, t, t->backup_dos)) return false;
  std::string named;
  int out = new_private_file(t->slot_dir, &named);
  if (out < 0) return false;
  int in = ::fcntl(t->file_fd, F_DUPFD_CLOEXEC, 0);
  bool ok = in >= 0 && ::lseek(in, 0, SEEK_SET) == 0 &&
            copy_fd(in, out, &written_into(t->slot_label)) && take_metadata(t->file_fd, out) &&
            ::fsync(out) == 0;
  if (in >= 0) ::close(in);
  if (ok && named.empty()) ok = name_file(out, "", t->slot_dir, t->slot_dir, &named);
  if (ok)
    *name = named;
  else
    remove_if_ours(t->slot_dir, named, out);
  int saved = errno;
  ::close(out);
  errno = saved;
  return ok;
}

// Whether the backup's name may be taken: free, a regular file or a link.
bool backup_name_free(const HeldTree* t, struct stat* there, bool* exists) {
  *exists = ::fstatat(t->slot_dir, t->backup_name.c_str(), there, AT_SYMLINK_NOFOLLOW) == 0;
  if (!*exists) return errno == ENOENT;
  if (S_ISREG(there->st_mode) || S_ISLNK(there->st_mode)) return true;
  errno = EEXIST;
  return false;
}

}  // namespace

int tree_back_up(HeldTree* t) {
  step_begins("backup");
  struct stat there, loaded;
  bool exists;
  if (!backup_name_free(t, &there, &exists) || !fd_stamp(t->file_fd, &loaded)) return -1;
  std::string name;
  const bool second_name_safe = loaded.st_nlink == 1 && owner_can_be_kept(loaded);
  const bool linked = second_name_safe && !refused_for(FileOp::kLink, t, t->backup_dos) &&
                      name_file(t->file_fd, "", t->slot_dir, t->slot_dir, &name);
  if (!linked && !copy_loaded_file(t, &name)) return -1;
  // The tree of two saves ago: its blocks are freed once the save is shown.
  close_fd(&t->old_backup_fd);
  if (exists && S_ISREG(there.st_mode))
    t->old_backup_fd = ::openat(t->slot_dir, t->backup_name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Looked at once more just before the rename takes the name.
  if (!backup_name_free(t, &there, &exists) || refused_for(FileOp::kRename, t, t->backup_dos) ||
      ::renameat(t->slot_dir, name.c_str(), t->slot_dir, t->backup_name.c_str()) != 0) {
    int saved = errno;
    struct stat made;
    if (::fstatat(t->slot_dir, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0) ::unlinkat(t->slot_dir, name.c_str(), 0);
    errno = saved;
    return -1;
  }
  return 0;
}

void tree_keep_backup_apart(HeldTree* t) {
  struct stat backup, loaded;
  if (::fstatat(t->slot_dir, t->backup_name.c_str(), &backup, AT_SYMLINK_NOFOLLOW) != 0 ||
      !fd_stamp(t->file_fd, &loaded) || !same_file(backup, loaded))
    return;
  std::string name;
  if (copy_loaded_file(t, &name) &&
      ::renameat(t->slot_dir, name.c_str(), t->slot_dir, t->backup_name.c_str()) != 0)
    ::unlinkat(t->slot_dir, name.c_str(), 0);
}

int tree_replace(HeldTree* t) {
  step_begins("replace");
  if (t->new_fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (refused(FileOp::kRename, t->temporary_dos.c_str(), t->dos_path.c_str())) return -1;
  std::string name;
  if (!name_file(t->new_fd, t->new_name, t->target_dir, t->target_dir, &name)) return -1;
  struct stat named, loaded;
  const bool still_loaded =
      ::fstatat(t->target_dir, t->target_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      fd_stamp(t->file_fd, &loaded) && same_file(named, loaded);
  if (!still_loaded ||
      ::renameat(t->target_dir, name.c_str(), t->target_dir, t->target_name.c_str()) != 0) {
    int saved = still_loaded ? errno : ESTALE;
    remove_if_ours(t->target_dir, name, t->new_fd);
    errno = saved;
    return -1;
  }
  remove_if_ours(t->target_dir, t->new_name, t->new_fd);
  t->new_name.clear();
  // The old tree's blocks, where nothing else names it, are freed after the save.
  close_fd(&t->old_tree_fd);
  t->old_tree_fd = t->file_fd;
  t->file_fd = t->new_fd;
  t->new_fd = -1;
  t->stamped = false;
  if (t->left_known) {  // the new file this session left under the temporary name
    struct stat there;
    if (::fstatat(t->slot_dir, t->temporary_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(there, t->left))
      ::unlinkat(t->slot_dir, t->temporary_name.c_str(), 0);
    t->left_known = false;
  }
  return 0;
}

int tree_sync_folders(HeldTree* t) {
  step_begins("sync");
  for (int pass = 0; pass < (t->linked ? 2 : 1); ++pass) {
    const std::string& label = pass == 0 ? t->slot_label : t->target_label;
    if (refused(FileOp::kFolderSync, label.empty() ? "." : label.c_str())) return -1;
    // Some file systems cannot sync a folder at all; that is no failure.
    if (::fsync(pass == 0 ? t->slot_dir : t->target_dir) != 0 && errno != EINVAL && errno != EROFS)
      return -1;
  }
  return 0;
}

void tree_free_old_files(HeldTree* t) {
  if (!t) return;
  close_fd(&t->old_backup_fd);
  close_fd(&t->old_tree_fd);
}

namespace {

// A name of the slot folder that is one entry (no folder in it), and the
// path the seam knows it by.
bool beside_name(const HeldTree* t, const char* name, std::string* dos) {
  if (!t || !name || !*name || strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
    errno = EINVAL;
    return false;
  }
  *dos = t->slot_label.empty() ? name : t->slot_label + "/" + name;
  return true;
}

}  // namespace

FILE* tree_create_beside(HeldTree* t, const char* name) {
  std::string dos;
  if (!beside_name(t, name, &dos)) return nullptr;
  forget_copy_window(t);
  if (find_fault(FileOp::kOpen, dos.c_str())) {
    errno = EACCES;
    return nullptr;
  }
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(t->slot_dir, name, flags, 0600);
  if (fd < 0) return nullptr;
  return stream_over(fd, dos.c_str(), "wb", flags);
}

const char* tree_slot_name(const HeldTree* t) { return t ? t->slot_name.c_str() : ""; }

size_t tree_slot_folder(const HeldTree* t, char* out, size_t out_size) {
  std::string folder;
  if (t) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", t->slot_dir);
    const ssize_t n = ::readlink(link, target, sizeof target);
    if (n > 0 && size_t(n) < sizeof target)
      folder.assign(target, size_t(n));
    else  // no /proc: the folder as the seam names it, from the current one
      folder = t->slot_label.empty() ? "." : t->slot_label;
  }
  return copy_out(folder, out, out_size);
}

int tree_name_beside(HeldTree* t, const char* from, const char* to) {
  std::string from_dos, to_dos;
  if (!beside_name(t, from, &from_dos) || !beside_name(t, to, &to_dos)) return -1;
  if (refused(FileOp::kRename, from_dos.c_str(), to_dos.c_str())) return -1;
  if (::renameat2(t->slot_dir, from, t->slot_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without that rename: a hard link takes no name that is
  // had, and links the entry itself, never what a link names.
  if (::linkat(t->slot_dir, from, t->slot_dir, to, 0) != 0) return -1;
  ::unlinkat(t->slot_dir, from, 0);
  return 0;
}

int tree_remove_beside(HeldTree* t, const char* name) {
  std::string dos;
  if (!beside_name(t, name, &dos)) return -1;
  if (refused(FileOp::kRemove, dos.c_str())) return -1;
  struct stat st;
  if (::fstatat(t->slot_dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EPERM;  // only a file of ours, never a folder, link or device
    return -1;
  }
  return ::unlinkat(t->slot_dir, name, 0);
}

}  // namespace pc
