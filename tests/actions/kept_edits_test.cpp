// Edits kept by an earlier run offered again at the load of their slot: the
// prompt, the kept tree taken as the slot's unsaved state and saved over the
// slot's tree (backup, checks) before its file is removed, or left alone;
// only regular files of ours under a rescue name, never through a link, a
// file that is no tree refused with a message, each failing step retried.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "game/editor/form.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using pc::testing::FileOp;

constexpr const char* kRescue = "save0/SAVETREE.DAT.relkit-rescue";
constexpr const char* kBackup = "save0/SAVETREE.BAK";
constexpr const char* kFirst = "save0/SAVETREE.DAT.relkit-orig";
const std::string kOldBackup = "an older tree kept by the last save";

// 2026-12-31 23:10 and 2026-12-30 08:05, UTC.
constexpr time_t kKeptAt = 1798758600, kSavedAt = 1798617900;
const char* const kOfferLines[] = {
    "Unsaved edits from an earlier run were kept in",
    "SAVETREE.DAT.relkit-rescue (kept 2026-12-31 23:10;",
    "the save is from 2026-12-30 08:05). Load them? [Y/N]",
};

void set_time(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The editor's times read in UTC, whatever the machine's zone.
void in_utc() {
  setenv("TZ", "UTC", 1);
  tzset();
}

std::string make_game() {
  const std::string tree = typical_tree().bytes();
  make_slot("save0", tree, "Slot zero");
  write_file(kBackup, kOldBackup);
  return tree;
}

// The game, and beside slot 0's tree a file of kept edits: the tree with
// its first item renamed "Edited". The tree as it was.
std::string make_game_with_kept_edit() {
  const std::string original = make_game();
  write_file(kRescue, with_item_name(original, "Edited"));
  return original;
}

// A first run: slot 0 loaded, its first item renamed, then a hangup, which
// keeps the edit in SAVETREE.DAT.relkit-rescue.
void hang_up_with_edit(const std::string& name) {
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, name);
  s.signal(SIGHUP);
  expect_status(run_editor(no_setup, s), 128 + SIGHUP);
  ASSERT_EQ(item_name_in(kRescue, 1), name);
}

hl::Script& expect_offer(hl::Script& s) {
  return s.check([] {
    CHILD_CHECK(screen_shows("Kept Edits"));
    for (const char* line : kOfferLines) CHILD_CHECK(screen_shows(line));
  });
}

hl::Script& expect_no_offer(hl::Script& s) {
  return s.check([] { CHILD_CHECK(!screen_shows("Kept Edits")); });
}

// ---- After a hangup, the next start ----------------------------------------------

enum class Then { kSave, kLeaveUnsaved, kUndoTheItem };

struct OfferCase {
  const char* name;
  char answer;
  Then then;
};
PRINTS_AS_ITS_NAME(OfferCase)

class OfferedAtTheNextLoad : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferedAtTheNextLoad, TakesTheKeptTreeOrLeavesItsFileAlone) {
  ScratchDir dir;
  const OfferCase& c = GetParam();
  const std::string original = make_game();
  hang_up_with_edit("Edited");
  const std::string rescue = read_file(kRescue);
  set_time(kRescue, kKeptAt);
  set_time(kTree0, kSavedAt);

  hl::Script s;
  load_slot(s, 0);
  expect_offer(s).key(hl::char_key(c.answer));
  const bool taken = c.answer == 'y';
  s.check([taken] {
    CHILD_CHECK_EQ(text_at(form::kName, 20), std::string(taken ? "Edited" : "Silver %it"));
    CHILD_CHECK_EQ(screen_shows("[+] Unsaved edits"), taken);
  });
  switch (c.then) {
    case Then::kSave:
      save_and_confirm(s).check([] { CHILD_CHECK(!screen_shows("[+] Unsaved edits")); });
      end_editor(s);
      break;
    case Then::kLeaveUnsaved:
      if (taken)
        leave_without_saving(s);
      else
        end_editor(s);
      break;
    case Then::kUndoTheItem:
      // The item as the slot's tree has it; the kept tree as a whole is
      // still not saved.
      alt(s, 'u').check([] {
        CHILD_CHECK_EQ(text_at(form::kName, 20), std::string("Silver %it"));
        CHILD_CHECK(screen_shows("[+] Unsaved edits"));
      });
      leave_without_saving(s);
      break;
  }
  expect_ended_normally(run_editor(in_utc, s));

  const bool saved = c.then == Then::kSave;
  const std::string tree = taken && saved ? with_item_name(original, "Edited") : original;
  EXPECT_TRUE(read_file(kTree0) == tree) << first_difference(read_file(kTree0), tree);
  if (saved) {
    EXPECT_TRUE(read_file(kBackup) == original);
    EXPECT_TRUE(read_file(kFirst) == original);
  } else {
    EXPECT_EQ(read_file(kBackup), kOldBackup);
    EXPECT_FALSE(exists(kFirst));
  }
  if (taken && saved) {
    EXPECT_FALSE(exists(kRescue));
    EXPECT_NE(read_file("relkit.log").find("Removed SAVETREE.DAT.relkit-rescue: its edits are saved"),
              std::string::npos);
  } else {
    EXPECT_TRUE(read_file(kRescue) == rescue) << "left alone";
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, OfferedAtTheNextLoad,
                         ::testing::Values(OfferCase{"TakenAndSaved", 'y', Then::kSave},
                                           OfferCase{"TakenAndLeftUnsaved", 'y', Then::kLeaveUnsaved},
                                           OfferCase{"TakenAndTheItemUndone", 'y', Then::kUndoTheItem},
                                           OfferCase{"NotTaken", 'n', Then::kLeaveUnsaved},
                                           OfferCase{"NotTakenThenSaved", 'n', Then::kSave}),
                         CaseName());

// A kept tree of another shape than the slot's (the game saved the slot
// since, adding a record): taken whole, saved whole.
TEST(OfferedAtTheNextLoad, AKeptTreeOfAnotherShapeIsSavedWhole) {
  ScratchDir dir;
  make_game();
  SaveTree grown = typical_tree();
  grown.add_other(12, 40).add_item(stock_item("Kept Axe", 1, 2));
  write_file(kRescue, grown.bytes());
  hl::Script s;
  load_slot(s, 0);
  s.check([] { CHILD_CHECK(screen_shows("Kept Edits")); }).key(hl::char_key('y'));
  s.check([] { CHILD_CHECK(screen_shows("[+] Unsaved edits")); });
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == grown.bytes()) << first_difference(read_file(kTree0), grown.bytes());
  EXPECT_FALSE(exists(kRescue));
}

// A kept tree that differs from the slot's only in a record the editor does
// not decode (the game's own bytes): still unsaved as a whole, so leaving
// asks, Alt+D's list shows no field, and a save writes those bytes.
TEST(OfferedAtTheNextLoad, AKeptTreeDifferentOnlyInUndecodedBytesIsUnsaved) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = make_game();
  std::string kept = original;
  kept[t.body_offset(2) + 5] = char(kept[t.body_offset(2) + 5] ^ 0x5A);
  write_file(kRescue, kept);
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y')).check([] { CHILD_CHECK(screen_shows("[+] Unsaved edits")); });
  end_editor(s).check([] { CHILD_CHECK(screen_shows("The kept edits loaded in place of the tree are not saved.")); });
  s.key(hl::char_key('n'));
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == kept);
  EXPECT_FALSE(exists(kRescue));
}

// The kept edits are the list of changes: each record of the kept tree is
// compared with the slot's.
TEST(OfferedAtTheNextLoad, TheListOfChangesShowsTheKeptEdits) {
  ScratchDir dir;
  make_game_with_kept_edit();
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y'));
  alt(s, 'd').check([] { CHILD_CHECK(screen_shows("Name      Silver %it -> Edited")); });
  s.key(hl::kEsc);
  end_editor(s).check([] { CHILD_CHECK(screen_shows("1 record changed.")); });
  s.key(hl::char_key('y'));
  expect_ended_normally(run_editor(no_setup, s));
}

// Undo on an item of a kept tree whose record at that place in the slot's
// tree is of another kind (the kept tree's records in another order): the
// item stays as it is, never made of the other record's bytes.
TEST(OfferedAtTheNextLoad, UndoWhereTheSlotsTreeHasAnotherKindOfRecordLeavesTheItem) {
  ScratchDir dir;
  SaveTree slot, moved;
  slot.add_item(stock_item("First Axe", 1, 2)).add_character(50).add_item(stock_item("Second Axe", 1, 2));
  moved.add_item(stock_item("First Axe", 1, 2)).add_item(stock_item("Kept Blade", 1, 2)).add_character(50);
  make_slot("save0", slot.bytes(), "Slot zero");
  write_file(kRescue, moved.bytes());
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y')).check([] {
    CHILD_CHECK_EQ(text_at(form::kName, 20), std::string("Kept Blade"));
  });
  alt(s, 'u').check([] { CHILD_CHECK_EQ(text_at(form::kName, 20), std::string("Kept Blade")); });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// A signal while kept edits are taken keeps them again, with what was
// edited since, under the next free name: the undecoded records come from
// the kept file, which stays as it was.
TEST(OfferedAtTheNextLoad, ASignalWhileTheyAreTakenKeepsThemAgain) {
  ScratchDir dir;
  const SaveTree t = typical_tree();
  const std::string original = make_game();
  std::string kept = with_item_name(original, "Edited");
  kept[t.body_offset(2) + 5] = char(kept[t.body_offset(2) + 5] ^ 0x5A);  // the game's own bytes
  write_file(kRescue, kept);
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y'));
  retype(s, form::kName, "Again");
  s.signal(SIGHUP);
  expect_status(run_editor(no_setup, s), 128 + SIGHUP);
  EXPECT_TRUE(read_file(kRescue) == kept) << "left as it was";
  const std::string again = read_file("save0/SAVETREE.DAT.relkit-rescue-2");
  EXPECT_TRUE(again == with_item_name(kept, "Again")) << first_difference(again, with_item_name(kept, "Again"));
  EXPECT_TRUE(read_file(kTree0) == original);
}

// ---- Which file is offered -----------------------------------------------------------

struct Kept {
  const char* name;  // in save0
  const char* item;  // the first item's name in it
  time_t time;
};

struct ChoiceCase {
  const char* name;
  std::vector<Kept> kept;
  const char* offered;  // the file the prompt names
  const char* item;     // what Y then shows
};
PRINTS_AS_ITS_NAME(ChoiceCase)

class SeveralKept : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SeveralKept, TheNewestIsOffered) {
  ScratchDir dir;
  const ChoiceCase& c = GetParam();
  const std::string original = make_game();
  for (const Kept& k : c.kept) {
    const std::string path = std::string("save0/") + k.name;
    write_file(path, with_item_name(original, k.item));
    set_time(path, k.time);
  }
  static std::string offered, item;
  offered = c.offered;
  item = c.item;
  hl::Script s;
  load_slot(s, 0).check([] { CHILD_CHECK(screen_shows(offered + " (kept ")); });
  s.key(hl::char_key('y')).check([] { CHILD_CHECK_EQ(text_at(form::kName, 20), item); });
  leave_without_saving(s);
  expect_ended_normally(run_editor(in_utc, s));
  for (const Kept& k : c.kept)
    EXPECT_EQ(item_name_in(std::string("save0/") + k.name, 1), k.item) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SeveralKept,
    ::testing::Values(
        ChoiceCase{"TheLaterNumberIsNewer",
                   {{"SAVETREE.DAT.relkit-rescue", "First", kKeptAt},
                    {"SAVETREE.DAT.relkit-rescue-2", "Second", kKeptAt + 60}},
                   "SAVETREE.DAT.relkit-rescue-2", "Second"},
        ChoiceCase{"TheFirstNameIsNewer",
                   {{"SAVETREE.DAT.relkit-rescue", "First", kKeptAt + 60},
                    {"SAVETREE.DAT.relkit-rescue-2", "Second", kKeptAt},
                    {"SAVETREE.DAT.relkit-rescue-17", "Seventeenth", kKeptAt - 60}},
                   "SAVETREE.DAT.relkit-rescue", "First"},
        ChoiceCase{"OfOneTimeTheLaterNumber",
                   {{"SAVETREE.DAT.relkit-rescue-3", "Third", kKeptAt},
                    {"SAVETREE.DAT.relkit-rescue-12", "Twelfth", kKeptAt},
                    {"SAVETREE.DAT.relkit-rescue", "First", kKeptAt}},
                   "SAVETREE.DAT.relkit-rescue-12", "Twelfth"}),
    CaseName());

// ---- What is not a file of kept edits ---------------------------------------------------

enum class Plant { kFile, kLink, kFolder, kFifo, kOtherUsersFile };

struct NotOurs {
  const char* name;
  const char* entry;  // its name in save0
  Plant plant;
  bool removed = false;  // a stray the load removes, never offered either
};
PRINTS_AS_ITS_NAME(NotOurs)

class NotKeptEdits : public ::testing::TestWithParam<NotOurs> {};

// The entry, a tree's bytes where it is a file; false where it cannot be
// set up here.
bool plant(const NotOurs& p, const std::string& path, const std::string& tree) {
  switch (p.plant) {
    case Plant::kLink: return symlink("../elsewhere/kept", path.c_str()) == 0;
    case Plant::kFolder: return mkdir(path.c_str(), 0755) == 0;
    case Plant::kFifo: return mkfifo(path.c_str(), 0644) == 0;
    case Plant::kOtherUsersFile:
      if (geteuid() != 0) return false;
      write_file(path, tree);
      return chown(path.c_str(), 65534, 65534) == 0;
    case Plant::kFile: write_file(path, tree); return true;
  }
  return false;
}

TEST_P(NotKeptEdits, IsNeitherOfferedNorTouchedUnlessAStray) {
  ScratchDir dir;
  const NotOurs& p = GetParam();
  const std::string original = make_game();
  const std::string planted = with_item_name(original, "Planted");
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  write_file("elsewhere/kept", planted);
  const std::string entry = std::string("save0/") + p.entry;
  if (!plant(p, entry, planted)) GTEST_SKIP() << "cannot be set up here";
  struct stat before;
  ASSERT_EQ(lstat(entry.c_str(), &before), 0);
  hl::Script s;
  load_slot(s, 0);
  expect_no_offer(s).check([] { CHILD_CHECK_EQ(text_at(form::kName, 20), std::string("Silver %it")); });
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  struct stat after;
  if (p.removed) {
    EXPECT_NE(lstat(entry.c_str(), &after), 0);
  } else {
    ASSERT_EQ(lstat(entry.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  EXPECT_EQ(read_file("elsewhere/kept"), planted);
  EXPECT_TRUE(read_file(kTree0) == original);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NotKeptEdits,
    ::testing::Values(NotOurs{"ALinkToATree", "SAVETREE.DAT.relkit-rescue", Plant::kLink},
                      NotOurs{"AFolder", "SAVETREE.DAT.relkit-rescue", Plant::kFolder},
                      NotOurs{"AFifo", "SAVETREE.DAT.relkit-rescue", Plant::kFifo},
                      NotOurs{"AnotherUsersFile", "SAVETREE.DAT.relkit-rescue", Plant::kOtherUsersFile},
                      NotOurs{"ARescueLeftByAKill", "SAVETREE.DAT.relkit-rescue-tmp-99999999", Plant::kFile, true},
                      NotOurs{"ANumberWithALeadingZero", "SAVETREE.DAT.relkit-rescue-02", Plant::kFile},
                      NotOurs{"ANumberPastTheLast", "SAVETREE.DAT.relkit-rescue-100", Plant::kFile},
                      NotOurs{"ANumberOne", "SAVETREE.DAT.relkit-rescue-1", Plant::kFile},
                      NotOurs{"AnotherEnding", "SAVETREE.DAT.relkit-rescue.txt", Plant::kFile},
                      NotOurs{"AnotherFilesRescue", "SAVENAME.TXT.relkit-rescue", Plant::kFile}),
    CaseName());

// ---- Refused with a message ------------------------------------------------------------

struct RefusedCase {
  const char* name;
  void (*plant)(const std::string& tree);
  const char* why;
  bool older_offered;  // an older file of kept edits is offered after it
};
PRINTS_AS_ITS_NAME(RefusedCase)

class KeptFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(KeptFileRefused, SaysWhyAndLeavesTheSlotsTreeLoaded) {
  ScratchDir dir;
  const RefusedCase& c = GetParam();
  const std::string original = make_game();
  c.plant(original);
  set_time(kRescue, kKeptAt);
  if (c.older_offered) {
    write_file("save0/SAVETREE.DAT.relkit-rescue-2", with_item_name(original, "Older"));
    set_time("save0/SAVETREE.DAT.relkit-rescue-2", kKeptAt - 3600);
  }
  static const char* why;
  why = c.why;
  hl::Script s;
  load_slot(s, 0).check([] {
    CHILD_CHECK(screen_shows("SAVETREE.DAT.relkit-rescue is not offered:"));
    CHILD_CHECK(screen_shows(std::string("     ") + why));
  });
  s.key(hl::kEnter);
  if (c.older_offered) {
    s.check([] { CHILD_CHECK(screen_shows("SAVETREE.DAT.relkit-rescue-2 (kept ")); }).key(hl::char_key('n'));
  }
  expect_no_offer(s).check([] {
    CHILD_CHECK_EQ(text_at(form::kName, 20), std::string("Silver %it"));
    CHILD_CHECK(!screen_shows("[+] Unsaved edits"));
  });
  // The slot's own tree, whole: it saves as it was loaded.
  retype(s, form::kName, "Saved");
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(in_utc, s));
  EXPECT_TRUE(read_file(kTree0) == with_item_name(original, "Saved"));
  EXPECT_TRUE(exists(kRescue)) << "not ours to remove";
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeptFileRefused,
    ::testing::Values(
        RefusedCase{"NotATree", [](const std::string&) { write_file(kRescue, "the player's own notes"); },
                    "it is not a save tree (Read past End-of-File)", false},
        RefusedCase{"ACutTree",
                    [](const std::string& t) { write_file(kRescue, t.substr(0, t.size() / 2)); },
                    "it is not a save tree (Read past End-of-File)", false},
        RefusedCase{"LargerThanAnyTree",
                    [](const std::string&) {
                      write_file(kRescue, "");
                      ASSERT_EQ(truncate(kRescue, (256LL << 20) + 1), 0);  // sparse
                    },
                    "it is larger than any save tree", false},
        RefusedCase{"NotATreeBeforeAnOlderOne",
                    [](const std::string&) { write_file(kRescue, "the player's own notes"); },
                    "it is not a save tree (Read past End-of-File)", true}),
    CaseName());

// ---- A step that fails, then the retry -------------------------------------------------

// The kept file's removal refused after the save: said so, the file stays,
// and the next save removes it.
TEST(TakenKeptEdits, ARemovalRefusedIsRetriedAtTheNextSave) {
  ScratchDir dir;
  const std::string original = make_game_with_kept_edit();
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y')).check([] {
    pc::testing::fail_file_op(FileOp::kRemove, "savetree.dat.relkit-rescue");
  });
  save_and_confirm(s).check([] {
    CHILD_CHECK(screen_shows("The kept edits are saved, but SAVETREE.DAT.relkit-rescue"));
    CHILD_CHECK(screen_shows("could not be removed:"));
    CHILD_CHECK(screen_shows("     Input/output error"));
    CHILD_CHECK(exists(kRescue));
    pc::testing::clear_file_faults();
  });
  s.key(hl::kEnter).check([] { CHILD_CHECK(!screen_shows("[+] Unsaved edits")); });
  save_and_confirm(s).check([] {
    CHILD_CHECK(!exists(kRescue));
    CHILD_CHECK(!screen_shows("could not be removed"));
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == with_item_name(original, "Edited"));
  EXPECT_TRUE(read_file(kFirst) == original);
}

// Refused at the first save and not retried there: the next load of any
// slot tries once more.
TEST(TakenKeptEdits, ARemovalRefusedIsRetriedAtTheNextLoad) {
  ScratchDir dir;
  const std::string original = make_game_with_kept_edit();
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y')).check([] {
    pc::testing::fail_file_op(FileOp::kRemove, "savetree.dat.relkit-rescue");
  });
  save_and_confirm(s).check([] { pc::testing::clear_file_faults(); });
  s.key(hl::kEnter);
  load_slot(s, 0);
  expect_no_offer(s).check([] { CHILD_CHECK(!exists(kRescue)); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

struct SaveStep {
  const char* name;
  FileOp op;
  const char* suffix;
  long after_bytes;
  std::vector<const char*> lines;  // what the box says
};
PRINTS_AS_ITS_NAME(SaveStep)

class TakenSaveFails : public ::testing::TestWithParam<SaveStep> {};

// A save of the kept tree that fails leaves the slot's tree, the kept file
// and the unsaved state; the retry saves and removes the file.
TEST_P(TakenSaveFails, KeepsEverythingAndTheRetrySaves) {
  ScratchDir dir;
  const SaveStep& f = GetParam();
  const std::string original = make_game_with_kept_edit();
  const std::string kept = with_item_name(original, "Edited");
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y')).check([&f] { pc::testing::fail_file_op(f.op, f.suffix, f.after_bytes); });
  press(s, form::kSave).check([&f, original, kept] {
    for (const char* line : f.lines) CHILD_CHECK(screen_shows(line));
    CHILD_CHECK(read_file(kTree0) == original);
    CHILD_CHECK(read_file(kRescue) == kept);
    pc::testing::clear_file_faults();
  });
  s.key(hl::kEnter).check([] { CHILD_CHECK(screen_shows("[+] Unsaved edits")); });
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == kept);
  EXPECT_TRUE(read_file(kBackup) == original);
  EXPECT_FALSE(exists(kRescue));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TakenSaveFails,
    ::testing::Values(
        SaveStep{"DiskFull", FileOp::kWrite, "savetree.dat.relkit-new", 300,
                 {"Could not save file 'save0\\savetree.dat'", "     Failed writing data to file"}},
        SaveStep{"KeptFileReadsShort", FileOp::kRead, "savetree.dat.relkit-rescue", 100,
                 {"Could not save file 'save0\\savetree.dat'", "     Failed writing data to file"}}),
    CaseName());

// A kept file that fails to read at the load is refused; once it reads,
// the next load offers it.
TEST(KeptFileRefused, AReadThatFailsIsRetriedAtTheNextLoad) {
  ScratchDir dir;
  const std::string original = make_game_with_kept_edit();
  hl::Script s;
  s.check([] { pc::testing::fail_file_op(FileOp::kRead, "savetree.dat.relkit-rescue", 100); });
  load_slot(s, 0).check([] {
    CHILD_CHECK(screen_shows("     it is not a save tree (Read past End-of-File)"));
    pc::testing::clear_file_faults();
  });
  s.key(hl::kEnter).check([] { CHILD_CHECK_EQ(text_at(form::kName, 20), std::string("Silver %it")); });
  load_slot(s, 0).check([] { CHILD_CHECK(screen_shows("Kept Edits")); });
  s.key(hl::char_key('y')).check([] { CHILD_CHECK_EQ(text_at(form::kName, 20), std::string("Edited")); });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// The kept file rewritten after it was taken cannot give the undecoded
// records: the save is refused and writes nothing.
TEST(TakenKeptEdits, AKeptFileChangedAfterItWasTakenIsNotSaved) {
  ScratchDir dir;
  const std::string original = make_game_with_kept_edit();
  hl::Script s;
  load_slot(s, 0).key(hl::char_key('y')).check([original] {
    wait_for_clock_past(kRescue);
    write_file(kRescue, with_item_name(original, "Changed"));
  });
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("Could not save file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     The file of kept edits changed since it was loaded"));
  });
  s.key(hl::kEnter);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == original);
  EXPECT_EQ(read_file(kBackup), kOldBackup);
  EXPECT_FALSE(exists(kFirst));
}

}  // namespace
