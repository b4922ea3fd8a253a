// Files of kept edits found beside a slot's tree and offered again, the
// one taken in place of the slot's tree until a save puts it there, and
// its removal once saved.
#include "game/editor/kept_edits.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/fileutil.h"
#include "common/genutil.h"
#include "common/guitext.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/touched_records.h"
#include "platform/pc.h"

namespace {

// No tree of 2000 records the game writes comes near this: a larger file
// under a rescue name is no tree of ours.
constexpr long long kMostKeptBytes = 256LL << 20;

// The file of kept edits whose tree is in memory in place of the slot's,
// and its name; null when none is.
pc::HeldTree* taken = nullptr;
std::string taken_name;
// A save has put it into the slot's tree; its removal is still to come.
bool taken_saved = false;

// The number of `entry` among the rescue names of the tree `tree` (1 for
// the name without one), else 0. The tree's part in any letter case, as
// the slot's files are.
int rescue_number(const std::string& tree, const std::string& entry) {
  const std::string suffix = kRescueSuffix;
  const size_t base = tree.size() + suffix.size();
  if (entry.size() < base || strncasecmp(entry.c_str(), tree.c_str(), tree.size()) != 0 ||
      entry.compare(tree.size(), suffix.size(), suffix) != 0)
    return 0;
  if (entry.size() == base) return 1;
  // "-N" as the rescue writes it: no sign, no leading zero.
  const std::string rest = entry.substr(base);
  if (rest.size() < 2 || rest.size() > 3 || rest[0] != '-' || rest[1] == '0') return 0;
  int number = 0;
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    number = number * 10 + (rest[i] - '0');
  }
  return number >= 2 && number <= kRescueNames ? number : 0;
}

struct KeptFile {
  std::string name;
  int number;
  pc::HeldTree* file;  // held through the slot folder, never through a link
  pc::FileStamp stamp;
};

void release_all(std::vector<KeptFile>& files) {
  for (KeptFile& f : files) pc::tree_release(f.file);
  files.clear();
}

// The files of kept edits beside the held tree, each held, newest first
// (among those of one time, the later number first).
std::vector<KeptFile> kept_files_beside(pc::HeldTree* tree) {
  std::vector<KeptFile> found;
  const std::string tree_name = pc::tree_slot_name(tree);
  for (const std::string& entry : pc::tree_names_beside(tree)) {
    const int number = rescue_number(tree_name, entry);
    if (number == 0) continue;
    pc::HeldTree* file = pc::tree_hold_beside(tree, entry.c_str());
    if (!file) {
      write_log_entry("Not a file of kept edits: %s (%s)", entry.c_str(), strerror(errno));
      continue;
    }
    found.push_back(KeptFile{entry, number, file, pc::tree_stamp(file)});
  }
  std::sort(found.begin(), found.end(), [](const KeptFile& a, const KeptFile& b) {
    if (a.stamp.mtime_ns != b.stamp.mtime_ns) return a.stamp.mtime_ns > b.stamp.mtime_ns;
    return a.number > b.number;
  });
  return found;
}

// A file's time as the prompt shows it, in local time.
std::string date_time_text(long long ns) {
  const std::time_t seconds = std::time_t(ns / 1000000000LL);
  const std::tm* local = std::localtime(&seconds);
  char text[32];
  if (!local || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local) == 0) return "an unknown time";
  return text;
}

// Lets the taken file go: none is taken afterwards.
void forget_taken() {
  pc::tree_release(taken);
  taken = nullptr;
  taken_name.clear();
  taken_saved = false;
}

// Removes the file taken once its edits are saved; true when it is gone
// (or its name now names another file, which is not ours to remove).
bool remove_taken() {
  if (pc::tree_remove_held(taken) == 0 || errno == ENOENT || errno == ESTALE) {
    write_log_entry("Removed %s: its edits are saved", taken_name.c_str());
    forget_taken();
    return true;
  }
  return false;
}

void refuse(const KeptFile& f, const std::string& why) {
  write_log_entry("%s is not offered: %s", f.name.c_str(), why.c_str());
  error_window("Kept Edits", "%s is not offered:\n     %s", f.name.c_str(), why.c_str());
}

// The newest of the files found that loads as a tree (one larger than any
// tree is not read), loaded in place of the slot's; the others let go.
// Null when none does; `*tried` when one was read (the slot's tree is then
// no longer in memory).
KeptFile load_offered(std::vector<KeptFile>& found, bool* tried) {
  KeptFile offered{"", 0, nullptr, {}};
  for (KeptFile& f : found) {
    if (f.stamp.size > kMostKeptBytes) {
      refuse(f, "it is larger than any save tree");
      continue;
    }
    write_log_entry("Loading the kept edits in %s", f.name.c_str());
    *tried = true;
    if (dagfile.load_in_place(f.file, DF_LOAD_ITEMS_AND_CHARACTERS)) {
      offered = f;
      f.file = nullptr;
      break;
    }
    refuse(f, std::string("it is not a save tree (") + error_text(df_err_code) + ")");
  }
  release_all(found);
  return offered;
}

// The slot's own tree in memory again, as a load leaves it: 0, or -1 when
// it cannot be read again.
int16_t reload_slot_tree() {
  if (!dagfile.reload(DF_LOAD_ITEMS_AND_CHARACTERS)) return -1;
  remember_loaded_records();
  return 0;
}

}  // namespace

int16_t offer_kept_edits() {
  std::vector<KeptFile> found = kept_files_beside(dagfile.held);
  if (found.empty()) return 0;
  bool tried = false;
  KeptFile offered = load_offered(found, &tried);
  if (!offered.file) return tried ? reload_slot_tree() : 0;
  const std::string kept_at = date_time_text(offered.stamp.mtime_ns);
  const std::string saved_at = date_time_text(pc::tree_stamp(dagfile.held).mtime_ns);
  if (!prompt_window("Kept Edits",
                     "Unsaved edits from an earlier run were kept in\n%s (kept %s;\n"
                     "the save is from %s). Load them? [Y/N]",
                     offered.name.c_str(), kept_at.c_str(), saved_at.c_str())) {
    dagfile.source = nullptr;
    pc::tree_release(offered.file);
    return reload_slot_tree();
  }
  taken = offered.file;
  taken_name = offered.name;
  taken_saved = false;
  // Every record of the kept tree is compared with the slot's, so the list
  // of changes shows the kept edits.
  for (int16_t i = 0; i < dagfile.num_records; ++i) touch_record(i);
  return 1;
}

bool kept_edits_taken() { return taken && !taken_saved; }

void kept_edits_saved(bool durable) {
  if (!taken) return;
  taken_saved = true;
  if (!durable || remove_taken()) return;
  const int why = errno;
  write_log_entry("Could not remove %s: %s", taken_name.c_str(), strerror(why));
  error_window("File Error", "The kept edits are saved, but %s\ncould not be removed:\n     %s",
               taken_name.c_str(), strerror(why));
}

void drop_kept_edits() {
  if (!taken) return;
  if (taken_saved && !remove_taken())
    write_log_entry("Could not remove %s: %s", taken_name.c_str(), strerror(errno));
  dagfile.source = nullptr;
  forget_taken();
}

std::vector<std::string> kept_edits_in_slots() {
  std::vector<std::string> paths;
  for (int k = 0; k < 6; ++k) {
    // Only listed, never held: a start changes nothing in the slots.
    char slot[32], folder[64];
    snprintf(slot, sizeof slot, "save%01d\\savetree.dat", k);
    if (!fileexists(slot)) continue;  // no tree: the slot is not offered to load
    snprintf(slot, sizeof slot, "save%01d", k);
    pc::resolve_path(slot, folder, sizeof folder);
    const std::vector<pc::FileEntry> files = pc::files_in(folder);
    const pc::FileEntry* tree = nullptr;
    for (const pc::FileEntry& f : files)
      if (strcasecmp(f.name.c_str(), "savetree.dat") == 0) tree = &f;
    std::vector<std::pair<const pc::FileEntry*, int>> kept;
    for (const pc::FileEntry& f : files) {
      const int number = rescue_number("SAVETREE.DAT", f.name);
      if (number > 0 && (f.users || (tree && f.owner == tree->owner))) kept.push_back({&f, number});
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
      if (a.first->mtime_ns != b.first->mtime_ns) return a.first->mtime_ns > b.first->mtime_ns;
      return a.second > b.second;
    });
    for (const auto& [f, number] : kept) paths.push_back(std::string(folder) + "/" + f->name);
  }
  return paths;
}
