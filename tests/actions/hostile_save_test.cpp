// Saving against what a second program, another user or a planted file can
// do to the slot: each case on the real file system in a scratch folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using pc::testing::FileOp;

const char* const kCouldNotSave = "Could not save file 'save0\\savetree.dat'";
const char* const kSaved = "Successfully saved file 'save0\\savetree.dat'";

bool holds_edit(const SaveTree& t, const std::string& tree) {
  return tree.size() > t.body_offset(1) + kItemNameAt + 7 &&
         tree.substr(t.body_offset(1) + kItemNameAt, 7) == std::string("Edited\0", 7);
}

hl::Script& edit(hl::Script& s) {
  load_slot(s, 0);
  return retype(s, form::kName, "Edited");
}

hl::Script& save_shows(hl::Script& s, const char* line) {
  std::string text = line;
  return press(s, form::kSave).check([text] { CHILD_CHECK(screen_shows(text.c_str())); });
}

void hold_slot() { hold_folder_lock("save0"); }
void release_slot() { release_folder_lock(); }

// The second name a player gave the tree, or any file standing beside it.
std::string g_original;

struct Planted {
  const char* name;
  std::function<bool()> plant;  // before the editor starts; false: cannot here
  std::function<void(const SaveTree&)> check;  // after the save
};
PRINTS_AS_ITS_NAME(Planted)

class AroundTheTree : public ::testing::TestWithParam<Planted> {};

// Whatever stands beside the tree, the save succeeds, the tree holds the
// edit, the backup the old tree, and nothing the program does not own is
// touched.
TEST_P(AroundTheTree, TheSaveSucceedsAndLeavesWhatIsNotOurs) {
  ScratchDir dir;
  const Planted& p = GetParam();
  const SaveTree t = typical_tree();
  g_original = t.bytes();
  make_slot("save0", g_original);
  if (!p.plant()) GTEST_SKIP() << "cannot be set up here";
  hl::Script s;
  save_shows(edit(s), kSaved).key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(holds_edit(t, read_file(kTree0)));
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), g_original);
  p.check(t);
}

INSTANTIATE_TEST_SUITE_P(
    Beside, AroundTheTree,
    ::testing::Values(
        // The backup must not be a second name of the player's file.
        Planted{"TreeWithASecondHardLink", [] { return link(kTree0, "mine.dat") == 0; },
                [](const SaveTree&) {
                  EXPECT_EQ(read_file("mine.dat"), g_original);
                  EXPECT_NE(lstat_of("mine.dat").st_ino, lstat_of("save0/SAVETREE.BAK").st_ino);
                  EXPECT_EQ(lstat_of("save0/SAVETREE.BAK").st_nlink, 1u);
                }},
        // Removing it would change the tree's change time before the first save.
        Planted{"TemporaryNameIsASecondNameOfTheTree",
                [] { return link(kTree0, "save0/SAVETREE.TMP") == 0; },
                [](const SaveTree&) { EXPECT_EQ(read_file("save0/SAVETREE.TMP"), g_original); }},
        Planted{"AnotherUsersTemporaryInASharedFolder",
                [] {
                  write_file("save0/SAVETREE.TMP", "theirs");
                  return chmod("save0", 01777) == 0 && chown("save0/SAVETREE.TMP", 65534, 65534) == 0;
                },
                [](const SaveTree&) {
                  EXPECT_EQ(read_file("save0/SAVETREE.TMP"), "theirs");
                  EXPECT_EQ(lstat_of("save0/SAVETREE.TMP").st_uid, 65534u);
                }},
        Planted{"FifoAtTheTemporaryName", [] { return mkfifo("save0/SAVETREE.TMP", 0644) == 0; },
                [](const SaveTree&) { EXPECT_TRUE(S_ISFIFO(lstat_of("save0/SAVETREE.TMP").st_mode)); }},
        Planted{"DeviceAtTheTemporaryName",
                [] { return mknod("save0/SAVETREE.TMP", S_IFCHR | 0666, makedev(1, 3)) == 0; },
                [](const SaveTree&) { EXPECT_TRUE(S_ISCHR(lstat_of("save0/SAVETREE.TMP").st_mode)); }},
        // A file of ours would not be named like this; one that is stays.
        Planted{"FileUnderARandomLookingName",
                [] {
                  write_file("save0/.relkit-link-0000000000000000", "a file");
                  return true;
                },
                [](const SaveTree&) {
                  EXPECT_EQ(read_file("save0/.relkit-link-0000000000000000"), "a file");
                }},
        // The ACL is an attribute too: the same copy carries it.
        Planted{"ExtendedAttributes",
                [] { return setxattr(kTree0, "user.relkit", "kept", 4, 0) == 0; },
                [](const SaveTree&) {
                  char value[16] = "";
                  EXPECT_EQ(getxattr(kTree0, "user.relkit", value, sizeof value), 4);
                  EXPECT_EQ(std::string(value, 4), "kept");
                }}),
    CaseName());

// A linked tree whose whole path is longer than PATH_MAX: each link is
// followed relative to its own folder.
TEST(LinkedTree, UnderAPathLongerThanPathMaxIsSavedWhereItPoints) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  const std::string part(200, 'd');
  // Each link text is short; only their sum is long.
  std::string half;
  for (int i = 0; i < 12; ++i) half += (i ? "/" : "") + part;
  ASSERT_EQ(symlink(half.c_str(), "first"), 0);
  for (int i = 0; i < 24; ++i) {  // 24 x 201 bytes: beyond PATH_MAX
    ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
    if (i == 11) {
      ASSERT_EQ(symlink(half.c_str(), "second"), 0);
    }
  }
  write_file("game.dat", original);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  mkdir("save0", 0755);
  ASSERT_EQ(symlink("../first/second/game.dat", kTree0), 0);
  char real[8];
  ASSERT_EQ(realpath(kTree0, real), nullptr) << "the path must be too long";
  hl::Script s;
  save_shows(edit(s), kSaved).key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(S_ISLNK(lstat_of(kTree0).st_mode));
  ASSERT_EQ(chdir(half.c_str()), 0);
  ASSERT_EQ(chdir(half.c_str()), 0);
  EXPECT_TRUE(holds_edit(t, read_file("game.dat")));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), original);
}

// The kernel would not follow it either: the player is told why.
TEST(LinkedTree, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), nullptr, "real.dat");
  ASSERT_EQ(chmod("save0", 01777), 0);
  ASSERT_EQ(symlink("real.dat", kTree0), 0);
  ASSERT_EQ(lchown(kTree0, 65534, 65534), 0);
  hl::Script s;
  load_slot(s, 0).check([] {
    CHILD_CHECK(screen_shows("Could not load file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("It is a link another user made in a shared folder"));
  });
  s.key(hl::kEnter).check([] { CHILD_CHECK_EQ(file_loaded, 0); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// Opening a device can have side effects: the chooser opens only regular files.
TEST(Chooser, ATreeLinkedToAFifoOrDeviceIsNeverOpened) {
  ScratchDir dir;
  mkdir("save0", 0755);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("../fifo", kTree0), 0);
  static int watch_fd;  // lives in the child
  hl::Script s;
  s.check([] {
    watch_fd = inotify_init1(IN_NONBLOCK);
    CHILD_CHECK(inotify_add_watch(watch_fd, "fifo", IN_OPEN) >= 0);
  });
  press(s, form::kLoad).check([] {
    CHILD_CHECK_EQ(text_at(form::slot_caption(0), 8), "");
    char events[256];
    CHILD_CHECK(read(watch_fd, events, sizeof events) < 0);  // nothing opened it
  });
  press(s, form::kLoadCancel);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// ---- A step that fails, the cause removed, and Save again ----------------------

enum class Backup { kOriginal, kEdited };

struct Obstacle {
  const char* name;
  std::function<void()> put;     // in the editor, after the load
  std::vector<const char*> lines;
  char answer;                   // to the backup prompt, or 0
  std::function<void()> remove;  // in the editor
  Backup backup;                 // what the backup holds after the second save
};
PRINTS_AS_ITS_NAME(Obstacle)

class RemovedObstacle : public ::testing::TestWithParam<Obstacle> {};

// No reload between: the second Save must work at once.
TEST_P(RemovedObstacle, LetsTheNextSaveSucceedAtOnce) {
  ScratchDir dir;
  const Obstacle& o = GetParam();
  const SaveTree t = typical_tree();
  const std::string original = t.bytes();
  make_slot("save0", original);
  hl::Script s;
  edit(s).check([&o] { o.put(); });
  press(s, form::kSave).check([&o] {
    for (const char* line : o.lines) CHILD_CHECK(screen_shows(line));
  });
  if (o.answer) s.type(std::string(1, o.answer));
  if (o.answer == 'y') s.check([] { CHILD_CHECK(screen_shows(kSaved)); });
  if (o.answer != 'n') s.key(hl::kEnter);
  s.check([&o] {
    CHILD_CHECK(!screen_shows("File Error"));
    o.remove();
  });
  save_shows(s, kSaved).key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  const std::string tree = read_file(kTree0);
  EXPECT_TRUE(holds_edit(t, tree));
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), o.backup == Backup::kOriginal ? original : tree);
  // The slot's first tree, kept by the save that first replaced it.
  EXPECT_EQ(read_file("save0/SAVETREE.DAT.relkit-orig"), original);
  EXPECT_EQ(folder_listing("save0"),
            (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"}));
}

void clear_faults() { pc::testing::clear_file_faults(); }
void fail(FileOp op, const char* suffix, long after = 0) { pc::testing::fail_file_op(op, suffix, after); }

std::string g_loaded;  // the tree as loaded, in the editor

INSTANTIATE_TEST_SUITE_P(
    Steps, RemovedObstacle,
    ::testing::Values(
        Obstacle{"WriteProtected", [] { chmod(kTree0, 0444); },
                 {kCouldNotSave, "     The file is write-protected"}, 0, [] { chmod(kTree0, 0644); },
                 Backup::kOriginal},
        Obstacle{"ChangedOnDiskAndPutBack",
                 [] {
                   g_loaded = read_file(kTree0);
                   std::string other = g_loaded;
                   other[40] = char(other[40] ^ 0x55);
                   wait_for_clock_past(kTree0);
                   write_file(kTree0, other);
                 },
                 {kCouldNotSave, "     The file changed on disk since it was loaded"}, 0,
                 [] { write_file(kTree0, g_loaded); }, Backup::kOriginal},
        Obstacle{"TemporaryRefused", [] { fail(FileOp::kOpen, "savetree.dat.relkit-new"); },
                 {kCouldNotSave, "     File not open or was not found"}, 0, clear_faults, Backup::kOriginal},
        Obstacle{"DiskFull", [] { fail(FileOp::kWrite, "savetree.dat.relkit-new", 300); },
                 {kCouldNotSave, "     Failed writing data to file"}, 0, clear_faults, Backup::kOriginal},
        Obstacle{"BackupRefusedAnsweredNo", [] { mkdir("save0/SAVETREE.BAK", 0755); },
                 {"Failed to create backup....Continue [Y/N]?"}, 'n', [] { rmdir("save0/SAVETREE.BAK"); },
                 Backup::kOriginal},
        Obstacle{"BackupRefusedAnsweredYes", [] { mkdir("save0/SAVETREE.BAK", 0755); },
                 {"Failed to create backup....Continue [Y/N]?"}, 'y', [] { rmdir("save0/SAVETREE.BAK"); },
                 Backup::kEdited},
        // Never renamed over: only a file or a link is taken for an old backup.
        Obstacle{"FifoAtTheBackupName", [] { CHILD_CHECK(mkfifo("save0/SAVETREE.BAK", 0644) == 0); },
                 {"Failed to create backup....Continue [Y/N]?"}, 'n',
                 [] {
                   CHILD_CHECK(S_ISFIFO(lstat_of("save0/SAVETREE.BAK").st_mode));
                   unlink("save0/SAVETREE.BAK");
                 },
                 Backup::kOriginal},
        Obstacle{"BackupLinkedButItsRenameRefused", [] { fail(FileOp::kRename, "savetree.bak"); },
                 {"Failed to create backup....Continue [Y/N]?"}, 'n', clear_faults, Backup::kOriginal},
        Obstacle{"ReplaceRefused", [] { fail(FileOp::kRename, "savetree.dat.relkit-new"); }, {kCouldNotSave}, 0,
                 clear_faults, Backup::kOriginal},
        Obstacle{"FolderSyncRefused", [] { fail(FileOp::kFolderSync, "save0"); },
                 {kCouldNotSave, "     Failed writing data to file"}, 0, clear_faults, Backup::kEdited},
        Obstacle{"SlotBusyWithAnotherSave", hold_slot,
                 {kCouldNotSave, "     Another program is saving this slot; try again"}, 0, release_slot,
                 Backup::kOriginal}),
    CaseName());

// ---- Another user ----------------------------------------------------------

struct AsUser {
  const char* name;
  mode_t mode;  // of the root-owned tree, in a folder the user may write
  const char* why;
};
PRINTS_AS_ITS_NAME(AsUser)

class UnprivilegedSave : public ::testing::TestWithParam<AsUser> {};

// Permission as the user has it, and never a silent change of owner.
TEST_P(UnprivilegedSave, OfARootTreeIsRefusedAndTheTreeStaysRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a tree of another owner";
  ScratchDir dir;
  const AsUser& u = GetParam();
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  ASSERT_EQ(chmod(".", 0777), 0);
  ASSERT_EQ(chmod("save0", 0777), 0);
  ASSERT_EQ(chmod(kTree0, u.mode), 0);
  hl::Script s;
  edit(s);
  const std::string why = u.why;
  save_shows(s, kCouldNotSave).check([why] { CHILD_CHECK(screen_shows(why.c_str())); });
  s.key(hl::kEnter);
  leave_without_saving(s);
  expect_ended_normally(run_editor(
      [] {
        CHILD_CHECK(setresgid(65534, 65534, 65534) == 0);
        CHILD_CHECK(setresuid(65534, 65534, 65534) == 0);
      },
      s));
  EXPECT_EQ(read_file(kTree0), original);
  EXPECT_EQ(lstat_of(kTree0).st_uid, 0u);
  EXPECT_EQ(lstat_of(kTree0).st_mode & 07777, u.mode);
  EXPECT_EQ(folder_listing("save0"), std::vector<std::string>{"SAVETREE.DAT"});
}

INSTANTIATE_TEST_SUITE_P(
    Users, UnprivilegedSave,
    ::testing::Values(AsUser{"OthersMayRead", 0644, "     The file is write-protected"},
                      AsUser{"OthersMayWrite", 0666, "     The file belongs to another user, who would lose it"}),
    CaseName());

// ---- Between two steps of a save ----------------------------------------------

const char* const kSteps[] = {"check", "write", "backup", "replace", "sync"};

bool item_named(const SaveTree& t, size_t record, const std::string& tree, const std::string& name) {
  const size_t at = t.body_offset(record) + kItemNameAt;
  return tree.size() > at + name.size() && tree.compare(at, name.size() + 1, name.c_str(), name.size() + 1) == 0;
}

// A second editor on the same slot saves its own edit (of another item, so
// the first editor's form does not write over it) while the first is
// paused; it must lose without touching the tree.
void second_editor_saves() {
  pid_t second = fork();
  if (second == 0) {
    pc::testing::clear_file_faults();
    if (!dagfile.load(filename, DF_LOAD_ITEMS | DF_LOAD_CHARACTERS)) _exit(2);
    memcpy(static_cast<ITEM_RECORD*>(dagfile.records[3])->name, "Other", 6);
    hl::key(hl::kEnter);
    menu_save();
    const std::string tree = read_file(kTree0);
    _exit(tree.find("Other") == std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(second, &status, 0);
  CHILD_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TwoEditors, InEveryInterleavingOneSaveWinsWholeAndTheOtherLeavesTheTree) {
  const SaveTree t = typical_tree();
  for (const char* step : kSteps) {
    SCOPED_TRACE(step);
    ScratchDir dir;
    make_slot("save0", t.bytes());
    static const char* armed;  // lives in the child
    armed = step;
    hl::Script s;
    edit(s).check([] { pc::testing::run_at_step(armed, second_editor_saves); });
    save_shows(s, kSaved).key(hl::kEnter).check([] { pc::testing::clear_file_faults(); });
    end_editor(s);
    expect_ended_normally(run_editor(no_setup, s));
    const std::string tree = read_file(kTree0);
    EXPECT_TRUE(holds_edit(t, tree));
    EXPECT_TRUE(item_named(t, 3, tree, "Old Cuirass")) << "the second editor's edit is not in the tree";
    EXPECT_EQ(read_file("save0/SAVETREE.BAK"), t.bytes());
  }
}

// The slot's link is turned to a file outside between two steps: no byte is
// written outside the folder the load resolved, and a Save that is reported
// is in that folder's file.
void flip_link() {
  CHILD_CHECK(symlink("../outside/victim", "save0/flipped") == 0);
  CHILD_CHECK(rename("save0/flipped", kTree0) == 0);
}

TEST(LinkedTree, ALinkTurnedElsewhereBetweenStepsNeverLetsAByteOutside) {
  const SaveTree t = typical_tree();
  for (const char* step : kSteps) {
    SCOPED_TRACE(step);
    ScratchDir dir;
    mkdir("save0", 0755);
    mkdir("elsewhere", 0755);
    mkdir("outside", 0755);
    write_file("elsewhere/game.dat", t.bytes());
    write_file("outside/victim", "only root may write this");
    chmod("outside/victim", 0600);
    ASSERT_EQ(symlink("../elsewhere/game.dat", kTree0), 0);
    static const char* armed;
    armed = step;
    hl::Script s;
    edit(s).check([] { pc::testing::run_at_step(armed, flip_link); });
    press(s, form::kSave).check([t] {
      const std::string game = read_file("elsewhere/game.dat");
      if (screen_shows(kSaved)) CHILD_CHECK(holds_edit(t, game));
      else CHILD_CHECK(game == t.bytes());
      pc::testing::clear_file_faults();
    });
    // A refusal offers to keep the edits: no; Escape closes a plain box.
    s.key(hl::char_key('n')).key(hl::kEsc).check([] {
      unlink(kTree0);
      CHILD_CHECK(symlink("../elsewhere/game.dat", kTree0) == 0);
    });
    save_shows(s, kSaved).key(hl::kEnter);
    end_editor(s);
    expect_ended_normally(run_editor(no_setup, s));
    EXPECT_EQ(read_file("outside/victim"), "only root may write this");
    EXPECT_EQ(folder_listing("outside"), std::vector<std::string>{"victim"});
    EXPECT_EQ(folder_listing("elsewhere"), std::vector<std::string>{"game.dat"});
    EXPECT_TRUE(holds_edit(t, read_file("elsewhere/game.dat")));
  }
}

// The tree in memory written beside the loaded one, as a rescue on a signal
// does: a new file of its own, never one that stands there.
TEST(WriteBeside, MakesANewFileInTheSlotFolderAndNeverReplacesOne) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  write_file("save0/TAKEN.DAT", "a file of the player's");
  ChildResult r = run_in_child([] {
    CHILD_CHECK(dagfile.load("save0\\SAVETREE.DAT", DF_LOAD_ITEMS | DF_LOAD_CHARACTERS) == 1);
    CHILD_CHECK(dagfile.save_beside("RESCUE.DAT", DF_LOAD_ITEMS | DF_LOAD_CHARACTERS) == 1);
    CHILD_CHECK(dagfile.save_beside("TAKEN.DAT", DF_LOAD_ITEMS | DF_LOAD_CHARACTERS) == 0);
    CHILD_CHECK_EQ(df_err_code, DF_ERR_NOT_OPEN);
  });
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_EQ(read_file("save0/RESCUE.DAT"), original);
  EXPECT_EQ(read_file("save0/TAKEN.DAT"), "a file of the player's");
  EXPECT_EQ(read_file(kTree0), original);
}

}  // namespace
