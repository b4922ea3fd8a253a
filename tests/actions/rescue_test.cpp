// Edits kept when a signal ends the editor: the edited tree written beside
// the slot's tree under a rescue name, the slot's own files untouched, a
// name that is taken left alone, each failing step reported and retried.
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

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

// The rescue's first choice of name. The paths here are relative, so they resolve only once the
// test's ScratchDir has been set up, and in whichever folder is current by then.
constexpr const char* kRescue = "save0/SAVETREE.DAT.relkit-rescue";
constexpr const char* kBackup = "save0/SAVETREE.BAK";
// Plain text and not a tree, so a backup rewritten from either the loaded or the edited tree
// cannot be mistaken for it.
const std::string kOldBackup = "an older tree kept by the last save";

// The slot's tree and a backup from an earlier save.
std::string make_game() {
  const std::string tree = typical_tree().bytes();
  make_slot("save0", tree, "Slot zero");
  chmod("save0/SAVETREE.DAT", 0640);  // neither the default nor private
  write_file(kBackup, kOldBackup);
  return tree;
}

std::string kept_note(const std::string& rescue) {
  return "relkit: the unsaved edits are kept in " + absolute(rescue) +
         " (copy it over SAVETREE.DAT with the game closed)\n";
}

// ---- A signal with edits ---------------------------------------------------------

enum class Open { kForm, kEnchantmentChooser, kUnsavedPrompt, kFindBox };

// One signal, and the place in the editor where it arrives. The number also gives the expected
// exit status.
struct SignalCase {
  const char* name;
  int signal_number;
  Open open;  // what is on the screen when the signal comes
};
PRINTS_AS_ITS_NAME(SignalCase)

class EndedWithEdits : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndedWithEdits, KeepsThemBesideTheTreeAndTouchesNothingElse) {
  ScratchDir dir;
  const SignalCase& c = GetParam();
  const std::string original = make_game();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  switch (c.open) {
    case Open::kForm: break;
    case Open::kEnchantmentChooser: press(s, form::enchant_button(0)); break;
    case Open::kUnsavedPrompt: alt(s, 'x'); break;
    case Open::kFindBox: press(s, form::kFind); break;
  }
  s.signal(c.signal_number);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + c.signal_number);

  EXPECT_EQ(read_file("save0/SAVETREE.DAT"), original);
  EXPECT_EQ(read_file(kBackup), kOldBackup);
  EXPECT_EQ(folder_listing("save0"),
            (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT",
                                      "SAVETREE.DAT.relkit-rescue"}));
  EXPECT_EQ(item_name_in(kRescue, 1), "Edited");
  // Apart from the edit, the rescue is the tree as loaded.
  EXPECT_TRUE(read_file(kRescue) == with_item_name(original, "Edited"));
  struct stat st, tree;
  ASSERT_EQ(stat(kRescue, &st), 0);
  ASSERT_EQ(stat("save0/SAVETREE.DAT", &tree), 0);
  EXPECT_EQ(st.st_mode & 0777, tree.st_mode & 0777) << "the tree's mode, as a save keeps it";
  EXPECT_EQ(st.st_uid, tree.st_uid);
  EXPECT_EQ(st.st_gid, tree.st_gid);

  EXPECT_NE(r.err.find(kept_note(kRescue)), std::string::npos) << r.err;
  const std::string log = read_file("relkit.log");
  EXPECT_NE(log.find("Ended by signal " + std::to_string(c.signal_number)), std::string::npos) << log;
  EXPECT_NE(log.find("Kept the unsaved edits in " + absolute(kRescue)), std::string::npos) << log;
  EXPECT_NE(log.find("Closing log file..."), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndedWithEdits,
    ::testing::Values(SignalCase{"HangupOnTheForm", SIGHUP, Open::kForm},
                      SignalCase{"TerminateOnTheForm", SIGTERM, Open::kForm},
                      SignalCase{"InterruptOnTheForm", SIGINT, Open::kForm},
                      SignalCase{"HangupInTheEnchantmentChooser", SIGHUP, Open::kEnchantmentChooser},
                      SignalCase{"HangupAtTheUnsavedPrompt", SIGHUP, Open::kUnsavedPrompt},
                      SignalCase{"TerminateInTheFindBox", SIGTERM, Open::kFindBox}),
    CaseName());

// ---- Nothing to keep -----------------------------------------------------------

struct QuietCase {
  // The flags add steps in the order load, browse, edit and save. Browsing and editing need an
  // item on the form, so the cases set them only together with load.
  const char* name;
  bool load;
  bool browse;
  bool edit_and_save;
};
PRINTS_AS_ITS_NAME(QuietCase)

class EndedWithoutEdits : public ::testing::TestWithParam<QuietCase> {};

TEST_P(EndedWithoutEdits, WritesNoFile) {
  ScratchDir dir;
  const QuietCase& c = GetParam();
  make_game();
  hl::Script s;
  if (c.load) load_slot(s, 0);
  if (c.browse) s.key(hl::kPgUp).key(hl::kPgUp).key(hl::kPgDn);
  if (c.edit_and_save) {
    retype(s, form::kName, "Edited");
    press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Saved File")); });
    s.key(hl::kEnter);
  }
  s.signal(SIGHUP);
  const std::string before = read_file("save0/SAVETREE.DAT");
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGHUP);
  std::vector<std::string> expected = {"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"};
  if (c.edit_and_save) expected.push_back("SAVETREE.DAT.relkit-orig");
  EXPECT_EQ(folder_listing("save0"), expected);
  if (!c.edit_and_save) {
    EXPECT_EQ(read_file("save0/SAVETREE.DAT"), before);
  }
  EXPECT_EQ(r.err.find("relkit:"), std::string::npos) << r.err;
  const std::string log = read_file("relkit.log");
  EXPECT_NE(log.find("Ended by signal 1"), std::string::npos) << log;
  EXPECT_EQ(log.find("unsaved edits"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Sessions, EndedWithoutEdits,
                         ::testing::Values(QuietCase{"NothingLoaded", false, false, false},
                                           QuietCase{"LoadedAndBrowsed", true, true, false},
                                           QuietCase{"EditedAndSaved", true, false, true}),
                         CaseName());

// ---- A rescue name that is taken ----------------------------------------------------

enum class Taken { kFile, kDanglingLink, kFolder };

// Both the taken names and the expected one are bare file names; the test puts save0/ in front.
struct TakenCase {
  const char* name;
  std::vector<std::pair<const char*, Taken>> taken;  // names in save0 before the start
  const char* used;                                  // the rescue's name
};
PRINTS_AS_ITS_NAME(TakenCase)

class RescueNameTaken : public ::testing::TestWithParam<TakenCase> {};

TEST_P(RescueNameTaken, IsLeftAloneAndTheNextFreeNameIsUsed) {
  ScratchDir dir;
  const TakenCase& c = GetParam();
  make_game();
  for (const auto& [taken, kind] : c.taken) {
    const std::string path = std::string("save0/") + taken;
    switch (kind) {
      case Taken::kFile: write_file(path, std::string("the player's own ") + taken); break;
      case Taken::kDanglingLink: ASSERT_EQ(symlink("../outside/nothing", path.c_str()), 0); break;
      case Taken::kFolder: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
    }
  }
  hl::Script s;
  load_slot(s, 0);
  // The player's files under rescue names are no trees: each is refused.
  for (const auto& [taken, kind] : c.taken) {
    if (kind != Taken::kFile) continue;
    s.check([] { CHILD_CHECK(screen_shows(" is not offered:")); }).key(hl::kEnter);
  }
  s.check([] { CHILD_CHECK(!screen_shows("Kept Edits")); });
  retype(s, form::kName, "Edited");
  s.signal(SIGTERM);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGTERM);

  const std::string used = std::string("save0/") + c.used;
  EXPECT_EQ(item_name_in(used, 1), "Edited");
  EXPECT_NE(r.err.find(kept_note(used)), std::string::npos) << r.err;
  for (const auto& [taken, kind] : c.taken) {
    const std::string path = std::string("save0/") + taken;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << taken;
    switch (kind) {
      case Taken::kFile: EXPECT_EQ(read_file(path), std::string("the player's own ") + taken); break;
      case Taken::kDanglingLink: EXPECT_TRUE(S_ISLNK(st.st_mode)) << taken; break;
      case Taken::kFolder: EXPECT_TRUE(S_ISDIR(st.st_mode)) << taken; break;
    }
  }
  struct stat outside;
  EXPECT_NE(stat("outside/nothing", &outside), 0) << "nothing made through the link";
  std::vector<std::string> names = folder_listing("save0");
  EXPECT_EQ(names.size(), 4 + c.taken.size()) << "no temporary file is left";
}

// The first name carries no number and the next ones count from 2, so two earlier rescues lead to
// -3.
INSTANTIATE_TEST_SUITE_P(
    Names, RescueNameTaken,
    ::testing::Values(
        TakenCase{"ByAFile", {{"SAVETREE.DAT.relkit-rescue", Taken::kFile}},
                  "SAVETREE.DAT.relkit-rescue-2"},
        TakenCase{"ByADanglingLink", {{"SAVETREE.DAT.relkit-rescue", Taken::kDanglingLink}},
                  "SAVETREE.DAT.relkit-rescue-2"},
        TakenCase{"ByAFolder", {{"SAVETREE.DAT.relkit-rescue", Taken::kFolder}},
                  "SAVETREE.DAT.relkit-rescue-2"},
        TakenCase{"TwiceByEarlierRescues",
                  {{"SAVETREE.DAT.relkit-rescue", Taken::kFile},
                   {"SAVETREE.DAT.relkit-rescue-2", Taken::kFile}},
                  "SAVETREE.DAT.relkit-rescue-3"}),
    CaseName());

// ---- A step that fails, then the retry -----------------------------------------------

struct StepFault {
  // One file operation made to fail, and the text keep_unsaved_edits must give as the reason.
  const char* name;
  FileOp op;
  bool on_temporary;  // else on the rescue name
  const char* reason;
};
PRINTS_AS_ITS_NAME(StepFault)

class RescueStepFails : public ::testing::TestWithParam<StepFault> {};

std::string temporary_name() { return "savetree.dat.relkit-rescue-tmp"; }

TEST_P(RescueStepFails, LeavesNothingBehindAndTheRetryKeepsTheEdits) {
  ScratchDir dir;
  const StepFault& f = GetParam();
  const std::string original = make_game();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([&f, &original] {
    const std::string suffix = f.on_temporary ? temporary_name() : "savetree.dat.relkit-rescue";
    pc::testing::fail_file_op(f.op, suffix.c_str(), f.op == FileOp::kWrite ? 300 : 0);
    char kept[4096] = "";
    // Once each: the check macros evaluate their arguments twice.
    const int16_t failed = keep_unsaved_edits(kept, sizeof kept);
    CHILD_CHECK_EQ(failed, -1);
    CHILD_CHECK_EQ(std::string(kept), std::string(f.reason));
    CHILD_CHECK(folder_listing("save0") ==
                (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"}));
    CHILD_CHECK(read_file("save0/SAVETREE.DAT") == original);

    pc::testing::clear_file_faults();
    const int16_t retried = keep_unsaved_edits(kept, sizeof kept);
    CHILD_CHECK_EQ(retried, 1);
    CHILD_CHECK_EQ(std::string(kept), absolute(kRescue));
    CHILD_CHECK(read_file(kRescue) == with_item_name(original, "Edited"));
    CHILD_CHECK(read_file("save0/SAVETREE.DAT") == original);
    CHILD_CHECK(read_file(kBackup) == kOldBackup);
  });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RescueStepFails,
    ::testing::Values(
        // The failing call's own reason.
        StepFault{"TemporaryCannotBeOpened", FileOp::kOpen, true, "Permission denied"},
        StepFault{"DiskFull", FileOp::kWrite, true, "No space left on device"},
        StepFault{"NotFlushedToDisk", FileOp::kSync, true, "Input/output error"},
        StepFault{"NotClosed", FileOp::kClose, true, "Input/output error"},
        StepFault{"NamingFails", FileOp::kRename, false, "Input/output error"}),
    CaseName());

// The folder not synced: the rescue is whole and named, the log says so.
TEST(Rescue, AFolderThatCannotBeSyncedStillKeepsTheEdits) {
  ScratchDir dir;
  make_game();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] { pc::testing::fail_file_op(FileOp::kFolderSync, "save0"); }).signal(SIGHUP);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGHUP);
  EXPECT_EQ(item_name_in(kRescue, 1), "Edited");
  EXPECT_NE(read_file("relkit.log").find("The folder of " + absolute(kRescue) + " could not be synced"),
            std::string::npos);
}

// A tree changed behind the editor's back cannot give the undecoded records:
// no rescue is made from a mix, and standard error says why.
TEST(Rescue, ATreeChangedOnDiskIsReportedAndNothingIsWritten) {
  ScratchDir dir;
  const std::string original = make_game();
  // The loaded bytes are all still there with four more behind them, so even a tree that only grew
  // has to be refused.
  const std::string changed = original + "more";
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([changed] { write_file("save0/SAVETREE.DAT", changed); }).signal(SIGTERM);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGTERM);
  EXPECT_EQ(read_file("save0/SAVETREE.DAT"), changed);
  // The attempt stops without leaving a rescue or a temporary file.
  EXPECT_EQ(folder_listing("save0"),
            (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"}));
  EXPECT_NE(r.err.find("relkit: the unsaved edits could not be kept: The file changed on disk "
                       "since it was loaded\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(read_file("relkit.log").find("Could not keep the unsaved edits: The file changed"),
            std::string::npos);
}

// A game folder whose name holds an escape sequence: the line on standard
// error names the rescue quoted, so the name cannot drive the terminal.
TEST(Rescue, ANameThatWouldDriveTheTerminalIsQuoted) {
  ScratchDir dir;
  // ESC ] 0 ; starts the terminal sequence that sets the window title and BEL ends it, so printed
  // raw this folder name would rename the window.
  const std::string folder = "game\x1b]0;owned\a";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The editor takes its current directory from the test, so the folder's name becomes part of the
  // absolute path it reports.
  ASSERT_EQ(chdir(folder.c_str()), 0);
  make_game();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.signal(SIGHUP);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGHUP);
  EXPECT_EQ(item_name_in(kRescue, 1), "Edited");
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  // This is the shell's $'...' quoting, with \e for ESC and \a for BEL, so kept_note, which
  // expects the bare path, cannot be used. The path is checked only from the folder name on, as
  // the scratch folder comes before it.
  EXPECT_NE(r.err.find("relkit: the unsaved edits are kept in $'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("game\\e]0;owned\\a/save0/SAVETREE.DAT.relkit-rescue'"), std::string::npos)
      << r.err;
}

enum class Change { kRenamedOver, kRewrittenInPlace };

// The game saving the slot while the editor holds edits of it.
void game_saves(Change change, const std::string& newer) {
  if (change == Change::kRewrittenInPlace) {
    write_file(kTree0, newer);
    return;
  }
  write_file("save0/game-wrote-this", newer);
  const int renamed = rename("save0/game-wrote-this", kTree0);
  CHILD_CHECK_EQ(renamed, 0);
}

// A tree replaced by a rename (the game saving through a new file) leaves
// the loaded file whole behind the editor's descriptor: the rescue is the
// tree as loaded with the edit, and the new tree is not touched.
TEST(Rescue, ATreeRenamedOverStillGivesTheLoadedBytes) {
  ScratchDir dir;
  const std::string original = make_game();
  const std::string newer = typical_tree(80).bytes();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([newer] { game_saves(Change::kRenamedOver, newer); }).signal(SIGHUP);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 128 + SIGHUP);
  EXPECT_EQ(read_file("save0/SAVETREE.DAT"), newer);
  EXPECT_TRUE(read_file(kRescue) == with_item_name(original, "Edited"));
  EXPECT_NE(r.err.find(kept_note(kRescue)), std::string::npos) << r.err;
}

// A second signal while the rescue is written waits for it: here with the
// default action, which would end the process at once.
TEST(Rescue, ASecondSignalDuringTheRescueDoesNotCutItShort) {
  ScratchDir dir;
  const std::string original = make_game();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([] {
    // The hook is set after the load, so it is the rescue's own reading of the tree that sets it
    // off and the second signal lands in the middle of the work.
    pc::testing::run_after_reading("save0/savetree.dat", 1, [] { kill(getpid(), SIGTERM); });
  });
  s.signal(SIGHUP);
  ChildResult r = run_editor(no_setup, s);
  // 129 shows that the first signal decided the end; SIGTERM would have given 143.
  expect_status(r, 128 + SIGHUP);
  EXPECT_EQ(item_name_in(kRescue, 1), "Edited");
  EXPECT_EQ(read_file("save0/SAVETREE.DAT"), original);
}

// A linked tree: the rescue stays in the slot folder, the link's target and
// the link are untouched.
TEST(Rescue, ALinkedTreeIsKeptInTheSlotFolder) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_linked_slot(original);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.signal(SIGHUP);
  expect_status(run_editor(no_setup, s), 128 + SIGHUP);
  EXPECT_EQ(item_name_in(kRescue, 1), "Edited");
  EXPECT_EQ(read_file("elsewhere/game.dat"), original);
  EXPECT_EQ(folder_listing("elsewhere"), std::vector<std::string>{"game.dat"});
  struct stat st;
  ASSERT_EQ(lstat(kTree0, &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Run as root on a player's game: the rescue is the player's, as the tree
// is, with its mode; the player can read and copy it.
TEST(Rescue, HasTheTreesOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a tree of another owner";
  ScratchDir dir;
  make_game();
  ASSERT_EQ(chown("save0/SAVETREE.DAT", 65534, 65534), 0);
  ASSERT_EQ(chmod("save0/SAVETREE.DAT", 0604), 0);
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.signal(SIGHUP);
  expect_status(run_editor(no_setup, s), 128 + SIGHUP);
  struct stat st;
  ASSERT_EQ(stat(kRescue, &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(item_name_in(kRescue, 1), "Edited");
}

// ---- Kept when a save is refused as changed on disk ------------------------------

constexpr const char* kOffer = "Keep your edits in SAVETREE.DAT.relkit-rescue? [Y/N]";

struct RefusedCase {
  const char* name;
  Change change;
  bool edited;
  char answer;  // to the offer; 0: no offer is made
};
PRINTS_AS_ITS_NAME(RefusedCase)

class SaveRefusedAsChanged : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SaveRefusedAsChanged, OffersToKeepTheEditsWhereTheLoadedBytesAreStillThere) {
  ScratchDir dir;
  const RefusedCase& c = GetParam();
  const std::string original = make_game();
  const std::string newer = typical_tree(80).bytes();
  hl::Script s;
  load_slot(s, 0);
  if (c.edited) retype(s, form::kName, "Edited");
  s.check([&c, newer] { game_saves(c.change, newer); });
  press(s, form::kSave).check([&c] {
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     The file changed on disk since it was loaded"));
    CHILD_CHECK_EQ(screen_shows(kOffer), c.answer != 0);
  });
  if (c.answer == 'y') {
    s.key(hl::char_key('y')).check([] {
      CHILD_CHECK(screen_shows("Edits Kept"));
      CHILD_CHECK(screen_shows("Your edits are kept in SAVETREE.DAT.relkit-rescue"));
    });
    s.key(hl::kEnter);
  } else if (c.answer == 'n') {
    s.key(hl::char_key('n'));
  } else {
    s.key(hl::kEnter);
  }
  // The edits are still the editor's, unsaved.
  if (c.edited)
    leave_without_saving(s);
  else
    end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));

  EXPECT_EQ(read_file(kTree0), newer);
  EXPECT_EQ(read_file(kBackup), kOldBackup);
  std::vector<std::string> listing = {"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"};
  if (c.answer == 'y') listing.push_back("SAVETREE.DAT.relkit-rescue");
  EXPECT_EQ(folder_listing("save0"), listing);
  if (c.answer == 'y') {
    EXPECT_TRUE(read_file(kRescue) == with_item_name(original, "Edited"));
    EXPECT_NE(read_file("relkit.log").find("Kept the unsaved edits in " + absolute(kRescue)), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SaveRefusedAsChanged,
    ::testing::Values(RefusedCase{"RenamedOverAndKept", Change::kRenamedOver, true, 'y'},
                      RefusedCase{"RenamedOverAndNotKept", Change::kRenamedOver, true, 'n'},
                      RefusedCase{"WithoutEditsOffersNothing", Change::kRenamedOver, false, 0},
                      // The bytes the undecoded records come from are gone:
                      // no whole tree can be made, so none is offered.
                      RefusedCase{"RewrittenInPlaceOffersNothing", Change::kRewrittenInPlace, true, 0}),
    CaseName());

// Keeping them fails (the name cannot be given), says why, and the next
// refused save keeps them once the cause is gone.
TEST(KeptOnARefusedSave, AKeepThatFailsIsReportedAndTheNextOneKeepsTheEdits) {
  ScratchDir dir;
  const std::string original = make_game();
  const std::string newer = typical_tree(80).bytes();
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  s.check([newer] {
    game_saves(Change::kRenamedOver, newer);
    pc::testing::fail_file_op(FileOp::kRename, "savetree.dat.relkit-rescue");
  });
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows(kOffer)); });
  s.key(hl::char_key('y')).check([] {
    CHILD_CHECK(screen_shows("The edits could not be kept:"));
    CHILD_CHECK(screen_shows("     Input/output error"));
    CHILD_CHECK(folder_listing("save0") ==
                (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"}));
    pc::testing::clear_file_faults();
  });
  s.key(hl::kEnter);
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows(kOffer)); });
  s.key(hl::char_key('y')).check([] { CHILD_CHECK(screen_shows("Edits Kept")); });
  s.key(hl::kEnter);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file(kTree0), newer);
  EXPECT_TRUE(read_file(kRescue) == with_item_name(original, "Edited"));
}

}  // namespace
