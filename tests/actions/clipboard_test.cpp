// The item clipboard: Ctrl+C in one slot, Ctrl+V in another (or in a later
// run) writes the copied fields and nothing else; its file in the user's
// state folder is private, written whole or not at all, and never trusted
// when damaged, of another version or planted.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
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

using pc::testing::FileOp;

constexpr const char* kStateFolder = "state/relkit";
constexpr const char* kCopyFile = "state/relkit/copied-item";
constexpr const char* kTree1 = "save1/SAVETREE.DAT";

// The body bytes a copy carries, as the record lays them out: name, kind,
// cost, uses and maximum, picture, material, construction, colour, weight,
// enchantment points and the ten enchantments.
struct Span {
  size_t at, size;
};
const Span kCopied[] = {{kItemNameAt, 32}, {kItemGroupAt, 2},  {kItemSubgroupAt, 2},
                        {kItemCostAt, 4},  {kItemUsesAt, 2},   {kItemMaxUsesAt, 2},
                        {kItemPictureAt, 2}, {kItemMaterialAt, 1}, {kItemConstructionAt, 1},
                        {kItemColorAt, 1}, {kItemWeightAt, 1}, {kItemEnchantmentPointsAt, 2},
                        {kItemEnchantmentsAt, 40}};

// Slot 1: a tree of its own, the target item at record 2 with a remainder
// and header bytes unlike the source's.
SaveTree target_tree() {
  SaveTree t;
  ItemSpec axe = stock_item("Dwarven Axe", 3, 6);
  axe.filler = 0x3C;
  axe.remainder = std::string("axe's own remainder", 19);
  axe.mark_name_tail = false;
  t.add_other(9, 30).add_character(60).add_item(axe).add_item(stock_item("Ruby", 14, 1));
  t.add_last(std::string("end", 3));
  return t;
}
constexpr int kTarget = 2;
// The typical tree's Old Cuirass, with an enchantment and a remainder.
constexpr int kSource = 3;

// The target tree as a paste of the source's record leaves it.
std::string pasted(const SaveTree& source, int from, const SaveTree& target, int onto) {
  std::string bytes = target.bytes();
  for (const Span& s : kCopied)
    bytes.replace(target.body_offset(onto) + s.at, s.size,
                  source.bytes().substr(source.body_offset(from) + s.at, s.size));
  return bytes;
}

// Save of slot 1, its box answered.
hl::Script& save_slot1(hl::Script& s) {
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("Successfully saved file 'save1\\savetree.dat'"));
  });
  return s.key(hl::kEnter);
}

hl::Script& copy_key(hl::Script& s) { return ctrl(s, 'c'); }
hl::Script& paste_key(hl::Script& s) { return ctrl(s, 'v'); }

// Slot 0's tree, the source at record 3 shown and copied.
hl::Script& copy_the_cuirass(hl::Script& s) {
  load_slot(s, 0);
  s.key(hl::kPgUp);
  copy_key(s).check([] { CHILD_CHECK(screen_shows("Copied: Old Cuirass")); });
  return s;
}

void make_game() {
  make_slot("save0", typical_tree().bytes(), "Source");
  make_slot("save1", target_tree().bytes(), "Target");
}

// ---- Copy and paste ------------------------------------------------------------

TEST(Clipboard, APasteInAnotherSlotWritesTheCopiedFieldsAndNothingElse) {
  ScratchDir dir;
  make_game();
  hl::Script s;
  copy_the_cuirass(s);
  load_slot(s, 1).check([] {
    CHILD_CHECK_EQ(current_item, kTarget);
    CHILD_CHECK(screen_shows("Copied: Old Cuirass"));
  });
  paste_key(s).check([] {
    CHILD_CHECK(screen_shows("Replace 'Dwarven Axe' with 'Old Cuirass'? [Y/N]"));
  });
  s.type("y").check([] {
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Old Cuirass");
    CHILD_CHECK(screen_shows("[+] Unsaved edits"));
  });
  save_slot1(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  const std::string want = pasted(typical_tree(), kSource, target_tree(), kTarget);
  const std::string got = read_file(kTree1);
  EXPECT_TRUE(got == want) << first_difference(got, want);
  EXPECT_TRUE(read_file(kTree0) == typical_tree().bytes());
}

struct AnswerCase {
  const char* name;
  bool paste;    // answered Y, then undone
  const char* key;
};
PRINTS_AS_ITS_NAME(AnswerCase)

class ClipboardAnswer : public ::testing::TestWithParam<AnswerCase> {};

// N changes nothing; Y then one Alt+U puts the item back: either way the
// tree is as loaded and leaving does not ask.
TEST_P(ClipboardAnswer, LeavesTheItemAsItWas) {
  ScratchDir dir;
  make_game();
  const AnswerCase& c = GetParam();
  hl::Script s;
  copy_the_cuirass(s);
  load_slot(s, 1);
  paste_key(s).type(c.key);
  if (c.paste) alt(s, 'u');
  s.check([] {
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Dwarven Axe");
    CHILD_CHECK_EQ(unsaved_changes(), 0);
    CHILD_CHECK(!screen_shows("[+] Unsaved edits"));
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree1) == target_tree().bytes());
}

INSTANTIATE_TEST_SUITE_P(Answers, ClipboardAnswer,
                         ::testing::Values(AnswerCase{"No", false, "n"},
                                           AnswerCase{"YesThenUndo", true, "y"}),
                         CaseName());

TEST(Clipboard, CtrlVWithNothingCopiedDoesNothing) {
  ScratchDir dir;
  make_game();
  hl::Script s;
  load_slot(s, 1);
  paste_key(s).check([] {
    CHILD_CHECK(!screen_shows("Replace"));
    CHILD_CHECK(!screen_shows("Copied:"));
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_NE(access(kStateFolder, F_OK), 0) << "nothing was kept";
}

// The copy is found by the next run, and its file and folder are private.
TEST(Clipboard, TheCopyIsFoundAgainAfterARestart) {
  ScratchDir dir;
  make_game();
  hl::Script first;
  copy_the_cuirass(first);
  end_editor(first);
  expect_ended_normally(run_editor(no_setup, first));
  struct stat st;
  ASSERT_EQ(lstat(kCopyFile, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(kStateFolder, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(folder_listing(kStateFolder), std::vector<std::string>{"copied-item"});

  hl::Script second;
  load_slot(second, 1).check([] { CHILD_CHECK(screen_shows("Copied: Old Cuirass")); });
  paste_key(second).type("y");
  save_slot1(second);
  end_editor(second);
  expect_ended_normally(run_editor(no_setup, second));
  const std::string want = pasted(typical_tree(), kSource, target_tree(), kTarget);
  EXPECT_TRUE(read_file(kTree1) == want) << first_difference(read_file(kTree1), want);
}

// ---- A file not to trust ---------------------------------------------------------

// A sound file of the copy, made by a run of the editor.
std::string sound_copy_file() {
  hl::Script s;
  copy_the_cuirass(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  return read_file(kCopyFile);
}

struct DistrustCase {
  const char* name;
  void (*spoil)(const std::string& sound);
  const char* logged;  // the reason the log line gives
};
PRINTS_AS_ITS_NAME(DistrustCase)

const DistrustCase kDistrusted[] = {
    {"CutShort", [](const std::string& f) { write_file(kCopyFile, f.substr(0, f.size() - 5)); },
     "damaged"},
    {"AByteChanged",
     [](const std::string& f) {
       std::string g = f;
       g[20] = char(g[20] ^ 0x40);
       write_file(kCopyFile, g);
     },
     "damaged"},
    {"LongerThanACopy", [](const std::string& f) { write_file(kCopyFile, f + "more"); },
     "damaged"},
    {"AnotherVersion",
     [](const std::string& f) {
       std::string g = f;
       g[8] = 2;
       write_file(kCopyFile, g);
     },
     "another version"},
    {"NotACopy", [](const std::string&) { write_file(kCopyFile, "hello, world"); }, "not a copy"},
    {"Empty", [](const std::string&) { write_file(kCopyFile, ""); }, "not a copy"},
    {"ALinkToASoundCopy",
     [](const std::string& f) {
       write_file("elsewhere", f);
       unlink(kCopyFile);
       ASSERT_EQ(symlink("../../elsewhere", kCopyFile), 0);
     },
     "Too many levels of symbolic links"},
    {"AFifo",
     [](const std::string&) {
       unlink(kCopyFile);
       ASSERT_EQ(mkfifo(kCopyFile, 0600), 0);
     },
     "Invalid argument"},
    {"AFolderOthersMayWrite",
     [](const std::string&) { ASSERT_EQ(chmod(kStateFolder, 0777), 0); }, "Operation not permitted"},
    {"AFolderOfAnotherUser",
     [](const std::string&) { ASSERT_EQ(chown(kStateFolder, 12345, 12345), 0); },
     "Operation not permitted"},
};

class ClipboardFile : public ::testing::TestWithParam<DistrustCase> {};

// One log line, no copy: Ctrl+V does nothing and the status row names none.
TEST_P(ClipboardFile, IsIgnoredWithOneLogLine) {
  ScratchDir dir;
  make_game();
  const DistrustCase& c = GetParam();
  c.spoil(sound_copy_file());
  hl::Script s;
  load_slot(s, 1);
  paste_key(s).check([] {
    CHILD_CHECK(!screen_shows("Replace"));
    CHILD_CHECK(!screen_shows("Copied:"));
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree1) == target_tree().bytes());
  const std::string log = read_file("relkit.log");
  const std::string line = "Ignored the copied item in ";
  const size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "one line\n" << log;
  EXPECT_NE(log.find(c.logged, at), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Files, ClipboardFile, ::testing::ValuesIn(kDistrusted), CaseName());

// ---- Keeping the copy fails, then works ----------------------------------------------

struct KeepCase {
  const char* name;
  void (*cause)();   // in the editor, before Ctrl+C
  void (*remove)();  // in the editor, before Ctrl+C again
};
PRINTS_AS_ITS_NAME(KeepCase)

const KeepCase kKeepFailures[] = {
    {"AFileWhereTheFolderGoes", [] { write_file(kStateFolder, "a file"); },
     [] { unlink(kStateFolder); }},
    {"ALinkWhereTheFolderGoes",
     [] {
       mkdir("planted", 0700);
       CHILD_CHECK(symlink("../planted", kStateFolder) == 0);
     },
     [] { unlink(kStateFolder); }},
    {"TheWriteFails", [] { pc::testing::fail_file_op(FileOp::kWrite, "relkit/copied-item"); },
     [] { pc::testing::clear_file_faults(); }},
    {"TheSyncFails", [] { pc::testing::fail_file_op(FileOp::kSync, "relkit/copied-item"); },
     [] { pc::testing::clear_file_faults(); }},
    {"TheRenameFails", [] { pc::testing::fail_file_op(FileOp::kRename, "relkit/copied-item"); },
     [] { pc::testing::clear_file_faults(); }},
};

class ClipboardKeep : public ::testing::TestWithParam<KeepCase> {};

// The copy works for this run, says so, leaves no file behind and keeps an
// earlier copy whole; once the cause is gone, the next Ctrl+C keeps it.
TEST_P(ClipboardKeep, FailsWithoutHarmAndWorksOnceTheCauseIsGone) {
  ScratchDir dir;
  make_game();
  const KeepCase& c = GetParam();
  mkdir("state", 0700);
  const bool folder_made = std::string(c.name).find("Folder") == std::string::npos;
  std::string earlier;
  if (folder_made) earlier = sound_copy_file();
  hl::Script s;
  load_slot(s, 1).check(c.cause);
  copy_key(s).check([] {
    CHILD_CHECK(screen_shows("Copied: Dwarven Axe (this run only)"));
    CHILD_CHECK(read_file("relkit.log").find("Could not keep the copied item") != std::string::npos);
  });
  s.check([folder_made, earlier] {
    if (folder_made) {
      CHILD_CHECK(read_file(kCopyFile) == earlier);
      CHILD_CHECK(folder_listing(kStateFolder) == std::vector<std::string>{"copied-item"});
    }
    CHILD_CHECK(folder_listing("planted").empty());
  });
  s.key(hl::kPgUp);
  paste_key(s).type("y").check([] { CHILD_CHECK_EQ(text_at(form::kName, 31), "Dwarven Axe"); });
  alt(s, 'u');
  s.check(c.remove);
  s.key(hl::kPgDn);
  copy_key(s).check([] {
    CHILD_CHECK(screen_shows("Copied: Dwarven Axe"));
    CHILD_CHECK(!screen_shows("this run only"));
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  ASSERT_EQ(folder_listing(kStateFolder), std::vector<std::string>{"copied-item"});

  hl::Script later;
  load_slot(later, 0);
  later.check([] { CHILD_CHECK(screen_shows("Copied: Dwarven Axe")); });
  end_editor(later);
  expect_ended_normally(run_editor(no_setup, later));
}

INSTANTIATE_TEST_SUITE_P(Failures, ClipboardKeep, ::testing::ValuesIn(kKeepFailures), CaseName());

}  // namespace
