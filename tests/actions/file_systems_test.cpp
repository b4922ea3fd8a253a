// Saving and keeping edits on file systems that lack features (through the
// seam that refuses each, alone and in the sets of FAT, exFAT and CIFS
// folders), on a real FAT image where one can be mounted, and in a slot
// whose folder changed after the load.
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using pc::testing::Feature;
using pc::testing::FileOp;

const char* const kSaved = "Successfully saved file 'save0\\savetree.dat'";
const char* const kCouldNotSave = "Could not save file 'save0\\savetree.dat'";
const char* const kChanged = "The file changed on disk since it was loaded";

std::string here() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

std::string lower(std::string text) {
  for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether `command` runs and ends with status 0.
bool runs(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Missing {
  const char* name;
  std::vector<Feature> features;
};
PRINTS_AS_ITS_NAME(Missing)

const Missing kMissing[] = {
    {"Everything", {}},
    {"NoUnnamedFile", {Feature::kUnnamedFile}},
    {"NoHardLinks", {Feature::kHardLink}},
    {"NoProc", {Feature::kProc}},
    {"NoRenameNoReplace", {Feature::kRenameNoReplace}},
    {"NoOwners", {Feature::kOwner}},
    {"NoModes", {Feature::kMode}},
    {"NoAttributes", {Feature::kXattr}},
    {"NoProcNoHardLinks", {Feature::kProc, Feature::kHardLink}},
    {"Fat",
     {Feature::kUnnamedFile, Feature::kHardLink, Feature::kOwner, Feature::kMode, Feature::kXattr}},
    {"ExfatLike",
     {Feature::kUnnamedFile, Feature::kHardLink, Feature::kOwner, Feature::kMode, Feature::kXattr,
      Feature::kRenameNoReplace}},
    {"CifsLike",
     {Feature::kUnnamedFile, Feature::kHardLink, Feature::kRenameNoReplace, Feature::kOwner,
      Feature::kXattr}},
    {"FatWithoutProc",
     {Feature::kUnnamedFile, Feature::kHardLink, Feature::kOwner, Feature::kMode, Feature::kXattr,
      Feature::kProc}},
    {"NoFolderLocks", {Feature::kFolderLock}},
    {"NoThreads", {Feature::kThread}},
};

const Missing* g_missing = nullptr;  // set before the child starts

void refuse_missing() {
  for (Feature f : g_missing->features) pc::testing::refuse_feature(f);
}

class WithoutFeatures : public ::testing::TestWithParam<Missing> {
 protected:
  void SetUp() override { g_missing = &GetParam(); }
};

// Two saves in a row: each says saved, the tree holds its edit whole, the
// backup the tree before it, and no file of ours stays beside them.
TEST_P(WithoutFeatures, TheSaveSucceedsTwiceAndLeavesNoStray) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  chmod(kTree0, 0640);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "First");
  save_and_confirm(s).check([original] {
    CHILD_CHECK(read_file(kTree0) == with_item_name(original, "First"));
    CHILD_CHECK(read_file("save0/SAVETREE.BAK") == original);
  });
  retype(s, form::kName, "Second");
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(refuse_missing, s));
  expect_saved_slot("save0", with_item_name(original, "Second"), with_item_name(original, "First"), original);
}

// A refused replace and a backup refused and answered N leave SAVETREE.TMP,
// the whole new tree; the save once the cause is gone succeeds and takes it.
TEST_P(WithoutFeatures, ARefusedStepLeavesTheWholeNewTreeAsTheTemporary) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] { pc::testing::fail_file_op(FileOp::kRename, "savetree.dat.relkit-new"); });
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows(kCouldNotSave)); });
  s.key(hl::kEnter).check([original] {
    CHILD_CHECK(read_file(kTree0) == original);
    CHILD_CHECK(read_file("save0/SAVETREE.TMP") == with_item_name(original, "Edited"));
    pc::testing::clear_file_faults();
    refuse_missing();
    pc::testing::fail_file_op(FileOp::kCopy, "savetree.bak");
    pc::testing::fail_file_op(FileOp::kLink, "savetree.bak");
  });
  retype(s, form::kName, "Again");
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Failed to create backup....Continue [Y/N]?")); });
  s.type("n").check([original] {
    CHILD_CHECK(read_file(kTree0) == original);
    CHILD_CHECK(read_file("save0/SAVETREE.TMP") == with_item_name(with_item_name(original, "Edited"), "Again"));
    pc::testing::clear_file_faults();
    refuse_missing();
  });
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(refuse_missing, s));
  expect_saved_slot("save0", with_item_name(with_item_name(original, "Edited"), "Again"), original, original);
}

// The rescue on a signal: the edits kept whole under the rescue name, the
// line naming it by its absolute path, nothing else left.
TEST_P(WithoutFeatures, TheRescueKeepsTheEdits) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("Save0", original);
  chmod("Save0/SAVETREE.DAT", 0640);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.signal(SIGHUP);
  ChildResult r = run_editor(refuse_missing, s);
  expect_status(r, 128 + SIGHUP);
  const std::string rescue = "Save0/SAVETREE.DAT.relkit-rescue";
  EXPECT_TRUE(read_file(rescue) == with_item_name(original, "Edited")) << rescue;
  EXPECT_TRUE(read_file("Save0/SAVETREE.DAT") == original) << "Save0/SAVETREE.DAT";
  EXPECT_NE(r.err.find("kept in " + absolute(rescue) + " (copy it"), std::string::npos) << r.err;
  EXPECT_EQ(folder_listing("Save0"), (std::vector<std::string>{"SAVETREE.DAT", "SAVETREE.DAT.relkit-rescue"}));
}

INSTANTIATE_TEST_SUITE_P(Sets, WithoutFeatures, ::testing::ValuesIn(kMissing), CaseName());

// ---- The folder is part of what was loaded ---------------------------------------

struct FolderChange {
  const char* name;
  void (*change)();  // after the load
  std::vector<std::pair<const char*, const char*>> files;  // afterwards, each as it was
};
PRINTS_AS_ITS_NAME(FolderChange)

std::string g_tree;  // the slot's tree before the change

void slot_in(const char* folder) {
  mkdir(folder, 0755);
  write_file(std::string(folder) + "/SAVETREE.DAT", g_tree);
}

const FolderChange kFolderChanges[] = {
    {"ReplacedByACopy",
     [] {
       CHILD_CHECK(rename("save0", "save0.old") == 0);
       slot_in("save0");
     },
     {{"save0/SAVETREE.DAT", "tree"}, {"save0.old/SAVETREE.DAT", "tree"}}},
    {"LinkSwapped",
     [] {
       slot_in("other");
       CHILD_CHECK(symlink("other", "save0.new") == 0 && rename("save0.new", "save0") == 0);
     },
     {{"games/a/SAVETREE.DAT", "tree"}, {"other/SAVETREE.DAT", "tree"}}},
    {"Renamed", [] { CHILD_CHECK(rename("save0", "moved") == 0); }, {{"moved/SAVETREE.DAT", "tree"}}},
    {"Removed",
     [] { CHILD_CHECK(unlink("save0/SAVETREE.DAT") == 0 && rmdir("save0") == 0); },
     {}},
};

class FolderChanged : public ::testing::TestWithParam<FolderChange> {
 protected:
  // Slot 0 as a folder, or for the swapped link as a link to games/a.
  void make_game() {
    g_tree = typical_tree().bytes();
    if (std::string(GetParam().name) == "LinkSwapped") {
      mkdir("games", 0755);
      slot_in("games/a");
      ASSERT_EQ(symlink("games/a", "save0"), 0);
    } else {
      slot_in("save0");
    }
  }
  void expect_untouched() {
    for (const auto& [path, what] : GetParam().files) {
      EXPECT_TRUE(read_file(path) == g_tree) << path;
      std::string folder(path);
      folder.resize(folder.rfind('/'));
      EXPECT_EQ(folder_listing(folder), std::vector<std::string>{"SAVETREE.DAT"}) << folder;
    }
  }
};

TEST_P(FolderChanged, TheSaveIsRefusedAndNothingIsWrittenInEitherPlace) {
  ScratchDir dir;
  make_game();
  const FolderChange& c = GetParam();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check(c.change);
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows(kCouldNotSave));
    CHILD_CHECK(screen_shows(std::string("     ") + kChanged));
  });
  s.key(hl::kEnter);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  expect_untouched();
}

TEST_P(FolderChanged, TheRescueIsRefusedAndSaysWhy) {
  ScratchDir dir;
  make_game();
  const FolderChange& c = GetParam();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check(c.change).signal(SIGTERM);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGTERM);
  expect_untouched();
  const std::string why = std::string(c.name) == "Removed" ? "the slot folder is gone"
                                                           : "the slot folder was moved or replaced since the load";
  EXPECT_NE(r.err.find("relkit: the unsaved edits could not be kept: " + why + "\n"), std::string::npos)
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(Changes, FolderChanged, ::testing::ValuesIn(kFolderChanges), CaseName());

// ---- The slot changed during the save, after the checks ---------------------------

// What another program does at a step of the save, and what stands afterwards.
struct DuringTheSave {
  const char* name;
  const char* step;  // the step it does it at
  void (*change)();
  std::vector<std::pair<const char*, int>> files;  // 1 holds the loaded tree, 2 the other program's
  std::vector<std::pair<const char*, std::vector<std::string>>> folders;
};
PRINTS_AS_ITS_NAME(DuringTheSave)

void replace_the_folder_by_a_copy() {
  CHILD_CHECK(rename("save0", "save0.old") == 0);
  slot_in("save0");
}

// The backup was made before the change, in the folder the load held.
const DuringTheSave kDuringTheSave[] = {
    {"FolderReplacedByACopyAtTheBackup", "backup", replace_the_folder_by_a_copy,
     {{kTree0, 1}, {"save0.old/SAVETREE.DAT", 1}, {"save0.old/SAVETREE.BAK", 1}},
     {{"save0", {"SAVETREE.DAT"}}, {"save0.old", {"SAVETREE.BAK", "SAVETREE.DAT"}}}},
    {"FolderReplacedByACopyAtTheReplace", "replace", replace_the_folder_by_a_copy,
     {{kTree0, 1}, {"save0.old/SAVETREE.DAT", 1}, {"save0.old/SAVETREE.BAK", 1}},
     {{"save0", {"SAVETREE.DAT"}}, {"save0.old", {"SAVETREE.BAK", "SAVETREE.DAT"}}}},
    // Another program's save renames its tree over the slot's.
    {"TreeRenamedOverAtTheReplace", "replace",
     [] {
       write_file("save0/game.new", typical_tree(80).bytes());
       CHILD_CHECK(rename("save0/game.new", kTree0) == 0);
     },
     {{kTree0, 2}, {"save0/SAVETREE.BAK", 1}},
     {{"save0", {"SAVETREE.BAK", "SAVETREE.DAT"}}}},
};

class ChangedDuringTheSave : public ::testing::TestWithParam<DuringTheSave> {};

// Refused just before the replacing rename: never "saved", every tree as it
// was, no new tree left in either folder.
TEST_P(ChangedDuringTheSave, IsRefusedJustBeforeTheReplacingRename) {
  ScratchDir dir;
  const DuringTheSave& c = GetParam();
  const std::string trees[] = {"", typical_tree().bytes(), typical_tree(80).bytes()};
  g_tree = trees[1];
  slot_in("save0");
  static const DuringTheSave* armed;
  armed = &c;
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] {
    pc::testing::run_at_step(armed->step, [] {
      pc::testing::clear_file_faults();
      armed->change();
    });
  });
  press(s, form::kSave).check([] {
    CHILD_CHECK(!screen_shows("Saved File"));
    CHILD_CHECK(screen_shows(std::string("     ") + kChanged));
  });
  s.key(hl::kEnter);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  for (const auto& [path, which] : c.files) EXPECT_TRUE(read_file(path) == trees[which]) << path;
  for (const auto& [folder, names] : c.folders) EXPECT_EQ(folder_listing(folder), names) << folder;
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedDuringTheSave, ::testing::ValuesIn(kDuringTheSave), CaseName());

// ---- A linked tree's link changed after the load ---------------------------------

// games/first.dat is the slot's tree through the link ../games/first.dat,
// games/second.dat another tree.
struct LinkChange {
  const char* name;
  void (*change)();  // after the load
  std::vector<std::pair<const char*, int>> files;  // afterwards: 1 holds the first tree, 2 the second
  std::vector<std::pair<const char*, std::vector<std::string>>> folders;  // afterwards
};
PRINTS_AS_ITS_NAME(LinkChange)

const LinkChange kLinkChanges[] = {
    {"PointedAtAnotherFile",
     [] {
       CHILD_CHECK(symlink("../games/second.dat", "save0/repointed") == 0);
       CHILD_CHECK(rename("save0/repointed", kTree0) == 0);
     },
     {{"games/first.dat", 1}, {"games/second.dat", 2}},
     {{"games", {"first.dat", "second.dat"}}}},
    // Even the same file by its absolute path: the slot changed since the load.
    {"RewrittenToTheSameFile",
     [] {
       CHILD_CHECK(symlink(absolute("games/first.dat").c_str(), "save0/rewritten") == 0);
       CHILD_CHECK(rename("save0/rewritten", kTree0) == 0);
     },
     {{"games/first.dat", 1}, {"games/second.dat", 2}},
     {{"games", {"first.dat", "second.dat"}}}},
    // The link's text as it was, its folder another: it names another file.
    {"ItsFolderReplaced",
     [] {
       CHILD_CHECK(rename("games", "games.old") == 0);
       CHILD_CHECK(mkdir("games", 0755) == 0);
       write_file("games/first.dat", typical_tree(80).bytes());
     },
     {{"games.old/first.dat", 1}, {"games.old/second.dat", 2}, {"games/first.dat", 2}},
     {{"games.old", {"first.dat", "second.dat"}}, {"games", {"first.dat"}}}},
};

class LinkChanged : public ::testing::TestWithParam<LinkChange> {};

// Refused: neither the loaded file nor the one the link names now is written.
TEST_P(LinkChanged, TheSaveIsRefusedAndNoTargetIsWritten) {
  ScratchDir dir;
  const LinkChange& c = GetParam();
  const std::string trees[] = {"", typical_tree().bytes(), typical_tree(80).bytes()};
  mkdir("save0", 0755);
  mkdir("games", 0755);
  write_file("games/first.dat", trees[1]);
  write_file("games/second.dat", trees[2]);
  ASSERT_EQ(symlink("../games/first.dat", kTree0), 0);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check(c.change);
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows(kChanged)); });
  s.key(hl::kEnter);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  for (const auto& [path, which] : c.files) EXPECT_TRUE(read_file(path) == trees[which]) << path;
  for (const auto& [folder, names] : c.folders) EXPECT_EQ(folder_listing(folder), names) << folder;
  EXPECT_EQ(folder_listing("save0"), std::vector<std::string>{"SAVETREE.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Links, LinkChanged, ::testing::ValuesIn(kLinkChanges), CaseName());

// ---- A tree rewritten in place while the save or the rescue copies from it -------

// The bytes changed, size and times as they were: only the content tells.
void rewrite_in_place() {
  struct stat st;
  stat(kTree0, &st);
  std::string bytes = read_file(kTree0);
  bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x5a);
  std::fstream f(kTree0, std::ios::in | std::ios::out | std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  f.close();
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, kTree0, times, 0);
}

TEST(RewrittenDuringTheCopy, TheSaveIsNeverReportedSaved) {
  ScratchDir dir;
  SaveTree t = typical_tree();
  t.add_other(12, 4000);  // undecoded: copied from the loaded file
  make_slot("save0", t.bytes());
  static std::string rewritten;
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] { pc::testing::run_after_reading("savetree.dat", 1, rewrite_in_place); });
  press(s, form::kSave).check([] {
    CHILD_CHECK(!screen_shows("Saved File"));
    CHILD_CHECK(screen_shows(kChanged));
    rewritten = read_file(kTree0);
  });
  s.key(hl::kEnter).check([] {
    CHILD_CHECK(read_file(kTree0) == rewritten);
    CHILD_CHECK(folder_listing("save0") == std::vector<std::string>{"SAVETREE.DAT"});
  });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) != t.bytes()) << "the rewrite took place";
}

TEST(RewrittenDuringTheCopy, TheRescueIsNeverMadeFromAMix) {
  ScratchDir dir;
  SaveTree t = typical_tree();
  t.add_other(12, 4000);
  make_slot("save0", t.bytes());
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] {
    pc::testing::run_after_reading("savetree.dat", 1, rewrite_in_place);
    char kept[4096] = "";
    const int16_t result = keep_unsaved_edits(kept, sizeof kept);
    CHILD_CHECK_EQ(result, -1);
    CHILD_CHECK_EQ(std::string(kept), std::string(kChanged));
    CHILD_CHECK(folder_listing("save0") == std::vector<std::string>{"SAVETREE.DAT"});
  });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// ---- One lock per tree -----------------------------------------------------------

// Another editor saving a slot whose tree is the same file holds the lock
// of the folder that file is in, as every save of a linked tree takes it.
TEST(TwoSlotsLinkedToOneFile, CannotBeSavedAtOnce) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  mkdir("save0", 0755);
  mkdir("save1", 0755);
  mkdir("shared", 0755);
  write_file("shared/game.dat", t.bytes());
  ASSERT_EQ(symlink("../shared/game.dat", "save0/SAVETREE.DAT"), 0);
  ASSERT_EQ(symlink("../shared/game.dat", "save1/SAVETREE.DAT"), 0);
  hl::Script s;
  load_slot(s, 1);
  retype(s, form::kName, "Edited");
  s.check([] { hold_folder_lock("shared"); });
  press(s, form::kSave).check([t] {
    CHILD_CHECK(screen_shows("Another program is saving this slot; try again"));
    CHILD_CHECK(read_file("shared/game.dat") == t.bytes());
    release_folder_lock();
  });
  s.key(hl::kEnter);
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Successfully saved file 'save1\\savetree.dat'")); });
  s.key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file("shared/game.dat") == with_item_name(t.bytes(), "Edited")) << "shared/game.dat";
}

// ---- Strays of ours --------------------------------------------------------------

struct Entry {
  const char* name;
  enum Kind { kOurs, kLink, kFolder, kFifo, kOtherUsers, kPlayers } kind;
  bool removed;
};

// What a save or rescue cut short left goes at the next load when no editor
// holds the slot, else at the save that takes the lock; what is not ours
// (a link, a folder, a FIFO, another user's file, a name of another form)
// stays, and nothing is removed through a link.
TEST(Strays, OfOursGoAtTheNextLoadOrSaveAndNothingElseDoes) {
  const Entry entries[] = {
      {"SAVETREE.DAT.relkit-new-0123456789abcdef", Entry::kOurs, true},
      {"SAVETREE.DAT.relkit-link-fedcba9876543210", Entry::kOurs, true},
      {"SAVETREE.DAT.relkit-copy-00112233445566ff", Entry::kOurs, true},
      {"SAVETREE.DAT.relkit-rescue-tmp-a1b2c3d4e5f60718", Entry::kOurs, true},
      {"SAVETREE.DAT.relkit-new-1111111111111111", Entry::kLink, false},
      {"SAVETREE.DAT.relkit-new-2222222222222222", Entry::kFolder, false},
      {"SAVETREE.DAT.relkit-new-3333333333333333", Entry::kFifo, false},
      {"SAVETREE.DAT.relkit-new-4444444444444444", Entry::kOtherUsers, false},
      {"SAVETREE.DAT.relkit-new-55555555", Entry::kPlayers, false},
      {"SAVETREE.DAT.relkit-rescue", Entry::kPlayers, false},
      {"OTHER.DAT.relkit-new-0123456789abcdef", Entry::kPlayers, false},
  };
  for (bool held_at_load : {false, true}) {
    SCOPED_TRACE(held_at_load ? "another editor holds the slot at the load" : "the slot is free");
    ScratchDir dir;
    const std::string tree = typical_tree().bytes();
    make_slot("save0", tree);
    mkdir("outside", 0755);
    write_file("outside/victim", "precious");
    for (const Entry& e : entries) {
      const std::string path = std::string("save0/") + e.name;
      switch (e.kind) {
        case Entry::kOurs: case Entry::kPlayers: write_file(path, "bytes"); break;
        case Entry::kLink: ASSERT_EQ(symlink("../outside/victim", path.c_str()), 0); break;
        case Entry::kFolder: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
        case Entry::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
        case Entry::kOtherUsers:
          write_file(path, "bytes");
          if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
          }
          break;
      }
    }
    static bool held;
    held = held_at_load;
    hl::Script s;
    s.check([] {
      if (held) hold_folder_lock("save0");
    });
    // The player's file under the rescue name is no tree: refused at the load.
    load_slot(s, 0).check([] { CHILD_CHECK(screen_shows("SAVETREE.DAT.relkit-rescue is not offered:")); });
    s.key(hl::kEnter).check([&entries] {
      for (const Entry& e : entries) {
        struct stat st;
        const bool there = lstat((std::string("save0/") + e.name).c_str(), &st) == 0;
        CHILD_CHECK(there == (held || !e.removed));
      }
      if (held) release_folder_lock();
    });
    save_and_confirm(s);
    end_editor(s);
    expect_ended_normally(run_editor(no_setup, s));
    for (const Entry& e : entries) {
      SCOPED_TRACE(e.name);
      struct stat st;
      const bool there = lstat((std::string("save0/") + e.name).c_str(), &st) == 0;
      if (e.kind == Entry::kOtherUsers && geteuid() != 0) continue;  // it is this user's here
      EXPECT_EQ(there, !e.removed);
    }
    EXPECT_EQ(read_file("outside/victim"), "precious");
  }
}

// Where folders cannot be locked, nothing tells a stray from the file of a
// running save: the save goes on unlocked and leaves them all.
TEST(Strays, StayWhereNoFolderLockCanBeTaken) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes());
  write_file("save0/SAVETREE.DAT.relkit-new-0123456789abcdef", "perhaps another editor's");
  hl::Script s;
  load_slot(s, 0);
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor([] { pc::testing::refuse_feature(Feature::kFolderLock); }, s));
  EXPECT_EQ(folder_listing("save0"),
            (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-new-0123456789abcdef",
                                      "SAVETREE.DAT.relkit-orig"}));
}

// A linked tree's strays are beside its file, in the target's folder: they
// go too, and nothing else there.
TEST(Strays, OfALinkedTreeGoFromTheFolderOfItsFile) {
  ScratchDir dir;
  mkdir("save0", 0755);
  mkdir("games", 0755);
  write_file("games/game.dat", typical_tree().bytes());
  write_file("games/game.dat.relkit-new-0123456789abcdef", "left by a save that was killed");
  write_file("games/notes.txt", "the player's");
  write_file("games/SAVETREE.DAT.relkit-new-0123456789abcdef", "named after another tree");
  ASSERT_EQ(symlink("../games/game.dat", kTree0), 0);
  hl::Script s;
  load_slot(s, 0).check([] {
    CHILD_CHECK(folder_listing("games") ==
                (std::vector<std::string>{"SAVETREE.DAT.relkit-new-0123456789abcdef", "game.dat", "notes.txt"}));
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// What the earlier version of this program left: a second name of the tree
// or of its backup under ".relkit-link-<hex>" goes (the bytes stay under the
// other name), and so does a rescue temporary under a process id no process
// has; anything else under those names stays.
struct OldStray {
  const char* name;
  enum Plant {
    kTreesSecondName, kBackupsSecondName, kSeparateFile, kLinkToTheTree, kFolder, kFifo,
    kOtherUsersBackupsName, kPartialRescue, kWholeRescue, kRunningWritersRescue, kRescueLink,
    kRescueOfAnotherForm
  } plant;
  bool removed;
};
PRINTS_AS_ITS_NAME(OldStray)

// Above the largest process id Linux gives, so never a running process.
constexpr const char* kGoneWriter = "99999999";

std::string old_stray_entry(const OldStray& c) {
  switch (c.plant) {
    case OldStray::kPartialRescue: return std::string("SAVETREE.DAT.relkit-rescue-tmp-") + kGoneWriter;
    case OldStray::kWholeRescue: return "SAVETREE.DAT.relkit-rescue-tmp-99999998";
    case OldStray::kRunningWritersRescue:
      return "SAVETREE.DAT.relkit-rescue-tmp-" + std::to_string(getpid());  // the test, running
    case OldStray::kRescueLink: return std::string("SAVETREE.DAT.relkit-rescue-tmp-") + "99999997";
    case OldStray::kRescueOfAnotherForm: return "SAVETREE.DAT.relkit-rescue-tmp-0999";
    default: return "save0/.relkit-link-0123456789abcdef";
  }
}

class OldStrays : public ::testing::TestWithParam<OldStray> {};

TEST_P(OldStrays, GoOnlyWhereNoBytesAreLost) {
  const OldStray& c = GetParam();
  const std::string tree = typical_tree().bytes();
  const std::string backup = with_item_name(tree, "Backed up");
  for (bool held_at_load : {false, true}) {
    SCOPED_TRACE(held_at_load ? "another editor holds the slot at the load" : "the slot is free");
    ScratchDir dir;
    make_slot("save0", tree);
    write_file("save0/SAVETREE.BAK", backup);
    mkdir("outside", 0755);
    write_file("outside/victim", "precious");
    std::string entry = old_stray_entry(c);
    if (entry.compare(0, 6, "save0/") != 0) entry = "save0/" + entry;
    switch (c.plant) {
      case OldStray::kTreesSecondName: ASSERT_EQ(link(kTree0, entry.c_str()), 0); break;
      case OldStray::kBackupsSecondName: ASSERT_EQ(link("save0/SAVETREE.BAK", entry.c_str()), 0); break;
      case OldStray::kSeparateFile: case OldStray::kRescueOfAnotherForm: write_file(entry, tree); break;
      case OldStray::kLinkToTheTree: ASSERT_EQ(symlink("SAVETREE.DAT", entry.c_str()), 0); break;
      case OldStray::kFolder: ASSERT_EQ(mkdir(entry.c_str(), 0755), 0); break;
      case OldStray::kFifo: ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0); break;
      case OldStray::kOtherUsersBackupsName:
        if (geteuid() != 0) GTEST_SKIP() << "skipped: only root can give a file to another user";
        ASSERT_EQ(chown("save0/SAVETREE.BAK", 65534, 65534), 0);
        ASSERT_EQ(link("save0/SAVETREE.BAK", entry.c_str()), 0);
        break;
      case OldStray::kPartialRescue: write_file(entry, tree.substr(0, tree.size() / 2)); break;
      case OldStray::kWholeRescue: case OldStray::kRunningWritersRescue: write_file(entry, tree); break;
      case OldStray::kRescueLink: ASSERT_EQ(symlink("../outside/victim", entry.c_str()), 0); break;
    }
    struct stat before;
    ASSERT_EQ(lstat(entry.c_str(), &before), 0);
    static bool held;
    held = held_at_load;
    hl::Script s;
    s.check([] {
      if (held) hold_folder_lock("save0");
    });
    load_slot(s, 0).check([entry, tree, backup, removed = c.removed] {
      struct stat st;
      CHILD_CHECK((lstat(entry.c_str(), &st) == 0) == (held || !removed));
      CHILD_CHECK(read_file(kTree0) == tree);
      CHILD_CHECK(read_file("save0/SAVETREE.BAK") == backup);
      if (held) release_folder_lock();
    });
    retype(s, form::kName, "Edited");
    save_and_confirm(s);
    end_editor(s);
    expect_ended_normally(run_editor(no_setup, s));
    struct stat after;
    const bool there = lstat(entry.c_str(), &after) == 0;
    EXPECT_EQ(there, !c.removed);
    if (there) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
    EXPECT_TRUE(read_file(kTree0) == with_item_name(tree, "Edited"));
    EXPECT_TRUE(read_file("save0/SAVETREE.BAK") == tree);
    EXPECT_EQ(read_file("outside/victim"), "precious");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OldStrays,
    ::testing::Values(OldStray{"ASecondNameOfTheTree", OldStray::kTreesSecondName, true},
                      OldStray{"ASecondNameOfTheBackup", OldStray::kBackupsSecondName, true},
                      OldStray{"ASeparateFileUnderTheLinkName", OldStray::kSeparateFile, false},
                      OldStray{"ALinkToTheTree", OldStray::kLinkToTheTree, false},
                      OldStray{"AFolder", OldStray::kFolder, false},
                      OldStray{"AFifo", OldStray::kFifo, false},
                      OldStray{"AnotherUsersSecondNameOfTheBackup", OldStray::kOtherUsersBackupsName, false},
                      OldStray{"APartialRescueTemporary", OldStray::kPartialRescue, true},
                      OldStray{"AWholeRescueTemporary", OldStray::kWholeRescue, true},
                      OldStray{"ARescueTemporaryOfARunningProcess", OldStray::kRunningWritersRescue, false},
                      OldStray{"ALinkUnderTheRescueTemporaryName", OldStray::kRescueLink, false},
                      OldStray{"ANumberWithALeadingZero", OldStray::kRescueOfAnotherForm, false}),
    CaseName());

// ---- Killed at each step ---------------------------------------------------------

struct Kill {
  const char* name;
  bool rescue;          // killed in the rescue a hangup starts, else in a save
  const char* step;     // the step it is killed at, or null: while copying the records
  const Missing* missing;
};
PRINTS_AS_ITS_NAME(Kill)

void die() { raise(SIGKILL); }

std::vector<Kill> kills() {
  std::vector<Kill> out;
  static std::vector<std::string> names;  // the cases' names live as long as the run
  names.reserve(64);
  for (const Missing* m : {&kMissing[0], &kMissing[9], &kMissing[11]}) {
    for (const char* step : {"check", "write", static_cast<const char*>(nullptr), "backup", "first",
                             "replace", "rename", "sync"}) {
      names.push_back(std::string("Save") + m->name + "At" + (step ? step : "copy"));
      out.push_back(Kill{names.back().c_str(), false, step, m});
    }
    for (const char* step : {"beside", static_cast<const char*>(nullptr), "name", "sync"}) {
      names.push_back(std::string("Rescue") + m->name + "At" + (step ? step : "copy"));
      out.push_back(Kill{names.back().c_str(), true, step, m});
    }
  }
  return out;
}

const Kill* g_kill = nullptr;

class KilledAt : public ::testing::TestWithParam<Kill> {
 protected:
  void SetUp() override {
    g_kill = &GetParam();
    g_missing = GetParam().missing;
  }
};

// SIGKILL at a step, then a load and a save of the slot: the tree is the
// old one or the new one, the backup a whole tree, and no file of ours is
// left (a rescue that was named is the player's).
TEST_P(KilledAt, ThenALoadAndASaveLeaveNoEntryOfOursAndTheTreesWhole) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  const std::string edited = with_item_name(original, "Edited");
  make_slot("save0", original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] {
    if (g_kill->step)
      pc::testing::run_at_step(g_kill->step, die);
    else
      pc::testing::run_after_reading("savetree.dat", 100, die);  // the second of the tree's runs
  });
  if (g_kill->rescue)
    s.signal(SIGHUP);
  else
    press(s, form::kSave);
  leave_without_saving(s);
  ChildResult killed = run_editor(refuse_missing, s);
  EXPECT_FALSE(killed.exited) << killed.err;
  EXPECT_EQ(killed.signal, SIGKILL);

  struct stat st;
  const bool rescued = lstat("save0/SAVETREE.DAT.relkit-rescue", &st) == 0;
  hl::Script again;
  load_slot(again, 0);
  if (rescued) again.type("n");  // the kept edits offered: the slot's own tree
  save_and_confirm(again);
  end_editor(again);
  expect_ended_normally(run_editor(refuse_missing, again));
  const std::string tree = read_file(kTree0);
  EXPECT_TRUE(tree == original || (!g_kill->rescue && tree == edited)) << "a mix";
  EXPECT_TRUE(read_file("save0/SAVETREE.BAK") == tree) << "the backup of the last save";
  const std::string first = read_file("save0/SAVETREE.DAT.relkit-orig");
  EXPECT_TRUE(first == original || first == edited) << "the first tree kept whole";
  std::vector<std::string> expected = {"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"};
  if (rescued) {
    EXPECT_TRUE(g_kill->rescue);
    EXPECT_TRUE(read_file("save0/SAVETREE.DAT.relkit-rescue") == edited) << "a whole rescue";
    expected.push_back("SAVETREE.DAT.relkit-rescue");
  }
  EXPECT_EQ(folder_listing("save0"), expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledAt, ::testing::ValuesIn(kills()), CaseName());

// ---- A replace refused where the design leaves the temporary ---------------------

// An immutable tree cannot be renamed over: SAVETREE.TMP holds the whole new
// tree; once the tree may be replaced again, the next save succeeds.
TEST(RefusedReplace, OfAnImmutableTreeLeavesTheTemporaryWhole) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  if (!runs("chattr +i save0/SAVETREE.DAT")) GTEST_SKIP() << "skipped: chattr +i is refused here";
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows(kCouldNotSave)); });
  s.key(hl::kEnter).check([original] {
    CHILD_CHECK(read_file(kTree0) == original);
    CHILD_CHECK(read_file("save0/SAVETREE.TMP") == with_item_name(original, "Edited"));
    CHILD_CHECK(runs("chattr -i save0/SAVETREE.DAT"));
  });
  save_and_confirm(s);
  end_editor(s);
  const ChildResult r = run_editor(no_setup, s);
  runs("chattr -i save0/SAVETREE.DAT");
  expect_ended_normally(r);
  EXPECT_TRUE(read_file(kTree0) == with_item_name(original, "Edited"));
  EXPECT_EQ(folder_listing("save0"), (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"}));
}

// A linked tree on another file system, its backup refused and answered N:
// the new tree, made beside the target, is copied across as SAVETREE.TMP.
TEST(RefusedReplace, OfALinkedTreeOnAnotherFileSystemLeavesTheTemporaryInTheSlot) {
  ScratchDir dir;
  char other[] = "/dev/shm/relkit-test-XXXXXX";
  if (!mkdtemp(other)) GTEST_SKIP() << "skipped: no /dev/shm";
  struct stat here_st, there_st;
  stat(".", &here_st);
  stat(other, &there_st);
  const std::string target = std::string(other) + "/game.dat";
  const std::string original = typical_tree().bytes();
  write_file(target, original);
  mkdir("save0", 0755);
  ASSERT_EQ(symlink(target.c_str(), kTree0), 0);
  static std::string g_target;
  g_target = target;
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] {
    pc::testing::fail_file_op(FileOp::kCopy, "savetree.bak");
    pc::testing::fail_file_op(FileOp::kLink, "savetree.bak");
  });
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Failed to create backup....Continue [Y/N]?")); });
  s.type("n").check([original] {
    CHILD_CHECK(read_file(g_target) == original);
    CHILD_CHECK(read_file("save0/SAVETREE.TMP") == with_item_name(original, "Edited"));
    pc::testing::clear_file_faults();
  });
  save_and_confirm(s);
  end_editor(s);
  const ChildResult r = run_editor(no_setup, s);
  const std::vector<std::string> left = folder_listing(other);
  const std::string saved = read_file(target);
  unlink(target.c_str());
  rmdir(other);
  expect_ended_normally(r);
  EXPECT_NE(here_st.st_dev, there_st.st_dev) << "two file systems";
  EXPECT_TRUE(saved == with_item_name(original, "Edited"));
  EXPECT_EQ(left, std::vector<std::string>{"game.dat"});
  EXPECT_EQ(folder_listing("save0"), (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"}));
}

// ---- A real FAT file system --------------------------------------------------------

// A FAT image mounted through FUSE in the scratch folder, unmounted at the end.
class FatImage {
 public:
  FatImage() : home_(here()) {
    if (!runs("command -v mkfs.vfat") || !runs("command -v fusefat")) {
      why_ = "no mkfs.vfat or fusefat (Debian: dosfstools, fusefat)";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "/dev/fuse cannot be opened";
      return;
    }
    mkdir("fat", 0755);
    if (!runs("truncate -s 8M fat.img && mkfs.vfat fat.img")) {
      why_ = "mkfs.vfat failed";
      return;
    }
    if (!runs("fusefat -o rw+ fat.img fat")) {
      why_ = "fusefat could not mount the image";
      return;
    }
    mounted_ = true;
    struct stat root, inside;
    if (stat(".", &root) != 0 || stat("fat", &inside) != 0 || root.st_dev == inside.st_dev) {
      why_ = "the mount did not take";
      return;
    }
    ok_ = true;
  }
  ~FatImage() {
    if (chdir(home_.c_str()) != 0) return;
    if (mounted_) runs("fusermount -u fat || umount fat");
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  // Mounted again, read-only: as a stick whose lock switch was set.
  bool remount_read_only() {
    if (chdir(home_.c_str()) != 0 || !runs("fusermount -u fat || umount fat")) return false;
    mounted_ = runs("fusefat -o ro fat.img fat");
    return mounted_;
  }

 private:
  std::string home_;  // left for the unmount, whatever the test did
  bool ok_ = false;
  bool mounted_ = false;
  std::string why_;
};

TEST(RealFat, SavesTwiceAndKeepsTheEditsOnASignal) {
  ScratchDir dir;
  FatImage fat;
  if (!fat.ok()) GTEST_SKIP() << "skipped: " << fat.why();
  ASSERT_EQ(chdir("fat"), 0);
  const std::string original = typical_tree().bytes();
  make_slot("SAVE0", original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "First");
  save_and_confirm(s);
  retype(s, form::kName, "Second");
  save_and_confirm(s);
  retype(s, form::kName, "Third");
  s.signal(SIGHUP);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGHUP);
  EXPECT_TRUE(read_file("SAVE0/SAVETREE.DAT") == with_item_name(original, "Second")) << "SAVE0/SAVETREE.DAT";
  EXPECT_TRUE(read_file("SAVE0/SAVETREE.BAK") == with_item_name(original, "First")) << "SAVE0/SAVETREE.BAK";
  const std::string second = with_item_name(original, "Second");
  EXPECT_TRUE(read_file("SAVE0/SAVETREE.DAT.relkit-rescue") == with_item_name(second, "Third"));
  EXPECT_TRUE(read_file("SAVE0/SAVETREE.DAT.relkit-orig") == original) << "the first tree, a copy on FAT";
  // FAT keeps no letter case of its own: the names are compared without it.
  EXPECT_NE(lower(r.err).find(lower("kept in " + absolute("SAVE0/SAVETREE.DAT.relkit-rescue"))), std::string::npos)
      << r.err;
  std::vector<std::string> names;
  for (const std::string& name : folder_listing("SAVE0")) names.push_back(lower(name));
  EXPECT_EQ(names, (std::vector<std::string>{"savetree.bak", "savetree.dat", "savetree.dat.relkit-orig",
                                             "savetree.dat.relkit-rescue"}));
}

// On an image mounted read-only the rescue says so, the failing call's own
// reason, and nothing is made.
TEST(RealFat, ARescueOnAReadOnlyFileSystemSaysWhy) {
  ScratchDir dir;
  FatImage fat;
  if (!fat.ok()) GTEST_SKIP() << "skipped: " << fat.why();
  make_slot("fat/SAVE0", typical_tree().bytes());
  ASSERT_TRUE(fat.remount_read_only());
  ASSERT_EQ(chdir("fat"), 0);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.signal(SIGHUP);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGHUP);
  EXPECT_NE(r.err.find("relkit: the unsaved edits could not be kept: Read-only file system\n"), std::string::npos)
      << r.err;
  std::vector<std::string> names;
  for (const std::string& name : folder_listing("SAVE0")) names.push_back(lower(name));
  EXPECT_EQ(names, std::vector<std::string>{"savetree.dat"});
}

}  // namespace
