// The slot's first tree kept for good: the first save that replaces the
// tree also keeps the tree as it was as SAVETREE.DAT.relkit-orig (a second
// name where that is safe, else a copy, mode and owner kept), no later save
// replaces it, whatever stands under the name stays, and each failing step
// is asked about and retried.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/editor/form.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using pc::testing::FileOp;

constexpr const char* kFirst = "save0/SAVETREE.DAT.relkit-orig";
constexpr const char* kBackup = "save0/SAVETREE.BAK";
constexpr const char* kAsked = "Failed to keep SAVETREE.DAT.relkit-orig....Continue [Y/N]?";

hl::Script& rename_and_save(hl::Script& s, const char* name) {
  retype(s, form::kName, name);
  return save_and_confirm(s);
}

// ---- Kept once, never replaced ---------------------------------------------------

struct KeptCase {
  const char* name;
  mode_t mode;          // of the slot's tree
  bool links_refused;   // as on FAT: the backup and the first tree are copies
  bool other_owner;     // the tree belongs to another user (needs root)
};
PRINTS_AS_ITS_NAME(KeptCase)

class FirstTree : public ::testing::TestWithParam<KeptCase> {};

TEST_P(FirstTree, IsTheTreeBeforeTheFirstSaveAndNoLaterSaveReplacesIt) {
  ScratchDir dir;
  const KeptCase& c = GetParam();
  if (c.other_owner && geteuid() != 0) GTEST_SKIP() << "needs root to give the tree another owner";
  const std::string original = typical_tree().bytes();
  make_slot("save0", original, "Slot zero");
  ASSERT_EQ(chmod(kTree0, c.mode), 0);
  if (c.other_owner) {
    ASSERT_EQ(chown(kTree0, 65534, 65534), 0);
  }
  const struct stat tree = lstat_of(kTree0);
  static bool links_refused;
  links_refused = c.links_refused;
  hl::Script s;
  load_slot(s, 0).check([] {
    if (!links_refused) return;
    pc::testing::fail_file_op(FileOp::kLink, "savetree.bak");
    pc::testing::fail_file_op(FileOp::kLink, "savetree.dat.relkit-orig");
  });
  rename_and_save(s, "First").check([original] {
    CHILD_CHECK(read_file(kFirst) == original);
    CHILD_CHECK(read_file(kBackup) == original);
    write_file("first-stamp", std::to_string(lstat_of(kFirst).st_ino) + " " +
                                  std::to_string(lstat_of(kFirst).st_mtim.tv_nsec));
  });
  static long long written;
  rename_and_save(s, "Second").check([original] {
    CHILD_CHECK(read_file(kFirst) == original);
    CHILD_CHECK(read_file(kBackup) == with_item_name(original, "First"));
    written = pc::testing::bytes_written_into("save0");
  });
  // A later save writes the new tree, and the backup where it is a copy:
  // the first tree is not made again.
  rename_and_save(s, "Third").check([original] {
    const long long tree = (long long)original.size();
    CHILD_CHECK_EQ(pc::testing::bytes_written_into("save0") - written, links_refused ? 2 * tree : tree);
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));

  const std::string second = with_item_name(with_item_name(original, "First"), "Second");
  EXPECT_TRUE(read_file(kFirst) == original) << first_difference(read_file(kFirst), original);
  EXPECT_TRUE(read_file(kBackup) == second);
  EXPECT_TRUE(read_file(kTree0) == with_item_name(second, "Third"));
  const struct stat kept = lstat_of(kFirst);
  EXPECT_EQ(read_file("first-stamp"),
            std::to_string(kept.st_ino) + " " + std::to_string(kept.st_mtim.tv_nsec))
      << "never replaced";
  EXPECT_EQ(kept.st_mode & 07777, c.mode);
  EXPECT_EQ(kept.st_uid, tree.st_uid);
  EXPECT_EQ(kept.st_gid, tree.st_gid);
  // A second name of the old tree itself, unless links are refused.
  EXPECT_EQ(kept.st_ino == tree.st_ino, !c.links_refused);
  EXPECT_EQ(folder_listing("save0"), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT",
                                                              "SAVETREE.DAT.relkit-orig"}));
}

INSTANTIATE_TEST_SUITE_P(Trees, FirstTree,
                         ::testing::Values(KeptCase{"ASecondName", 0644, false, false},
                                           KeptCase{"ACopyWhereLinksAreRefused", 0640, true, false},
                                           KeptCase{"AnotherUsersTree", 0664, false, true},
                                           KeptCase{"AnotherUsersTreeCopied", 0604, true, true}),
                         CaseName());

// A tree that has another name already (a hard link the player made) is
// copied: a second name would follow a rewrite through that other name.
TEST(FirstTree, OfATreeWithAnotherNameIsACopy) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original, "Slot zero");
  ASSERT_EQ(link(kTree0, "players-link"), 0);
  hl::Script s;
  load_slot(s, 0);
  rename_and_save(s, "First");
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kFirst) == original);
  EXPECT_NE(lstat_of(kFirst).st_ino, lstat_of("players-link").st_ino);
}

// A linked tree: the first tree is kept in the slot folder, as the backup is.
TEST(FirstTree, OfALinkedTreeIsKeptInTheSlotFolder) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_linked_slot(original);
  ASSERT_TRUE(S_ISLNK(lstat_of(kTree0).st_mode));
  hl::Script s;
  load_slot(s, 0);
  rename_and_save(s, "First");
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kFirst) == original);
  EXPECT_TRUE(S_ISREG(lstat_of(kFirst).st_mode));
  EXPECT_EQ(folder_listing("elsewhere"), std::vector<std::string>{"game.dat"});
  EXPECT_TRUE(read_file("elsewhere/game.dat") == with_item_name(original, "First"));
}

// ---- Whatever stands under the name stays -------------------------------------------

struct Standing {
  const char* name;
  void (*plant)();
  void (*check)();
};
PRINTS_AS_ITS_NAME(Standing)

class SomethingUnderTheName : public ::testing::TestWithParam<Standing> {};

TEST_P(SomethingUnderTheName, StaysAndTheSaveGoesOn) {
  ScratchDir dir;
  const Standing& p = GetParam();
  const std::string original = typical_tree().bytes();
  make_slot("save0", original, "Slot zero");
  ASSERT_EQ(mkdir("outside", 0755), 0);
  p.plant();
  hl::Script s;
  load_slot(s, 0);
  rename_and_save(s, "First").check([] { CHILD_CHECK(!screen_shows(kAsked)); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  p.check();
  EXPECT_TRUE(read_file(kTree0) == with_item_name(original, "First"));
  EXPECT_EQ(folder_listing("outside"), std::vector<std::string>{}) << "nothing made through a link";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SomethingUnderTheName,
    ::testing::Values(
        Standing{"AnOlderFirstTree", [] { write_file(kFirst, "the tree before any save"); },
                 [] { EXPECT_EQ(read_file(kFirst), "the tree before any save"); }},
        Standing{"ADanglingLink", [] { ASSERT_EQ(symlink("../outside/first", kFirst), 0); },
                 [] { EXPECT_TRUE(S_ISLNK(lstat_of(kFirst).st_mode)); }},
        Standing{"AFolder", [] { ASSERT_EQ(mkdir(kFirst, 0755), 0); },
                 [] { EXPECT_TRUE(S_ISDIR(lstat_of(kFirst).st_mode)); }}),
    CaseName());

// ---- A step that fails, then the retry ----------------------------------------------

void refuse_link_and_copy() {
  pc::testing::fail_file_op(FileOp::kLink, "savetree.dat.relkit-orig");
  pc::testing::fail_file_op(FileOp::kCopy, "savetree.dat.relkit-orig");
}

struct StepCase {
  const char* name;
  void (*arm)();
  char answer;      // to the question, or 0 where none is asked
  const char* box;  // what shows then, or null: nothing
  bool saved;       // the first save replaced the tree
};
PRINTS_AS_ITS_NAME(StepCase)

class FirstTreeStepFails : public ::testing::TestWithParam<StepCase> {};

// The question is the backup's: no stops the save with the new tree left as
// SAVETREE.TMP, yes saves without it. Once the cause is gone the next save
// keeps the tree it replaces.
TEST_P(FirstTreeStepFails, IsAskedAboutAndTheRetryKeepsIt) {
  ScratchDir dir;
  const StepCase& c = GetParam();
  const std::string original = typical_tree().bytes();
  make_slot("save0", original, "Slot zero");
  static const StepCase* step;
  step = &c;
  hl::Script s;
  load_slot(s, 0).check([] { step->arm(); });
  retype(s, form::kName, "First");
  press(s, form::kSave).check([] {
    CHILD_CHECK_EQ(screen_shows(kAsked), step->answer != 0);
    CHILD_CHECK(!exists(kFirst));
  });
  if (c.answer) s.key(hl::char_key(c.answer));
  s.check([] {
    if (step->box) CHILD_CHECK(screen_shows(step->box));
    else CHILD_CHECK(!screen_shows("File Error") && !screen_shows("Saved File"));
  });
  if (c.box) s.key(hl::kEnter);
  s.check([original] {
    const std::string tree = read_file(kTree0);
    CHILD_CHECK(tree == (step->saved ? with_item_name(original, "First") : original));
    CHILD_CHECK(!exists(kFirst));
    pc::testing::clear_file_faults();
  });
  const std::string before_retry = c.saved ? with_item_name(original, "First") : original;
  rename_and_save(s, "Second");
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kFirst) == before_retry) << first_difference(read_file(kFirst), before_retry);
  EXPECT_TRUE(read_file(kTree0) == with_item_name(before_retry, "Second"));
  EXPECT_EQ(folder_listing("save0"), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT",
                                                              "SAVETREE.DAT.relkit-orig"}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FirstTreeStepFails,
    ::testing::Values(
        StepCase{"CopyRefusedAndTheUserStops", refuse_link_and_copy, 'n', nullptr, false},
        StepCase{"CopyRefusedAndTheUserGoesOn", refuse_link_and_copy, 'y',
                 "Successfully saved file 'save0\\savetree.dat'", true},
        StepCase{"NamingRefusedAndTheUserStops",
                 [] { pc::testing::fail_file_op(FileOp::kRename, "savetree.dat.relkit-orig"); }, 'n', nullptr,
                 false},
        // The tree was not replaced, so it is not yet the first tree that
        // went: what this save kept is taken back.
        StepCase{"ReplaceRefused", [] { pc::testing::fail_file_op(FileOp::kRename, "savetree.dat.relkit-new"); }, 0,
                 "Could not save file 'save0\\savetree.dat'", false}),
    CaseName());

// Stopped at the question: the new tree stays as SAVETREE.TMP, whole.
TEST(FirstTreeStepFails, StoppedAtTheQuestionLeavesTheNewTreeAsTheTemporaryFile) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original, "Slot zero");
  hl::Script s;
  load_slot(s, 0).check(refuse_link_and_copy);
  retype(s, form::kName, "First");
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows(kAsked)); });
  s.key(hl::char_key('n'));
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == original);
  EXPECT_TRUE(read_file("save0/SAVETREE.TMP") == with_item_name(original, "First"));
  EXPECT_TRUE(read_file(kBackup) == original);
  EXPECT_NE(read_file("relkit.log").find("Could not keep the first tree as SAVETREE.DAT.relkit-orig"),
            std::string::npos);
}

}  // namespace
