// Saving through the whole editor: the round trip, the backup, the letter
// case of the files it makes, a failure at every step, a tree changed on
// disk, a reload that fails.
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/common/dagfile.h"
#include "game/editor/form.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using pc::testing::FileOp;

// Byte ranges [first, last] where two files differ.
std::vector<std::pair<size_t, size_t>> differences(const std::string& a, const std::string& b) {
  std::vector<std::pair<size_t, size_t>> ranges;
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    bool differ = i >= a.size() || i >= b.size() || a[i] != b[i];
    if (!differ) continue;
    if (!ranges.empty() && ranges.back().second + 1 == i)
      ranges.back().second = i;
    else
      ranges.push_back({i, i});
  }
  return ranges;
}

// Every difference lies inside the name of the record at `record`.
bool only_name_differs(const SaveTree& t, size_t record, const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  size_t name = t.body_offset(record) + kItemNameAt;
  for (auto [first, last] : differences(a, b))
    if (first < name || last >= name + 32) return false;
  return true;
}

struct Spelling {
  const char* name;
  const char* folder;
  const char* tree;
  const char* backup;
};
PRINTS_AS_ITS_NAME(Spelling)

class SaveRoundTrip : public ::testing::TestWithParam<Spelling> {};

// Written back under the names that exist; the backup follows the tree's case.
TEST_P(SaveRoundTrip, LeavesAnUntouchedTreeByteForByteAndItsBackup) {
  ScratchDir dir;
  const Spelling& p = GetParam();
  const std::string original = typical_tree().bytes();
  make_slot(p.folder, original, "Round trip", p.tree);
  hl::Script s;
  load_slot(s, 0);
  save_and_confirm(s).check([] { CHILD_CHECK_EQ(file_loaded, 1); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  const std::string folder = std::string(p.folder) + "/";
  EXPECT_EQ(read_file(folder + p.tree), original);
  EXPECT_EQ(read_file(folder + p.backup), original);
  const std::string first = std::string(p.tree) + ".relkit-orig";
  EXPECT_EQ(read_file(folder + first), original);
  std::vector<std::string> expected = {"SAVENAME.TXT", p.backup, p.tree, first};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_listing(p.folder), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SaveRoundTrip,
    ::testing::Values(Spelling{"Lower", "save0", "savetree.dat", "savetree.bak"},
                      Spelling{"Upper", "SAVE0", "SAVETREE.DAT", "SAVETREE.BAK"},
                      Spelling{"Mixed", "Save0", "SaveTree.Dat", "SaveTree.Bak"}),
    CaseName());

TEST(Save, EverySaveReplacesTheBackupAndUsesTheTemporaryUnderTheSpellingsThatExist) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("SAVE0", original);
  write_file("SAVE0/savetree.bak", "a stale backup");
  write_file("SAVE0/savetree.tmp", "left by a save that was cut short");
  hl::Script s;
  static std::string after_first;  // lives in the child
  load_slot(s, 0);
  retype(s, form::kName, "First");
  save_and_confirm(s).check([t, original] {
    after_first = read_file("SAVE0/SAVETREE.DAT");
    CHILD_CHECK(after_first != original);
    CHILD_CHECK(only_name_differs(t, 1, original, after_first));
    CHILD_CHECK_EQ(read_file("SAVE0/savetree.bak"), original);
  });
  retype(s, form::kName, "Second");
  save_and_confirm(s).check([t] {
    std::string after_second = read_file("SAVE0/SAVETREE.DAT");
    CHILD_CHECK(only_name_differs(t, 1, after_first, after_second));
    CHILD_CHECK_EQ(read_file("SAVE0/savetree.bak"), after_first);
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  // A file under the temporary name that this session did not leave is no
  // file of ours: it stays as it was.
  EXPECT_EQ(folder_listing("SAVE0"), (std::vector<std::string>{"SAVETREE.DAT", "SAVETREE.DAT.relkit-orig",
                                                              "savetree.bak", "savetree.tmp"}));
  EXPECT_EQ(read_file("SAVE0/SAVETREE.DAT.relkit-orig"), original) << "the tree before the first save";
  EXPECT_EQ(read_file("SAVE0/savetree.tmp"), "left by a save that was cut short");
  std::string tree = read_file("SAVE0/SAVETREE.DAT");
  EXPECT_EQ(tree.substr(t.body_offset(1) + kItemNameAt, 7), std::string("Second\0", 7));
}

struct Fault {
  const char* name;
  FileOp op;
  const char* suffix;
  long after_bytes;
  std::vector<const char*> lines;  // what the box says
  char answer;                     // to the backup prompt, or 0
  bool saved;                      // the tree holds the edit afterwards
  bool temporary_left;
  bool backup_made;
  bool link_refused = false;  // the backup falls back to a copy
};
PRINTS_AS_ITS_NAME(Fault)

class SaveFault : public ::testing::TestWithParam<Fault> {};

// A failure at any step before the replacing rename leaves the tree as it
// was; each keeps its message.
TEST_P(SaveFault, KeepsItsMessageAndTheTreeWhole) {
  ScratchDir dir;
  const Fault& f = GetParam();
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("SAVE0", original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  // A negative budget counts back from the end of the tree.
  const long budget = f.after_bytes < 0 ? long(original.size()) + f.after_bytes : f.after_bytes;
  s.check([&f, budget] {
    pc::testing::fail_file_op(f.op, f.suffix, budget);
    if (f.link_refused) pc::testing::fail_file_op(FileOp::kLink, "savetree.bak");
  });
  press(s, form::kSave).check([&f] {
    for (const char* line : f.lines) CHILD_CHECK(screen_shows(line));
  });
  if (f.answer) {
    s.type(std::string(1, f.answer));
    if (f.saved) s.check([] { CHILD_CHECK(screen_shows("Saved File")); });
  }
  if (!f.answer || f.saved) s.key(hl::kEnter);
  s.check([] {
    CHILD_CHECK(!screen_shows("File Error"));
    CHILD_CHECK(!screen_shows("Saved File"));
  });
  // The edit is saved, or it is still only in memory and leaving asks.
  if (f.saved)
    end_editor(s);
  else
    leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));

  const std::string tree = read_file("SAVE0/SAVETREE.DAT");
  if (f.saved) {
    EXPECT_TRUE(only_name_differs(t, 1, original, tree));
    EXPECT_EQ(tree.substr(t.body_offset(1) + kItemNameAt, 7), std::string("Edited\0", 7));
  } else {
    EXPECT_EQ(tree, original);
  }
  std::vector<std::string> expected = {"SAVETREE.DAT"};
  if (f.backup_made) expected.push_back("SAVETREE.BAK");
  if (f.temporary_left) expected.push_back("SAVETREE.TMP");
  if (f.saved) expected.push_back("SAVETREE.DAT.relkit-orig");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_listing("SAVE0"), expected);
  if (f.saved) {
    EXPECT_EQ(read_file("SAVE0/SAVETREE.DAT.relkit-orig"), original);
  }
  if (f.backup_made) {
    EXPECT_EQ(read_file("SAVE0/SAVETREE.BAK"), original);
  }
  if (f.temporary_left) {
    EXPECT_TRUE(only_name_differs(t, 1, original, read_file("SAVE0/SAVETREE.TMP")));
  }
}

const char* const kCouldNotSave = "Could not save file 'save0\\savetree.dat'";

INSTANTIATE_TEST_SUITE_P(
    Steps, SaveFault,
    ::testing::Values(
        Fault{"TemporaryCannotBeOpened", FileOp::kOpen, "savetree.dat.relkit-new", 0,
              {"File Error", kCouldNotSave, "     File not open or was not found"}, 0, false, false, false},
        // The records are copied from the file the load holds: its name is not opened again.
        Fault{"TreeNameCannotBeOpenedAgain", FileOp::kOpen, "savetree.dat", 0,
              {"Saved File", "Successfully saved file 'save0\\savetree.dat'"}, 0, true, false, true},
        Fault{"DiskFullWritingTemporary", FileOp::kWrite, "savetree.dat.relkit-new", 300,
              {"File Error", kCouldNotSave, "     Failed writing data to file"}, 0, false, false, false},
        Fault{"DiskFullAtTheLastByte", FileOp::kWrite, "savetree.dat.relkit-new", -1,
              {"File Error", kCouldNotSave, "     Failed writing data to file"}, 0, false, false, false},
        Fault{"TemporaryNotFlushedToDisk", FileOp::kSync, "savetree.dat.relkit-new", 0,
              {"File Error", kCouldNotSave, "     Failed writing data to file"}, 0, false, false, false},
        Fault{"TemporaryNotClosed", FileOp::kClose, "savetree.dat.relkit-new", 0,
              {"File Error", kCouldNotSave, "     Failed writing data to file"}, 0, false, false, false},
        Fault{"TreeReadsShortWhileCopyingRecords", FileOp::kRead, "savetree.dat", 100,
              {"File Error", kCouldNotSave, "     Failed writing data to file"}, 0, false, false, false},
        Fault{"BackupFailsAndTheUserStops", FileOp::kCopy, "savetree.bak", 0,
              {"File Error", "Failed to create backup....Continue [Y/N]?"}, 'n', false, true, false, true},
        Fault{"BackupFailsAndTheUserGoesOn", FileOp::kCopy, "savetree.bak", 0,
              {"File Error", "Failed to create backup....Continue [Y/N]?"}, 'y', true, false, false, true},
        Fault{"ReplacingFails", FileOp::kRename, "savetree.dat.relkit-new", 0, {"File Error", kCouldNotSave}, 0,
              false, true, true},
        Fault{"RemovingTheTemporaryFails", FileOp::kRemove, "savetree.dat.relkit-new", 0,
              {"Saved File", "Successfully saved file 'save0\\savetree.dat'"}, 0, true, false, true},
        // The renames are done but not yet durable: no "Saved File".
        Fault{"FolderSyncFails", FileOp::kFolderSync, "save0", 0,
              {"File Error", kCouldNotSave, "     Failed writing data to file"}, 0, true, false, true}),
    CaseName());

// The save's copy of undecoded records must come from the file as loaded.
struct Change {
  const char* name;
  bool same_size;
};
PRINTS_AS_ITS_NAME(Change)

class ChangedOnDisk : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedOnDisk, IsRefusedAndNothingIsWritten) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  std::string changed = original;
  if (GetParam().same_size)
    changed[40] = char(changed[40] ^ 0x55);
  else
    changed += "more";
  const bool same_size = GetParam().same_size;
  hl::Script s;
  load_slot(s, 0).check([changed, same_size] {
    write_file(kTree0, changed);
    if (same_size) {
      // A clock that does not tick between the load and the write would
      // hide the change: move the time on by a second.
      struct stat st;
      stat(kTree0, &st);
      struct timeval times[2] = {{st.st_atime, 0}, {st.st_mtime + 1, 0}};
      utimes(kTree0, times);
    }
  });
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("File Error"));
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     The file changed on disk since it was loaded"));
  });
  s.key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file(kTree0), changed);
  EXPECT_EQ(folder_listing("save0"), std::vector<std::string>{"SAVETREE.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedOnDisk,
                         ::testing::Values(Change{"Grown", false}, Change{"SameSizeLaterTime", true}),
                         CaseName());

TEST(Save, AfterLoadingAgainTheChangedTreeSaves) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  make_slot("save0", t.bytes());
  SaveTree other = typical_tree(80);
  other.add_other(12, 9);
  hl::Script s;
  load_slot(s, 0).check([other] { write_file("save0/SAVETREE.DAT", other.bytes()); });
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("The file changed on disk")); });
  s.key(hl::kEnter);
  load_slot(s, 0);
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file("save0/SAVETREE.DAT"), other.bytes());
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), other.bytes());
}

// The reload after the replace is what later saves copy from: when it
// fails, what it left must never be written over the new tree.
TEST(Save, AReloadThatFailsIsReportedAndStopsFurtherSaves) {
  ScratchDir dir;
  SaveTree t;  // decoded records only, so the save itself reads nothing from the tree
  t.add_character(50).add_item(stock_item("Sword", 3, 7)).add_item(stock_item("Shield", 2, 9));
  const std::string original = t.bytes();
  make_slot("save0", original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Blade");
  s.check([] { pc::testing::fail_file_op(FileOp::kRead, "savetree.dat", 50); });
  save_and_confirm(s).check([] {
    CHILD_CHECK(screen_shows("Could not load file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     Read past End-of-File"));
  });
  s.key(hl::kEnter).check([] { CHILD_CHECK_EQ(file_loaded, 0); });
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Nothing to save!")); });
  s.key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(only_name_differs(t, 1, original, read_file("save0/SAVETREE.DAT")));
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), original);
}

// ---- The files around the tree on a real disk ----------------------------

hl::Script& edit_and_save(hl::Script& s) {
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  return save_and_confirm(s);
}

bool holds_the_edit(const SaveTree& t, const std::string& original, const std::string& tree) {
  return only_name_differs(t, 1, original, tree) &&
         tree.substr(t.body_offset(1) + kItemNameAt, 7) == std::string("Edited\0", 7);
}

// What the player does not wait for.

constexpr const char* kBackup0 = "save0/SAVETREE.BAK";

// A sync of the new file that fails (it runs beside the reload) fails the
// save: the tree and the edit in memory stay; once the disk takes syncs
// again the same session saves.
TEST(Save, ARefusedSyncOfTheNewFileFailsTheSaveAndTheRetrySaves) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("save0", original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] { pc::testing::fail_file_op(FileOp::kSync, "savetree.dat.relkit-new"); });
  press(s, form::kSave).check([original] {
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     Failed writing data to file"));
    CHILD_CHECK_EQ(read_file(kTree0), original);
    CHILD_CHECK(folder_listing("save0") == std::vector<std::string>{"SAVETREE.DAT"});
  });
  s.key(hl::kEnter).check([] {
    CHILD_CHECK_EQ(file_loaded, 1);
    CHILD_CHECK(screen_shows("Edited"));
    pc::testing::clear_file_faults();
  });
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(holds_the_edit(t, original, read_file(kTree0)));
  expect_saved_slot("save0", with_item_name(original, "Edited"), original, original);
}

// The reload reads the new file while its sync runs, before the file takes
// the tree's name: halfway through it, the slot holds the old tree alone.
// What it read is what the next save copies from.
TEST(Save, TheReloadReadsTheNewFileBeforeItIsTheTree) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("save0", original);
  static std::string seen;  // lives in the child
  static std::vector<std::string> listed;
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  // Armed at the check after the new file is written, so the copy of the
  // records from the loaded file cannot set it off.
  static int checks = 0;
  s.check([] {
    pc::testing::run_at_step("check", [] {
      if (++checks != 2) return;
      pc::testing::run_after_reading("savetree.dat", 100, [] {
        seen = read_file(kTree0);
        listed = folder_listing("save0");
      });
    });
  });
  save_and_confirm(s).check([original] {
    CHILD_CHECK_EQ(seen, original);
    CHILD_CHECK(listed == std::vector<std::string>{"SAVETREE.DAT"});
  });
  retype(s, form::kName, "Second");
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  const std::string tree = read_file(kTree0);
  EXPECT_TRUE(only_name_differs(t, 1, original, tree));
  EXPECT_EQ(tree.substr(t.body_offset(1) + kItemNameAt, 7), std::string("Second\0", 7));
  EXPECT_TRUE(holds_the_edit(t, original, read_file("save0/SAVETREE.BAK")));
}

// Whether this process has the file `st` describes open.
bool held_open(const struct stat& st) {
  for (const std::string& fd : folder_listing("/proc/self/fd")) {
    struct stat there;
    if (stat(("/proc/self/fd/" + fd).c_str(), &there) == 0 && there.st_dev == st.st_dev &&
        there.st_ino == st.st_ino)
      return true;
  }
  return false;
}

// The tree of two saves ago (the backup a save replaces) is freed once the
// box is answered and the screen without it is shown, from the idle poll
// after it, not while the player waits for either: work left for the idle
// poll before the box closed sees it still open at the first idle poll
// without the box.
static struct stat two_saves_ago;  // these live in the child
static int open_when_box_gone = -1;
void look_once_the_box_is_gone() {
  if (screen_shows("Saved File"))
    pc::when_idle(look_once_the_box_is_gone);
  else
    open_when_box_gone = held_open(two_saves_ago);
}

TEST(Save, TheTreeOfTwoSavesAgoIsFreedOnceTheScreenIsBack) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes());
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "First");
  save_and_confirm(s).check([] { CHILD_CHECK_EQ(stat(kBackup0, &two_saves_ago), 0); });
  retype(s, form::kName, "Second");
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("Saved File"));
    struct stat now;
    CHILD_CHECK(stat(kBackup0, &now) == 0 && now.st_ino != two_saves_ago.st_ino);
    CHILD_CHECK(held_open(two_saves_ago));
    pc::when_idle(look_once_the_box_is_gone);
  });
  s.key(hl::kEnter).check([] {
    CHILD_CHECK(!screen_shows("Saved File"));
    CHILD_CHECK_EQ(open_when_box_gone, 1);
    // Closed on a thread of its own: waited for.
    for (int i = 0; i < 10000 && held_open(two_saves_ago); ++i) usleep(1000);
    CHILD_CHECK(!held_open(two_saves_ago));
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

struct Planted {
  const char* name;
  const char* link;       // planted before the editor starts
  bool link_refused;      // the backup is copied
};
PRINTS_AS_ITS_NAME(Planted)

class PlantedLink : public ::testing::TestWithParam<Planted> {};

// Save packs come as archives, which keep symbolic links: no name the
// program creates may write through one.
TEST_P(PlantedLink, LeavesTheOutsideFileByteForByte) {
  ScratchDir dir;
  const Planted& p = GetParam();
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("save0", original);
  mkdir("outside", 0755);
  write_file("outside/.profile", "echo precious\n");
  ASSERT_EQ(symlink(dir.file("outside/.profile").c_str(), p.link), 0);
  hl::Script s;
  if (p.link_refused) s.check([] { pc::testing::fail_file_op(FileOp::kLink, "savetree.bak"); });
  edit_and_save(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file("outside/.profile"), "echo precious\n");
  EXPECT_TRUE(holds_the_edit(t, original, read_file(kTree0)));
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), original);
  for (const char* name : {"save0/SAVETREE.DAT", "save0/SAVETREE.BAK", "relkit.log"})
    EXPECT_TRUE(S_ISREG(lstat_of(name).st_mode)) << name;
  EXPECT_EQ(read_file("relkit.log").find("Opened Log File relkit.log"), 14u);
  // A link under a name the program does not own stays a link.
  std::vector<std::string> expected = {"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"};
  const std::string planted = p.link;
  if (planted.rfind("save0/", 0) == 0 && planted != "save0/SAVETREE.BAK") {
    expected.push_back(planted.substr(6));
    EXPECT_TRUE(S_ISLNK(lstat_of(planted).st_mode));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_listing("save0"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLink,
    ::testing::Values(Planted{"Log", "relkit.log", false}, Planted{"Temporary", "save0/SAVETREE.TMP", false},
                      Planted{"Backup", "save0/SAVETREE.BAK", false},
                      Planted{"BackupLinkName", "save0/SAVETREE.BAK.relkit-link", false},
                      Planted{"BackupCopyName", "save0/SAVETREE.BAK.relkit-copy", true}),
    CaseName());

struct Kept {
  const char* name;
  mode_t mode;
  bool link_refused;
};
PRINTS_AS_ITS_NAME(Kept)

class ModeKept : public ::testing::TestWithParam<Kept> {};

// A new file gets the umask's mode: a private save would become readable.
TEST_P(ModeKept, OnTheTreeAndTheBackup) {
  ScratchDir dir;
  const Kept& k = GetParam();
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("save0", original);
  chmod(kTree0, k.mode);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(kTree0, 1234, 2345), 0);
  }
  const struct stat old_tree = lstat_of(kTree0);
  hl::Script s;
  if (k.link_refused) s.check([] { pc::testing::fail_file_op(FileOp::kLink, "savetree.bak"); });
  edit_and_save(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  const struct stat tree = lstat_of(kTree0), backup = lstat_of("save0/SAVETREE.BAK");
  EXPECT_TRUE(holds_the_edit(t, original, read_file(kTree0)));
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), original);
  EXPECT_EQ(tree.st_mode & 07777, k.mode);
  EXPECT_EQ(backup.st_mode & 07777, k.mode);
  // The hard link makes the old tree itself the backup; the copy is a file of
  // its own. The first tree kept is a second name of the old tree too.
  const struct stat first = lstat_of("save0/SAVETREE.DAT.relkit-orig");
  EXPECT_EQ(backup.st_ino == old_tree.st_ino, !k.link_refused);
  EXPECT_EQ(first.st_ino, old_tree.st_ino);
  EXPECT_EQ(first.st_mode & 07777, k.mode);
  EXPECT_EQ(backup.st_nlink, k.link_refused ? 1u : 2u);
  if (root) {
    EXPECT_EQ(tree.st_uid, 1234u);
    EXPECT_EQ(tree.st_gid, 2345u);
    EXPECT_EQ(backup.st_uid, 1234u);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeKept,
                         ::testing::Values(Kept{"Private600", 0600, false}, Kept{"Group640", 0640, false},
                                           Kept{"Executable755", 0755, false},
                                           Kept{"Private600Copied", 0600, true},
                                           Kept{"Group640Copied", 0640, true}),
                         CaseName());

// Checked while the save copies the old tree's undecoded records into it.
bool g_temporary_seen = false;

TEST(Save, TheTemporaryFileIsPrivateWhileItIsWritten) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes());
  chmod(kTree0, 0600);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] {
    pc::testing::run_after_reading("savetree.dat", 1, [] {
      // The new file has no name yet: it is found among the open descriptors.
      for (int fd = 3; fd < 256; ++fd) {
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (!strstr(target, "/save0/") || !strstr(target, "(deleted)")) continue;
        struct stat st;
        CHILD_CHECK(fstat(fd, &st) == 0);
        g_temporary_seen = S_ISREG(st.st_mode);
        CHILD_CHECK_EQ(st.st_mode & 077, 0u);
      }
      CHILD_CHECK(folder_listing("save0") == std::vector<std::string>{"SAVETREE.DAT"});
    });
  });
  save_and_confirm(s).check([] { CHILD_CHECK(g_temporary_seen); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(lstat_of(kTree0).st_mode & 07777, 0600u);
}

// Root passes every permission check, so the bits are the only guard.
TEST(Save, AWriteProtectedTreeIsNotSavedOver) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  chmod(kTree0, 0444);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("File Error"));
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     The file is write-protected"));
  });
  s.key(hl::kEnter);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file(kTree0), original);
  EXPECT_EQ(lstat_of(kTree0).st_mode & 07777, 0444u);
  EXPECT_EQ(folder_listing("save0"), std::vector<std::string>{"SAVETREE.DAT"});
}

enum class Rewrite { kInPlace, kByRename };
struct Restored {
  const char* name;
  Rewrite how;
};
PRINTS_AS_ITS_NAME(Restored)

class ChangedWithTimeRestored : public ::testing::TestWithParam<Restored> {};

// Two records of one size swapped and the modification time put back, as
// cp -p, rsync -t, tar x and touch -r do: only the inode or the change time
// can tell.
TEST_P(ChangedWithTimeRestored, IsRefusedAndNothingIsWritten) {
  ScratchDir dir;
  SaveTree t = typical_tree();
  t.add_other(12, 30).add_other(13, 30);
  const std::string original = t.bytes();
  make_slot("save0", original);
  std::string changed = original;
  const size_t a = t.body_offset(t.count() - 2) - kRecordHeadSize,
               b = t.body_offset(t.count() - 1) - kRecordHeadSize;
  std::swap_ranges(changed.begin() + long(a), changed.begin() + long(a + 35), changed.begin() + long(b));
  ASSERT_EQ(changed.size(), original.size());
  const Rewrite how = GetParam().how;
  hl::Script s;
  load_slot(s, 0).check([changed, how] {
    struct stat st;
    stat(kTree0, &st);
    wait_for_clock_past(kTree0);
    const std::string written = how == Rewrite::kInPlace ? kTree0 : "save0/new.dat";
    write_file(written, changed);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    CHILD_CHECK(utimensat(AT_FDCWD, written.c_str(), times, 0) == 0);
    if (how == Rewrite::kByRename) CHILD_CHECK(rename(written.c_str(), kTree0) == 0);
  });
  retype(s, form::kName, "Edited");
  press(s, form::kSave).check([how] {
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     The file changed on disk since it was loaded"));
    // A file renamed over leaves the loaded bytes to keep the edits from.
    CHILD_CHECK_EQ(screen_shows("Keep your edits in"), how == Rewrite::kByRename);
  });
  // No to the offer to keep them; Escape closes the plain box.
  s.key(hl::char_key('n')).key(hl::kEsc);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file(kTree0), changed);
  EXPECT_EQ(folder_listing("save0"), std::vector<std::string>{"SAVETREE.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Rewrites, ChangedWithTimeRestored,
                         ::testing::Values(Restored{"InPlace", Rewrite::kInPlace},
                                           Restored{"ByRename", Rewrite::kByRename}),
                         CaseName());

// The link's target receives the new tree by a rename beside it; the link
// stays and the backup is made in the slot folder.
TEST(Save, ALinkedTreeIsSavedWhereTheLinkPoints) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  mkdir("save0", 0755);
  mkdir("elsewhere", 0755);
  write_file("elsewhere/game.dat", original);
  chmod("elsewhere/game.dat", 0600);
  write_file("elsewhere/game.tmp", "the player's own file");
  ASSERT_EQ(symlink("../elsewhere/game.dat", kTree0), 0);
  hl::Script s;
  // The backup is the old tree itself, not a second link to the target,
  // which would hold the new tree.
  edit_and_save(s).check([original] {
    CHILD_CHECK(S_ISREG(lstat_of("save0/SAVETREE.BAK").st_mode));
    CHILD_CHECK_EQ(read_file("save0/SAVETREE.BAK"), original);
  });
  retype(s, form::kName, "Edited");
  save_and_confirm(s);  // a second save through the same link
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(S_ISLNK(lstat_of(kTree0).st_mode));
  EXPECT_TRUE(holds_the_edit(t, original, read_file("elsewhere/game.dat")));
  EXPECT_EQ(lstat_of("elsewhere/game.dat").st_mode & 07777, 0600u);
  EXPECT_EQ(folder_listing("elsewhere"), (std::vector<std::string>{"game.dat", "game.tmp"}));
  EXPECT_EQ(read_file("elsewhere/game.tmp"), "the player's own file");
  EXPECT_TRUE(holds_the_edit(t, original, read_file("save0/SAVETREE.BAK")));
  EXPECT_TRUE(S_ISREG(lstat_of("save0/SAVETREE.BAK").st_mode));
  EXPECT_EQ(read_file("save0/SAVETREE.DAT.relkit-orig"), original);
  EXPECT_EQ(folder_listing("save0"),
            (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"}));
}

// The target's rename lives in its own folder: until that folder is synced
// the save is not durable, as for a tree in the slot folder.
TEST(Save, ALinkedTreeWhoseFolderCannotBeSyncedIsReported) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  mkdir("save0", 0755);
  mkdir("elsewhere", 0755);
  write_file("elsewhere/game.dat", original);
  ASSERT_EQ(symlink("../elsewhere/game.dat", kTree0), 0);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] { pc::testing::fail_file_op(FileOp::kFolderSync, "elsewhere"); });
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("File Error"));
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     Failed writing data to file"));
    CHILD_CHECK(!screen_shows("Saved File"));
  });
  s.key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(holds_the_edit(t, original, read_file("elsewhere/game.dat")));
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), original);
}

// A FIFO has no writer: opening it to read would wait for ever.
TEST(Load, FifosAreAnsweredAtOnceAsMissingFiles) {
  ScratchDir dir;
  mkdir("save0", 0755);
  ASSERT_EQ(mkfifo(kTree0, 0644), 0);
  make_slot("save1", typical_tree().bytes());
  ASSERT_EQ(mkfifo("save1/SAVENAME.TXT", 0644), 0);
  hl::Script s;
  press(s, form::kLoad).check([] {
    CHILD_CHECK_EQ(text_at(form::slot_caption(0), 8), "");
    CHILD_CHECK_EQ(text_at(form::slot_caption(1), 5), "Save1");
    CHILD_CHECK_EQ(text_at(form::slot_label(1), 22), "<unknown>");
  });
  press(s, form::slot_button(1)).check([] { CHILD_CHECK_EQ(file_loaded, 1); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// The link to the backup changes the old tree's change time: the program's
// own step must not make the tree look changed behind its back.
TEST(Save, ASaveWhoseReplaceFailedAfterTheBackupIsRetriedAtOnce) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("save0", original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] { pc::testing::fail_file_op(FileOp::kRename, "savetree.dat.relkit-new"); });
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK_EQ(read_file("save0/SAVETREE.BAK"), read_file(kTree0));
    // A copy of its own: the game rewriting the tree in place leaves it alone.
    CHILD_CHECK(lstat_of("save0/SAVETREE.BAK").st_ino != lstat_of(kTree0).st_ino);
  });
  s.key(hl::kEnter).check([] { pc::testing::clear_file_faults(); });
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(holds_the_edit(t, original, read_file(kTree0)));
  expect_saved_slot("save0", with_item_name(original, "Edited"), original, original);
}

}  // namespace
