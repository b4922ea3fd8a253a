// The held save tree: resolved once at its load, then worked on through its
// descriptors only. Each call a file system may refuse goes through one
// function here, which the test seams can make refuse, and the step that
// needs it takes its plain form when the error says the feature is missing.
#include "platform/held_tree.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/content_hash.h"
#include "platform/file_layer.h"
#include "platform/pc.h"

namespace pc {

using namespace file_layer;
using testing::Feature;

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

bool same_open_file(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && same_file(sa, sb);
}

void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// ---- Calls a file system may refuse ---------------------------------------
//
// Each answers as the system call does; the errors that say a feature is
// missing (rather than that the call was wrong here) choose the plain form.

bool unnamed_missing(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}
bool link_missing(int error) {
  // ENOENT: no /proc to name the descriptor, or no right to link it by itself.
  return error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK || error == ENOSYS ||
         error == ENOENT;
}
bool no_replace_missing(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }
bool metadata_missing(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// An unnamed file in `dir` (O_TMPFILE); plain form: a named file of ours.
int open_unnamed(int dir) {
  if (feature_refused(Feature::kUnnamedFile)) return -1;
  return ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// The path /proc gives an open descriptor; plain form: linkat(AT_EMPTY_PATH)
// or the folder walked up to the root.
bool proc_fd_path(int fd, std::string* path) {
  if (feature_refused(Feature::kProc)) return false;
  *path = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

// A second name `name` in `dir` for the open file `fd`, whose own name (if
// any) is `entry` in `entry_dir`: through /proc, else the descriptor itself,
// else its name (then checked to be the same file). Plain form: a copy.
int link_open_file(int fd, int entry_dir, const std::string& entry, int dir, const std::string& name) {
  if (feature_refused(Feature::kHardLink)) return -1;
  std::string path;
  if (proc_fd_path(fd, &path)) {
    if (::linkat(AT_FDCWD, path.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return -1;
  }
  if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT || entry.empty()) return -1;
  if (::linkat(entry_dir, entry.c_str(), dir, name.c_str(), 0) != 0) return -1;
  struct stat made, ours;
  if (::fstatat(dir, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &ours) == 0 &&
      same_file(made, ours))
    return 0;
  ::unlinkat(dir, name.c_str(), 0);  // the name named another file by then
  errno = ESTALE;
  return -1;
}

// `from` renamed to `to` in `dir` where no entry has that name (EEXIST).
// Without RENAME_NOREPLACE a hard link takes no name that is had; without
// links either, the name is looked at and a plain rename follows (the slot
// lock keeps editors apart; a program creating that very name in between
// would lose its entry).
int rename_no_replace(int dir, const char* from, const char* to) {
  if (!feature_refused(Feature::kRenameNoReplace)) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
    if (!no_replace_missing(errno)) return -1;
  }
  if (!feature_refused(Feature::kHardLink)) {
    if (::linkat(dir, from, dir, to, 0) == 0) {
      ::unlinkat(dir, from, 0);
      return 0;
    }
    if (!link_missing(errno) || errno == ENOENT) return -1;
  } else if (!link_missing(errno)) {
    return -1;
  }
  struct stat there;
  if (::fstatat(dir, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return ::renameat(dir, from, dir, to);
}

int set_owner(int fd, uid_t uid, gid_t gid) {
  if (feature_refused(Feature::kOwner)) return -1;
  return ::fchown(fd, uid, gid);
}

int set_mode(int fd, mode_t mode) {
  if (feature_refused(Feature::kMode)) return -1;
  return ::fchmod(fd, mode);
}

// A folder's advisory lock; plain form: the save goes on unlocked.
int lock_folder(int dir) {
  if (feature_refused(Feature::kFolderLock)) return -1;
  return ::flock(dir, LOCK_EX | LOCK_NB);
}

ssize_t list_xattrs(int fd, char* names, size_t size) {
  if (feature_refused(Feature::kXattr)) return -1;
  return ::flistxattr(fd, names, size);
}

// ---- Names of ours --------------------------------------------------------
//
// Every temporary entry of ours is `<tree's name>.relkit-<kind>-<16 hex>`,
// made exclusively with a random part and retried where it is taken.

constexpr const char* kKinds[] = {"new", "copy", "link", "rescue-tmp"};

std::string random_hex() {
  unsigned long long bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits)) {
    static unsigned long long counter = 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bits = (unsigned long long)now.tv_nsec ^ ((unsigned long long)getpid() << 32) ^
           (++counter * 0x9E3779B97F4A7C15ULL);
  }
  char buf[17];
  snprintf(buf, sizeof buf, "%016llx", bits);
  return buf;
}

std::string stem_of(const std::string& tree_name, const char* kind) {
  return tree_name + ".relkit-" + kind;
}

// A new private file `<stem>-<random>` in `dir`, its name in `name`.
int create_unique(int dir, const std::string& stem, std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string n = stem + "-" + random_hex();
    int fd = ::openat(dir, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *name = n;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// A second name `<stem>-<random>` in `dir` for the open file `fd`.
bool link_unique(int fd, int entry_dir, const std::string& entry, int dir, const std::string& stem,
                 std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string n = stem + "-" + random_hex();
    if (link_open_file(fd, entry_dir, entry, dir, n) == 0) {
      *name = n;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool hex16(const char* s) {
  for (int i = 0; i < 16; ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
  return s[16] == '\0';
}

// Whether `entry` is a temporary name of ours beside the tree `tree_name`:
// the tree's name, ".relkit-", a kind and 16 hex digits.
bool temporary_of_ours(const char* entry, const std::string& tree_name) {
  if (strncmp(entry, tree_name.c_str(), tree_name.size()) != 0) return false;
  const char* rest = entry + tree_name.size();
  for (const char* kind : kKinds) {
    const std::string middle = std::string(".relkit-") + kind + "-";
    if (strncmp(rest, middle.c_str(), middle.size()) == 0 && hex16(rest + middle.size())) return true;
  }
  return false;
}

// The names an earlier version of this program left: ".relkit-link-<16 hex>",
// a second name it gave a file just before a rename, and
// "<tree>.relkit-rescue-tmp-<pid>", a rescue written under its process id.
bool old_link_name(const char* entry) {
  static const char kPrefix[] = ".relkit-link-";
  return strncmp(entry, kPrefix, sizeof kPrefix - 1) == 0 && hex16(entry + sizeof kPrefix - 1);
}

// The process id of an old rescue temporary beside `tree_name`, else 0.
pid_t old_rescue_writer(const char* entry, const std::string& tree_name) {
  static const char kMiddle[] = ".relkit-rescue-tmp-";
  if (strncmp(entry, tree_name.c_str(), tree_name.size()) != 0) return 0;
  const char* digits = entry + tree_name.size();
  if (strncmp(digits, kMiddle, sizeof kMiddle - 1) != 0) return 0;
  digits += sizeof kMiddle - 1;
  if (*digits < '1' || *digits > '9') return 0;
  long long pid = 0;
  for (const char* c = digits; *c; ++c) {
    if (*c < '0' || *c > '9' || c - digits >= 10) return 0;
    pid = pid * 10 + (*c - '0');
  }
  return pid <= 0x7fffffff ? pid_t(pid) : 0;
}

bool process_running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes from `dir` the regular files of this user, never through a link,
// that a save or rescue cut short left beside `tree_name`: every temporary
// of ours; an old link name only while it is a second name of a file in
// `named` (the tree, the backup), whose bytes stay under that name; an old
// rescue temporary once the process it names is gone. That one is never
// the only copy of anything a player was promised: the rescue is kept only
// under its final name, and a kill before the rename left the edits
// unkept, the tree untouched. The earlier version wrote it without the
// slot lock, so a running writer is known only by its process id.
void remove_strays(int dir, const std::string& tree_name, const std::vector<struct stat>& named) {
  int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return;
  DIR* d = fdopendir(copy);
  if (!d) {
    ::close(copy);
    return;
  }
  enum class Form { kOurs, kOldLink, kOldRescue };
  struct Stray {
    std::string name;
    Form form;
    pid_t writer;
  };
  std::vector<Stray> strays;
  while (dirent* e = readdir(d)) {
    if (temporary_of_ours(e->d_name, tree_name))
      strays.push_back({e->d_name, Form::kOurs, 0});
    else if (old_link_name(e->d_name))
      strays.push_back({e->d_name, Form::kOldLink, 0});
    else if (pid_t writer = old_rescue_writer(e->d_name, tree_name))
      strays.push_back({e->d_name, Form::kOldRescue, writer});
  }
  closedir(d);
  for (const Stray& stray : strays) {
    struct stat st;
    if (::fstatat(dir, stray.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    if (stray.form == Form::kOldLink &&
        std::none_of(named.begin(), named.end(), [&](const struct stat& n) { return same_file(st, n); }))
      continue;
    if (stray.form == Form::kOldRescue && process_running(stray.writer)) continue;
    ::unlinkat(dir, stray.name.c_str(), 0);
  }
}

// Removes `name` from `dir` only while it names the file of `fd`.
void remove_if_ours(int dir, const std::string& name, int fd) {
  struct stat entry, ours;
  if (name.empty() || ::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(fd, &ours) != 0 || !same_file(entry, ours))
    return;
  ::unlinkat(dir, name.c_str(), 0);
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

// The absolute path of the folder `dir`, each name as it is spelt on disk,
// found by walking up through "..": what /proc would say, without it.
bool folder_path(int dir, std::string* path) {
  std::string out;
  int here = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (here < 0) return false;
  for (int depth = 0; depth < 4096; ++depth) {
    struct stat self, parent_st;
    int parent = ::openat(here, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0 || ::fstat(here, &self) != 0 || ::fstat(parent, &parent_st) != 0) {
      if (parent >= 0) ::close(parent);
      ::close(here);
      return false;
    }
    if (same_file(self, parent_st)) {  // the root
      ::close(parent);
      ::close(here);
      *path = out.empty() ? "/" : out;
      return true;
    }
    std::string name;
    int scan = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
    if (DIR* d = scan >= 0 ? fdopendir(scan) : nullptr) {
      while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(parent, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, self)) {
          name = e->d_name;
          break;
        }
      }
      closedir(d);
    } else if (scan >= 0) {
      ::close(scan);
    }
    ::close(here);
    here = parent;
    if (name.empty()) {  // removed, or a folder that may not be read
      ::close(here);
      errno = ENOENT;
      return false;
    }
    out = "/" + name + out;
  }
  ::close(here);
  errno = ELOOP;
  return false;
}

// ---- Metadata ---------------------------------------------------------------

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
// the process may set them and the file system holds them; false when one
// that could be set was not.
bool copy_xattrs(int from, int to) {
  ssize_t size = list_xattrs(from, nullptr, 0);
  if (size <= 0) return size == 0 || errno == ENOTSUP;
  std::vector<char> names(static_cast<size_t>(size));
  size = list_xattrs(from, names.data(), names.size());
  if (size < 0) return errno == ENOTSUP;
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
// An owner or mode the file system cannot hold (its call refused as
// unsupported) is no failure: there the new file has what the old one had,
// the file system's own.
bool take_metadata(int from, int to) {
  struct stat st, now;
  if (::fstat(from, &st) != 0 || ::fstat(to, &now) != 0) return false;
  if (!owner_can_be_kept(st)) {
    errno = EPERM;
    return false;
  }
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && set_owner(to, st.st_uid, st.st_gid) != 0 &&
      !metadata_missing(errno))
    return false;
  // After the owner: a change of owner clears the set-user-id bits.
  if (set_mode(to, st.st_mode & 07777) != 0 && !metadata_missing(errno)) return false;
  return copy_xattrs(from, to);
}

// The same for a file of ours beside the tree (a rescue), as far as the
// process may: the tree's permission bits, its owner and group where they
// can be given.
void take_metadata_where_allowed(int from, int to) {
  struct stat st;
  if (::fstat(from, &st) != 0) return;
  if (set_owner(to, st.st_uid, st.st_gid) != 0) set_owner(to, uid_t(-1), st.st_gid);
  set_mode(to, st.st_mode & 0777);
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
  ~HeldTree() {
    for (int* fd : {&slot_dir, &target_dir, &file_fd, &new_fd, &old_backup_fd, &old_tree_fd}) close_fd(fd);
  }
  std::string dos_path;      // for the seam only, never opened again
  std::string slot_dos;      // the slot folder's DOS path, looked up again before a replace
  std::string new_dos;       // the new file and the backup as the seam knows them
  std::string backup_dos;
  std::string slot_label;    // the folders as the seam names them
  std::string target_label;
  int slot_dir = -1;         // the folder holding the tree's name
  int target_dir = -1;       // the folder of the file that name resolves to
  std::string slot_name;     // the tree's name in the slot folder
  std::string target_name;   // the file's name in its folder
  std::string link_text;     // what the slot's name pointed to, when a link
  bool linked = false;
  std::string temporary_name;  // SAVETREE.TMP and SAVETREE.BAK in the slot's letter case
  std::string backup_name;
  int file_fd = -1;          // the loaded file
  struct stat loaded {};     // its stamp at the load (or the last content check)
  uint64_t hash = 0;         // of its bytes as the load read them
  // A load leaves its hash for the idle poll after the form is shown: the
  // file's bytes are then the loaded ones while its stamp is the load's.
  // Where the stamp moved first, the loaded bytes are not known any more.
  enum class Hash { kTaken, kPending, kLost } hash_state = Hash::kTaken;
  bool stamped = false;
  int new_fd = -1;           // the new file of a save
  std::string new_name;      // its name in new_dir; empty while it is unnamed
  int new_dir = -1;          // slot_dir or target_dir, not owned
  bool unnamed_refused = false;  // the target folder gave no unnamed file that could be named
  // Its sync, on a thread that touches nothing but the descriptor and the
  // answer, so the reload can read the file meanwhile; the answer is an
  // errno value, 0 once it is synced (EBADF before it is sealed).
  std::thread new_sync;
  int new_sync_error = EBADF;
  struct stat new_loaded {};  // the new file as the reload read it
  uint64_t new_hash = 0;
  bool new_stamped = false;
  struct stat left {};       // a new file left under the temporary name
  bool left_known = false;
  std::string first_name;    // the first tree, where this save kept it
  struct stat first {};
  int old_backup_fd = -1;    // kept open so their blocks are freed after the save
  int old_tree_fd = -1;
  bool locked = false;       // the slot folder's lock (and the target folder's)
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

// Where a slot's entry `name` leads, link by link, each relative to its own
// folder: the folder of the file (a descriptor the caller then owns), the
// file's name in it and its stat, and the text of the first link.
struct Resolved {
  int dir = -1;
  std::string entry;
  struct stat st {};
  bool linked = false;
  std::string link_text;
  std::string label;  // the target folder as the seam names it
};

bool resolve_entry(int slot_dir, const std::string& name, const std::string& slot_label, Resolved* r) {
  r->dir = ::fcntl(slot_dir, F_DUPFD_CLOEXEC, 0);
  if (r->dir < 0) return false;
  r->entry = name;
  r->label = slot_label;
  for (int links = 0;; ++links) {
    if (::fstatat(r->dir, r->entry.c_str(), &r->st, AT_SYMLINK_NOFOLLOW) != 0) break;
    if (!S_ISLNK(r->st.st_mode)) return true;
    std::string text;
    bool followed = false;
    if (links == 40)
      errno = ELOOP;
    else if (!link_may_be_followed(r->dir, r->st))
      errno = EACCES;
    else if (read_link_at(r->dir, r->entry, &text))
      followed = !text.empty() || (errno = ENOENT, false);
    if (!followed) break;
    if (links == 0) r->link_text = text;
    const size_t cut = text.rfind('/');
    std::string part = cut == std::string::npos ? "." : cut == 0 ? "/" : text.substr(0, cut);
    int next = ::openat(r->dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) break;
    ::close(r->dir);
    r->dir = next;
    r->entry = cut == std::string::npos ? text : text.substr(cut + 1);
    r->label = text[0] == '/' ? normalise(part.c_str()) : r->label + "/" + normalise(part.c_str());
    r->linked = true;
  }
  close_failed(r->dir);
  r->dir = -1;
  return false;
}

// Whether the slot's path from the game folder still leads to the folder the
// load held, and the tree's name there, link by link, still to the loaded
// file's name in the held target folder.
bool still_where_loaded(const HeldTree* t) {
  struct stat held, now;
  if (::fstat(t->slot_dir, &held) != 0 || held.st_nlink == 0) return false;
  if (::stat(host_path(t->slot_dos.c_str()).c_str(), &now) != 0 || !same_file(held, now)) return false;
  Resolved r;
  if (!resolve_entry(t->slot_dir, t->slot_name, t->slot_label, &r)) return false;
  const bool same = r.linked == t->linked && r.link_text == t->link_text && r.entry == t->target_name &&
                    same_open_file(r.dir, t->target_dir);
  ::close(r.dir);
  return same;
}


bool fd_stamp(int fd, struct stat* st) { return ::fstat(fd, st) == 0; }

// The modification and change times of two stamps the same.
bool same_times(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool same_stamp(const struct stat& a, const struct stat& b) {
  return same_file(a, b) && a.st_size == b.st_size && same_times(a, b);
}

// The held trees whose load left its hash for later.
std::set<HeldTree*>& pending_hashes() {
  static auto* trees = new std::set<HeldTree*>;
  return *trees;
}

// A pending hash taken from the file as it is now: the loaded bytes while
// its stamp is still the load's (no write since, or the change time would
// have moved), else lost.
void take_pending_hash(HeldTree* t) {
  if (t->hash_state != HeldTree::Hash::kPending) return;
  pending_hashes().erase(t);
  uint64_t value = 0;
  struct stat now;
  const bool same = hash_file(t->file_fd, &value) && fd_stamp(t->file_fd, &now) && same_stamp(now, t->loaded);
  t->hash = same ? value : 0;
  t->hash_state = same ? HeldTree::Hash::kTaken : HeldTree::Hash::kLost;
}

void take_pending_hashes() {
  while (!pending_hashes().empty()) take_pending_hash(*pending_hashes().begin());
}

// Each write of the tree reads the file as it is then; the memory goes too.
void forget_copy_window(HeldTree* t) {
  t->copy_window_size = 0;
  std::vector<char>().swap(t->copy_window);
}

// The load's stream: its bytes are handed out as spans of a window filled
// by reading the file once, front to back, hashing each byte as it arrives
// (the reload of a save's new file; the held file's load leaves it for later);
// a span beyond the window reads on through the bytes before it. The window
// is kept for the next load, so a load neither allocates nor clears it.
struct HashingReader {
  HeldTree* tree = nullptr;
  int fd = -1;            // the loaded file, or the new file of a save
  bool new_file = false;
  bool hash_later = false;  // the held file's load: hashed when idle (take_pending_hash)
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
  do n = ::pread(r->fd, r->window.data() + kept, want, r->hashed);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  if (!r->hash_later) r->hash.add(r->window.data() + kept, size_t(n));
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
    ssize_t n = ::pread(r->fd, buf, size, r->position);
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
    if (::fstat(r->fd, &st) != 0) return -1;
    to += st.st_size;
  }
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  r->position = *offset = to;
  return 0;
}

std::map<FILE*, HashingReader*>& load_streams() {
  static auto* m = new std::map<FILE*, HashingReader*>;
  return *m;
}

// A load that fails closes its stream before tree_loaded: it is forgotten too.
int hashing_close(void* cookie) {
  auto* r = static_cast<HashingReader*>(cookie);
  for (auto it = load_streams().begin(); it != load_streams().end();)
    it = it->second == r ? load_streams().erase(it) : std::next(it);
  if (spare_window().empty()) spare_window().swap(r->window);
  delete r;
  return 0;
}

bool refused_for(FileOp op, const HeldTree* t, const std::string& dos) {
  return refused(op, dos.c_str(), t->dos_path.c_str());
}

}  // namespace

namespace {

// The slot folder's lock and, for a tree whose file is in another folder,
// that folder's too: the new file and the temporary names of a save are
// made in the target's folder, so two slots linked to one file meet there
// (a lock on the file itself would not cover those names, and the file is
// replaced by every save). A folder lock is taken and given back whole;
// the second refused, the first is let go before the next try, so two
// editors taking them in either order never wait on each other for good.
bool lock_folders(HeldTree* t) {
  const bool two = !same_open_file(t->slot_dir, t->target_dir);
  if (lock_folder(t->slot_dir) != 0) return false;
  if (two && lock_folder(t->target_dir) != 0) {
    const int saved = errno;
    ::flock(t->slot_dir, LOCK_UN);
    errno = saved;
    return false;
  }
  return true;
}

void unlock_folders(HeldTree* t) {
  if (!same_open_file(t->slot_dir, t->target_dir)) ::flock(t->target_dir, LOCK_UN);
  ::flock(t->slot_dir, LOCK_UN);
}

// Temporary files of ours beside the tree that no running editor holds:
// only under the lock, which every save and rescue takes.
void remove_strays_of(HeldTree* t) {
  // The regular files the tree's and the backup's names name now.
  std::vector<struct stat> named;
  struct stat st;
  if (::fstatat(t->target_dir, t->target_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    named.push_back(st);
  if (::fstatat(t->slot_dir, t->backup_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    named.push_back(st);
  remove_strays(t->slot_dir, t->slot_name, named);
  if (!same_open_file(t->slot_dir, t->target_dir)) remove_strays(t->target_dir, t->target_name, named);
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
  const std::string dos(dos_path);
  const size_t dos_slash = dos.find_last_of("\\/");
  t->slot_dos = dos_slash == std::string::npos ? "." : dos_slash == 0 ? "/" : dos.substr(0, dos_slash);
  t->slot_label = folder_of(normalised);
  t->slot_dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (t->slot_dir < 0) return nullptr;
  t->slot_name = name;

  Resolved r;
  if (!resolve_entry(t->slot_dir, name, t->slot_label, &r)) return nullptr;
  t->target_dir = r.dir;
  t->target_name = r.entry;
  t->target_label = r.label;
  t->linked = r.linked;
  t->link_text = r.link_text;
  if (!S_ISREG(r.st.st_mode)) {
    errno = S_ISDIR(r.st.st_mode) ? EISDIR : ENOENT;
    return nullptr;
  }
  int fd = ::openat(t->target_dir, r.entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  t->file_fd = fd;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !same_file(opened, r.st) || !S_ISREG(opened.st_mode)) {
    errno = ENOENT;
    return nullptr;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return nullptr;
  t->temporary_name = spelt_in(t->slot_dir, with_extension(name, "tmp"));
  t->backup_name = spelt_in(t->slot_dir, with_extension(name, "bak"));
  const std::string dos_folder = slash == std::string::npos ? "" : normalised.substr(0, normalised.rfind('/') + 1);
  t->new_dos = normalised + ".relkit-new";
  t->backup_dos = dos_folder + with_extension(normalise(name.c_str()), "bak");
  // What a save or rescue cut short left goes, unless another editor is
  // saving this slot now.
  if (lock_folders(t.get())) {
    remove_strays_of(t.get());
    unlock_folders(t.get());
  }
  return t.release();
}

void tree_release(HeldTree* t) {
  if (!t) return;
  pending_hashes().erase(t);
  tree_discard_new_file(t);
  // Only closed: a forked copy unlocking would free the lock of the
  // process that took it, which shares the folder's open description.
  delete t;
}

namespace {

// A load stream over the held file or, `new_file`, over the save's new file.
FILE* open_load_stream(HeldTree* t, bool new_file) {
  const int fd = !t ? -1 : new_file ? t->new_fd : t->file_fd;
  if (fd < 0) {
    errno = EBADF;
    return nullptr;
  }
  auto* r = new HashingReader;
  r->tree = t;
  r->fd = fd;
  r->new_file = new_file;
  r->hash_later = !new_file;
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
  struct stat& before = new_file ? t->new_loaded : t->loaded;
  if (!fd_stamp(fd, &before)) before = {};
  (new_file ? t->new_stamped : t->stamped) = false;
  load_streams()[f] = r;
  open_streams()[f] = OpenStream{t->dos_path, fd, nullptr};
  return f;
}

}  // namespace

FILE* tree_load_stream(HeldTree* t) { return open_load_stream(t, false); }

FILE* tree_new_file_load_stream(HeldTree* t) { return open_load_stream(t, true); }

int tree_loaded(HeldTree* t, FILE* stream) {
  auto it = load_streams().find(stream);
  if (!t || it == load_streams().end()) {
    errno = EBADF;
    return -1;
  }
  HashingReader* r = it->second;
  while (r->read_budget != 0 && fill_window(r, r->hashed)) {
  }
  const struct stat& before = r->new_file ? t->new_loaded : t->loaded;
  struct stat now;
  if (!fd_stamp(r->fd, &now) || now.st_size != r->hashed || now.st_size != before.st_size ||
      !same_times(now, before)) {
    errno = ESTALE;
    return -1;
  }
  if (r->new_file) {
    t->new_hash = r->hash.value();
    t->new_stamped = true;
  } else {
    t->stamped = true;
    t->hash = 0;
    t->hash_state = HeldTree::Hash::kPending;
    pending_hashes().insert(t);
    when_idle(take_pending_hashes);
  }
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

uint64_t tree_content_hash(HeldTree* t) {
  if (!t) return 0;
  take_pending_hash(t);
  return t->hash;
}

bool tree_names_file(const HeldTree* t, const char* dos_path) {
  struct stat there {}, held {};
  return t && t->file_fd >= 0 && ::stat(host_path(dos_path).c_str(), &there) == 0 &&
         ::fstat(t->file_fd, &held) == 0 && there.st_dev == held.st_dev &&
         there.st_ino == held.st_ino;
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
    if (lock_folders(t)) {
      t->locked = true;
      t->locker = getpid();
      remove_strays_of(t);
      return 0;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // A file system without folder locks: the save goes on unlocked, and
      // nothing of ours is taken for a stray there.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return 0;
      return -1;
    }
    if (tries == 40) {
      errno = EWOULDBLOCK;
      return -1;
    }
    struct timespec pause = {0, 25 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void tree_unlock(HeldTree* t) {
  if (t && t->locked && t->locker == getpid()) unlock_folders(t);
  if (t) t->locked = false;
}

namespace {

// Whether the held file, whose stamp is `now`, still holds the bytes the
// load read: its size and times say so at once; where only the times
// differ, the bytes decide.
bool loaded_bytes_intact(HeldTree* t, const struct stat& now) {
  if (now.st_size != t->loaded.st_size) return false;
  if (same_times(now, t->loaded)) return true;
  take_pending_hash(t);  // too late: the stamp moved first, so it is lost
  uint64_t hash;
  if (t->hash_state != HeldTree::Hash::kTaken || !hash_file(t->file_fd, &hash) || hash != t->hash)
    return false;
  t->loaded = now;
  return true;
}

// Whether the tree's name in the held target folder still names the loaded file.
bool names_loaded_file(const HeldTree* t) {
  struct stat named, loaded;
  return ::fstatat(t->target_dir, t->target_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fd_stamp(t->file_fd, &loaded) && same_file(named, loaded);
}

}  // namespace

TreeState tree_state(HeldTree* t) {
  step_begins("check");
  if (!still_where_loaded(t)) return TreeState::kChanged;
  struct stat named, now;
  if (::fstatat(t->target_dir, t->target_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return TreeState::kGone;
  if (!fd_stamp(t->file_fd, &now) || !same_file(named, now) || !t->stamped) return TreeState::kChanged;
  if (geteuid() == 0 ? (now.st_mode & 0222) == 0
                     : ::faccessat(t->target_dir, t->target_name.c_str(), W_OK, AT_EACCESS) != 0)
    return TreeState::kWriteProtected;
  if (!owner_can_be_kept(now)) return TreeState::kOwnerNotKept;
  return loaded_bytes_intact(t, now) ? TreeState::kWritable : TreeState::kChanged;
}

TreeState tree_folder_state(const HeldTree* t) {
  struct stat held;
  if (!t || ::fstat(t->slot_dir, &held) != 0 || held.st_nlink == 0) return TreeState::kGone;
  return still_where_loaded(t) ? TreeState::kWritable : TreeState::kChanged;
}

bool tree_bytes_intact(HeldTree* t) {
  struct stat now;
  return t && t->stamped && fd_stamp(t->file_fd, &now) && loaded_bytes_intact(t, now);
}

namespace {

// A stream writing the open file `fd` (a copy of it, which the stream
// owns), known to the seam as `dos` and counted in the folder `label`.
FILE* seam_stream_over(int fd, const std::string& dos, const std::string& label) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  const Fault* wf = find_fault(FileOp::kWrite, dos.c_str());
  auto* s = new SeamStream{copy, wf ? wf->after_bytes : -1, -1, &written_into(label), nullptr};
  FILE* f = fopencookie(s, "wb", cookie_io_functions_t{seam_read, seam_write_all, seam_seek, seam_close});
  if (!f) {
    seam_close(s);
    return nullptr;
  }
  open_streams()[f] = OpenStream{dos, copy, s};
  return f;
}

// The bytes of the open file `from` in a new file of ours `<stem>-<random>`
// in `dir`, with the tree's metadata, synced: a descriptor, its name in `name`.
int copy_to_named(HeldTree* t, int from, int dir, const std::string& stem, const std::string& label,
                  std::string* name) {
  int out = create_unique(dir, stem, name);
  if (out < 0) return -1;
  int in = ::fcntl(from, F_DUPFD_CLOEXEC, 0);
  const bool ok = in >= 0 && ::lseek(in, 0, SEEK_SET) == 0 && copy_fd(in, out, &written_into(label)) &&
                  take_metadata(t->file_fd, out) && ::fsync(out) == 0;
  if (in >= 0) ::close(in);
  if (ok) return out;
  remove_if_ours(dir, *name, out);
  name->clear();
  return close_failed(out);
}

// The new file given a name of its own in `dir` (kept in new_name): linked
// where the file system can, else its bytes copied into a named file of
// ours there; false when neither could be made.
bool name_new_file(HeldTree* t, int dir, const std::string& stem_tree_name, const std::string& label) {
  std::string name;
  if (link_unique(t->new_fd, t->new_dir, t->new_name, dir, stem_of(stem_tree_name, "link"), &name)) {
    if (!t->new_name.empty()) remove_if_ours(t->new_dir, t->new_name, t->new_fd);
  } else {
    if (!link_missing(errno)) return false;
    if (t->new_name.empty()) t->unnamed_refused = true;  // an unnamed file here cannot be named
    int fd = copy_to_named(t, t->new_fd, dir, stem_of(stem_tree_name, "new"), label, &name);
    if (fd < 0) return false;
    if (!t->new_name.empty()) remove_if_ours(t->new_dir, t->new_name, t->new_fd);
    ::close(t->new_fd);
    t->new_fd = fd;
  }
  t->new_name = name;
  t->new_dir = dir;
  return true;
}

}  // namespace

FILE* tree_new_file(HeldTree* t) {
  step_begins("write");
  tree_discard_new_file(t);
  t->first_name.clear();
  t->read_in_save = 0;
  t->read_hook = read_hook_for(normalise(t->dos_path.c_str()));
  if (find_fault(FileOp::kOpen, t->new_dos.c_str())) {
    errno = EACCES;
    return nullptr;
  }
  // Unnamed, so that nothing stays if the process is killed; else, where
  // the file system has no such file or no way to name one, a named file of
  // ours that the next load or save removes.
  int fd = -1;
  t->new_name.clear();
  t->new_dir = t->target_dir;
  if (!t->unnamed_refused) {
    fd = open_unnamed(t->target_dir);
    if (fd < 0 && !unnamed_missing(errno)) return nullptr;
    if (fd < 0) t->unnamed_refused = true;
  }
  if (fd < 0) fd = create_unique(t->target_dir, stem_of(t->target_name, "new"), &t->new_name);
  if (fd < 0) return nullptr;
  t->new_fd = fd;
  FILE* f = seam_stream_over(fd, t->new_dos, t->target_label);
  if (!f) tree_discard_new_file(t);
  return f;
}

namespace {

void wait_for_new_sync(HeldTree* t) {
  if (t->new_sync.joinable()) t->new_sync.join();
}

}  // namespace

int tree_seal_new_file(HeldTree* t, FILE* stream) {
  if (t) forget_copy_window(t);
  bool ok = t && t->new_fd >= 0 && fflush(stream) == 0 && take_metadata(t->file_fd, t->new_fd);
  int saved = errno;
  if (file_close(stream) != 0) {
    saved = errno;
    ok = false;
  }
  errno = saved;
  if (!ok) return -1;
  // One sync, after the metadata: it makes the data and the metadata durable.
  wait_for_new_sync(t);
  if (refused(FileOp::kSync, t->new_dos.c_str())) {
    t->new_sync_error = errno;
    return 0;
  }
  t->new_sync_error = EINPROGRESS;
  const int fd = t->new_fd;
  int* answer = &t->new_sync_error;
  if (!start_thread(&t->new_sync, [fd, answer] { *answer = ::fsync(fd) == 0 ? 0 : errno; }))
    *answer = ::fsync(fd) == 0 ? 0 : errno;  // no thread to be had: synced here
  return 0;
}

int tree_new_file_synced(HeldTree* t) {
  if (!t || t->new_fd < 0) {
    errno = EBADF;
    return -1;
  }
  wait_for_new_sync(t);
  errno = t->new_sync_error;
  return t->new_sync_error == 0 ? 0 : -1;
}

void tree_discard_new_file(HeldTree* t) {
  if (t) forget_copy_window(t);
  if (!t || t->new_fd < 0) return;
  wait_for_new_sync(t);
  t->new_sync_error = EBADF;
  t->new_stamped = false;
  if (!refused(FileOp::kRemove, t->new_dos.c_str())) remove_if_ours(t->new_dir, t->new_name, t->new_fd);
  t->new_name.clear();
  close_fd(&t->new_fd);
}

void tree_leave_new_file(HeldTree* t) {
  if (!t || t->new_fd < 0) return;
  wait_for_new_sync(t);
  struct stat there;
  const bool free = ::fstatat(t->slot_dir, t->temporary_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0;
  const bool ours = !free && t->left_known && same_file(there, t->left);
  // A name in the slot folder first: the new file is unnamed, or in the
  // target folder of a linked tree, maybe on another file system.
  const bool in_slot = !t->new_name.empty() && same_open_file(t->new_dir, t->slot_dir);
  if ((free || ours) && (in_slot || name_new_file(t, t->slot_dir, t->slot_name, t->slot_label))) {
    const char* name = t->new_name.c_str();
    const char* tmp = t->temporary_name.c_str();
    const int r = ours ? ::renameat(t->slot_dir, name, t->slot_dir, tmp) : rename_no_replace(t->slot_dir, name, tmp);
    if (r == 0) {
      t->new_name.clear();
      t->left_known = fd_stamp(t->new_fd, &t->left);
    }
  }
  tree_discard_new_file(t);
}

namespace {

// A copy of the loaded file as a new file of ours in the slot folder, for
// the file the seam knows as `dos`.
bool copy_loaded_file(HeldTree* t, const std::string& dos, std::string* name) {
  if (refused_for(FileOp::kCopy, t, dos)) return false;
  int out = copy_to_named(t, t->file_fd, t->slot_dir, stem_of(t->slot_name, "copy"), t->slot_label, name);
  if (out < 0) return false;
  ::close(out);
  return true;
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
                      link_unique(t->file_fd, t->target_dir, t->target_name, t->slot_dir,
                                  stem_of(t->slot_name, "link"), &name);
  if (!linked && !copy_loaded_file(t, t->backup_dos, &name)) return -1;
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
  if (!t->first_name.empty()) {
    if (::fstatat(t->slot_dir, t->first_name.c_str(), &backup, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(backup, t->first))
      ::unlinkat(t->slot_dir, t->first_name.c_str(), 0);
    t->first_name.clear();
  }
  if (::fstatat(t->slot_dir, t->backup_name.c_str(), &backup, AT_SYMLINK_NOFOLLOW) != 0 ||
      !fd_stamp(t->file_fd, &loaded) || !same_file(backup, loaded))
    return;
  std::string name;
  if (copy_loaded_file(t, t->backup_dos, &name) &&
      ::renameat(t->slot_dir, name.c_str(), t->slot_dir, t->backup_name.c_str()) != 0)
    ::unlinkat(t->slot_dir, name.c_str(), 0);
}

namespace {

// What the reload read of the new file becomes the held file's loaded
// state. Its change time moved with our own link and rename: with the same
// file, size and modification time as the reload found them, nothing else
// wrote it while it had no name of its own. Where any of those differ (the
// tree a copy of it, where a file system could not name it; a file system
// that moves the times or numbers of a renamed file), its bytes decide.
void adopt_reload(HeldTree* t) {
  struct stat now;
  const bool read = t->new_stamped && fd_stamp(t->file_fd, &now) && now.st_size == t->new_loaded.st_size;
  t->new_stamped = false;
  const bool untouched = read && same_file(now, t->new_loaded) &&
                         now.st_mtim.tv_sec == t->new_loaded.st_mtim.tv_sec &&
                         now.st_mtim.tv_nsec == t->new_loaded.st_mtim.tv_nsec;
  uint64_t hash = 0;
  t->stamped = untouched || (read && hash_file(t->file_fd, &hash) && hash == t->new_hash);
  if (!t->stamped) return;
  t->loaded = now;
  t->hash = t->new_hash;
  t->hash_state = HeldTree::Hash::kTaken;
  pending_hashes().erase(t);
}

}  // namespace

int tree_replace(HeldTree* t) {
  step_begins("replace");
  if (t->new_fd < 0) {
    errno = EBADF;
    return -1;
  }
  // Only a durable new file takes the tree's name.
  if (tree_new_file_synced(t) != 0) return -1;
  if (refused(FileOp::kRename, t->new_dos.c_str(), t->dos_path.c_str())) return -1;
  // Named in the target folder first; on a refusal it keeps that name, which
  // tree_leave_new_file then gives up for the temporary one.
  if ((t->new_name.empty() || !same_open_file(t->new_dir, t->target_dir)) &&
      !name_new_file(t, t->target_dir, t->target_name, t->target_label))
    return -1;
  // Just before the rename: the slot's path still leads where the load
  // went, and the tree's name still names the loaded file.
  if (!still_where_loaded(t) || !names_loaded_file(t)) {
    errno = ESTALE;
    return -1;
  }
  step_begins("rename");
  if (::renameat(t->target_dir, t->new_name.c_str(), t->target_dir, t->target_name.c_str()) != 0) return -1;
  t->new_name.clear();
  t->first_name.clear();
  // The old tree's blocks, where nothing else names it, are freed after the save.
  close_fd(&t->old_tree_fd);
  t->old_tree_fd = t->file_fd;
  t->file_fd = t->new_fd;
  t->new_fd = -1;
  // The tree read again through a descriptor of its new name: some file
  // systems (a FAT through FUSE) give a written file's handle stale bytes
  // once it is renamed. Only where it is the same file.
  int fresh = ::openat(t->target_dir, t->target_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened;
  if (fresh >= 0 && S_ISREG((::fstat(fresh, &opened) == 0 ? opened.st_mode : 0)) &&
      same_open_file(fresh, t->file_fd) && ::fcntl(fresh, F_SETFL, O_RDONLY) == 0) {
    ::close(t->file_fd);
    t->file_fd = fresh;
  } else if (fresh >= 0) {
    ::close(fresh);
  }
  t->new_sync_error = EBADF;
  adopt_reload(t);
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
  // Freeing a big file's blocks takes milliseconds: the closes run on a
  // thread that touches nothing but these two descriptors, now its own.
  const int fds[2] = {t->old_backup_fd, t->old_tree_fd};
  t->old_backup_fd = t->old_tree_fd = -1;
  auto close_them = [fds] {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  };
  std::thread closer;
  if (start_thread(&closer, close_them))
    closer.detach();
  else
    close_them();  // no thread to be had: closed here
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

// The stream of a file of ours beside the tree, made as `fd`: it has the
// tree's mode, owner and group where the process can give them.
FILE* beside_stream(HeldTree* t, int fd, const std::string& dos) {
  take_metadata_where_allowed(t->file_fd, fd);
  t->read_in_save = 0;
  t->read_hook = read_hook_for(normalise(t->dos_path.c_str()));
  return stream_over(fd, dos.c_str(), "wb", O_WRONLY | O_CREAT | O_EXCL);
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
  int fd = ::openat(t->slot_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  return beside_stream(t, fd, dos);
}

FILE* tree_create_temporary_beside(HeldTree* t, const char* kind, char* name, size_t name_size) {
  std::string dos;
  if (!t || !kind || !beside_name(t, stem_of(t->slot_name, kind).c_str(), &dos)) return nullptr;
  forget_copy_window(t);
  if (find_fault(FileOp::kOpen, dos.c_str())) {
    errno = EACCES;
    return nullptr;
  }
  step_begins("beside");
  std::string made;
  int fd = create_unique(t->slot_dir, stem_of(t->slot_name, kind), &made);
  if (fd < 0) return nullptr;
  if (made.size() >= name_size) {
    ::unlinkat(t->slot_dir, made.c_str(), 0);
    ::close(fd);
    errno = ENAMETOOLONG;
    return nullptr;
  }
  copy_out(made, name, name_size);
  // Known to the seam by its stem: the random part is no name a test can arm.
  return beside_stream(t, fd, dos);
}

const char* tree_slot_name(const HeldTree* t) { return t ? t->slot_name.c_str() : ""; }

size_t tree_slot_folder(const HeldTree* t, char* out, size_t out_size) {
  std::string folder;
  if (t) {
    std::string link;
    char target[4096];
    const ssize_t n = proc_fd_path(t->slot_dir, &link) ? ::readlink(link.c_str(), target, sizeof target) : -1;
    if (n > 0 && size_t(n) < sizeof target && target[0] == '/')
      folder.assign(target, size_t(n));
    else if (!folder_path(t->slot_dir, &folder))  // without /proc: walked up to the root
      folder = t->slot_label.empty() ? "." : t->slot_label;
  }
  return copy_out(folder, out, out_size);
}

int tree_name_beside(HeldTree* t, const char* from, const char* to) {
  std::string from_dos, to_dos;
  if (!beside_name(t, from, &from_dos) || !beside_name(t, to, &to_dos)) return -1;
  step_begins("name");
  if (refused(FileOp::kRename, from_dos.c_str(), to_dos.c_str())) return -1;
  return rename_no_replace(t->slot_dir, from, to);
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

std::vector<std::string> tree_names_beside(HeldTree* t) {
  std::vector<std::string> names;
  int copy = t ? ::openat(t->slot_dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (copy < 0) return names;
  DIR* d = fdopendir(copy);
  if (!d) {
    ::close(copy);
    return names;
  }
  while (dirent* e = readdir(d)) {
    struct stat st;
    if (::fstatat(t->slot_dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

HeldTree* tree_hold_beside(HeldTree* t, const char* name) {
  std::string dos;
  if (!beside_name(t, name, &dos)) return nullptr;
  if (find_fault(FileOp::kOpen, dos.c_str())) {
    errno = EACCES;
    return nullptr;
  }
  auto k = std::make_unique<HeldTree>();
  k->dos_path = dos;
  k->slot_label = k->target_label = t->slot_label;
  k->slot_name = k->target_name = name;
  k->slot_dir = ::fcntl(t->slot_dir, F_DUPFD_CLOEXEC, 0);
  k->target_dir = k->slot_dir < 0 ? -1 : ::fcntl(t->slot_dir, F_DUPFD_CLOEXEC, 0);
  // Never through a link (ELOOP), never blocking on a FIFO.
  const int fd = k->target_dir < 0 ? -1
                                   : ::openat(t->slot_dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st, tree;
  int error = 0;
  if (fd < 0)
    error = errno;
  else if (!fd_stamp(fd, &st) || !S_ISREG(st.st_mode))
    error = ENOENT;
  else if (st.st_uid != geteuid() && (!fd_stamp(t->file_fd, &tree) || st.st_uid != tree.st_uid))
    error = EACCES;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error) {
    if (fd >= 0) ::close(fd);
    tree_release(k.release());
    errno = error;
    return nullptr;
  }
  k->file_fd = fd;
  k->loaded = st;
  return k.release();
}

int tree_remove_held(HeldTree* t) {
  if (!t || t->file_fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (refused(FileOp::kRemove, t->dos_path.c_str())) return -1;
  struct stat named, held;
  if (::fstatat(t->target_dir, t->target_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!fd_stamp(t->file_fd, &held) || !same_file(named, held)) {
    errno = ESTALE;
    return -1;
  }
  return ::unlinkat(t->target_dir, t->target_name.c_str(), 0);
}

int tree_keep_first(HeldTree* t, const char* name) {
  step_begins("first");
  std::string dos;
  if (!beside_name(t, name, &dos)) return -1;
  t->first_name.clear();
  struct stat there, loaded, backup;
  // Kept already (or something else stands there): never replaced.
  if (::fstatat(t->slot_dir, name, &there, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  if (errno != ENOENT || !fd_stamp(t->file_fd, &loaded)) return -1;
  // As the backup's rule: a second name only of a file no other name shares
  // but the backup this save made, and whose owner a new tree can keep.
  const bool backup_is_it = ::fstatat(t->slot_dir, t->backup_name.c_str(), &backup, AT_SYMLINK_NOFOLLOW) == 0 &&
                            same_file(backup, loaded);
  const bool second_name_safe =
      owner_can_be_kept(loaded) && (loaded.st_nlink == 1 || (loaded.st_nlink == 2 && backup_is_it));
  std::string made;
  const bool linked = second_name_safe && !refused_for(FileOp::kLink, t, dos) &&
                      link_unique(t->file_fd, t->target_dir, t->target_name, t->slot_dir,
                                  stem_of(t->slot_name, "link"), &made);
  if (!linked && !copy_loaded_file(t, dos, &made)) return -1;
  // Taking no name that is had: what stands there now stays.
  struct stat kept;
  if (tree_name_beside(t, made.c_str(), name) != 0 || ::fstatat(t->slot_dir, name, &kept, AT_SYMLINK_NOFOLLOW) != 0) {
    int saved = errno;
    ::unlinkat(t->slot_dir, made.c_str(), 0);
    errno = saved;
    return saved == EEXIST ? 0 : -1;
  }
  t->first_name = name;
  t->first = kept;
  return 0;
}

}  // namespace pc
