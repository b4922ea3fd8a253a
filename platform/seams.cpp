// The file layer's test seams: faults armed on paths, hooks run during reads
// and between a save's steps, and the bytes written counted by folder.
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "platform/seams.h"

namespace pc::file_layer {
namespace {

// Allocated once and never deleted, so the list still exists when static constructors or exit
// hooks reach the file layer. The other registries here are held the same way.
std::vector<Fault>& faults() {
  static auto* f = new std::vector<Fault>;
  return *f;
}

// Every stream of a matching path watches the hook; the first to read far
// enough runs it.
std::vector<std::shared_ptr<ReadHook>>& read_hooks() {
  static auto* h = new std::vector<std::shared_ptr<ReadHook>>;
  return *h;
}

std::map<std::string, long long>& written_by_folder() {
  static auto* m = new std::map<std::string, long long>;
  return *m;
}

// One bit for each Feature, at the position of its enum value.
unsigned& refused_features() {
  static unsigned bits = 0;
  return bits;
}

struct StepHook {
  std::string step;
  void (*hook)();
};

std::vector<StepHook>& step_hooks() {
  static auto* h = new std::vector<StepHook>;
  return *h;
}

}  // namespace

// Only ASCII letters are folded, and null becomes an empty string. Faults, read hooks and folder
// totals are all compared in this form.
std::string normalise(const char* path) {
  std::string s(path ? path : "");
  for (char& c : s) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

// Finds the first armed fault for `op` whose suffix ends the path at a component boundary.
// "save0/savetree.dat" matches "C:\GAME\SAVE0\SAVETREE.DAT", but "tree.dat" does not match
// "savetree.dat", because the character before it is "e" and not a slash. The pointer goes into
// the vector, so arming or clearing faults may invalidate it.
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

// Looks only at whether a fault is armed, not at its after_bytes. A caller that needs an error
// other than EIO sets errno afterwards, as write_new_file does with ENOSPC.
bool refused(FileOp op, const char* dos_path, const char* other_dos_path) {
  if (!find_fault(op, dos_path) && !(other_dos_path && find_fault(op, other_dos_path)))
    return false;
  errno = EIO;
  return true;
}

// The caller shares ownership, so a hook it holds outlives clear_file_faults.
std::shared_ptr<ReadHook> read_hook_for(const std::string& normalised) {
  const std::string& p = normalised;
  for (const auto& h : read_hooks()) {
    if (h->hook && p.size() >= h->suffix.size() &&
        p.compare(p.size() - h->suffix.size(), h->suffix.size(), h->suffix) == 0)
      return h;
  }
  return nullptr;
}

std::string folder_of(const std::string& normalised) {
  size_t slash = normalised.rfind('/');
  return slash == std::string::npos ? "" : normalised.substr(0, slash);
}

// The first use of a folder creates its total at zero. Map nodes do not move, so the reference
// stays good as other folders are added.
long long& written_into(const std::string& folder) { return written_by_folder()[folder]; }

// Leaves errno alone when the feature is not refused.
bool feature_refused(testing::Feature feature) {
  using testing::Feature;
  if (!(refused_features() & (1u << unsigned(feature)))) return false;
  switch (feature) {
    case Feature::kUnnamedFile: errno = EOPNOTSUPP; break;
    case Feature::kHardLink: errno = EPERM; break;
    case Feature::kProc: errno = ENOENT; break;
    case Feature::kRenameNoReplace: errno = EINVAL; break;
    case Feature::kOwner: errno = EPERM; break;
    case Feature::kMode: errno = EPERM; break;
    case Feature::kXattr: errno = EOPNOTSUPP; break;
    case Feature::kFolderLock: errno = ENOLCK; break;
    case Feature::kThread: errno = EAGAIN; break;
  }
  return true;
}

void step_begins(const char* step) {
  // A copy: a hook may arm another.
  const std::vector<StepHook> hooks = step_hooks();
  for (const StepHook& h : hooks)
    if (h.step == step) h.hook();
}

}  // namespace pc::file_layer

namespace pc::testing {

using namespace pc::file_layer;

void fail_file_op(FileOp op, const char* path_suffix, long after_bytes) {
  faults().push_back(Fault{op, normalise(path_suffix), after_bytes});
}

// The byte totals by folder are kept, so a count spanning a clear has to be taken as a difference.
void clear_file_faults() {
  faults().clear();
  read_hooks().clear();
  step_hooks().clear();
  refused_features() = 0;
}

void refuse_feature(Feature feature) { refused_features() |= 1u << unsigned(feature); }

void run_at_step(const char* step, void (*hook)()) { step_hooks().push_back(StepHook{step, hook}); }

void run_after_reading(const char* path_suffix, long after_bytes, void (*hook)()) {
  read_hooks().push_back(std::make_shared<ReadHook>(ReadHook{normalise(path_suffix), after_bytes, hook}));
}

long long bytes_written_into(const char* dos_folder) {
  // Trailing slashes go because folder_of yields keys without one: "SAVE0\" becomes "save0/", then
  // "save0".
  std::string folder = normalise(dos_folder);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  // Looked up with find, so asking about an unwritten folder adds no entry.
  auto it = written_by_folder().find(folder);
  return it == written_by_folder().end() ? 0 : it->second;
}

}  // namespace pc::testing
