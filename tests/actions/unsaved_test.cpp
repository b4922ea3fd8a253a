// Leaving, or loading another slot, while the tree holds edits that are not
// saved: the editor asks first, and only then.
#include <gtest/gtest.h>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// NamedChanges expects this same text when only an item changed, so the wording for items is held
// in one place.
const char* const kNotSaved = "The changes to the items are not saved.";
const char* const kLeaveQuestion = "Leave without saving [Y/N]?";
const char* const kLoadQuestion = "Load another save without saving [Y/N]?";

// Reads the screen at the moment it is called, so it belongs inside a check() callback, which runs
// while run_editor() plays the script, and not in the test body, which only queues steps.
bool asking() { return screen_shows("Unsaved Changes"); }

// kNone, kBrowsed and kEditPutBack end with a tree equal to the loaded one and must not raise the
// question; the other values must.
enum class Change { kNone, kBrowsed, kEdit, kEditPutBack, kSale, kFix, kEnchantment };
enum class Leave { kAltX, kExitButton };

struct LeaveCase {
  const char* name;
  Change change;
  Leave by;
  // Decides two things: whether the prompt is checked and whether a Y is scripted. A case with
  // false has no answer ready for a question.
  bool asked;
};
PRINTS_AS_ITS_NAME(LeaveCase)

// The typical tree's first item is the Silver Dagger at record 1, 3 uses of
// 3 would make Fix change nothing, so its uses differ from its maximum.
SaveTree tree_to_edit() {
  SaveTree t;
  ItemSpec dagger = stock_item("Silver %it", 3, 0);
  dagger.uses = 4;
  dagger.max_uses = 30;
  // Records are numbered in the order they are added: the character is 0, the dagger 1, the type-9
  // record 2 and the Diamond 3. Reading dagfile.records[1] as the dagger after a save depends on
  // this order.
  t.add_character(50).add_item(dagger).add_other(9, 40).add_item(stock_item("Diamond", 14, 3));
  return t;
}

// Only queues keys and clicks; nothing changes until run_editor() plays the script. load_slot()
// must be queued before it, so that there is an item on the form to change.
hl::Script& make_change(hl::Script& s, Change change) {
  switch (change) {
    case Change::kNone: break;
    case Change::kBrowsed: s.key(hl::kPgUp).key(hl::kPgUp).key(hl::kPgDn).key(hl::kUp); break;
    case Change::kEdit: retype(s, form::kName, "Renamed"); break;
    // Page Up and Page Down leave the item and return to it between the two typings, so the rename
    // does not merely sit in the field. The text typed back must match the name in tree_to_edit()
    // exactly, or the tree would still differ.
    case Change::kEditPutBack: retype(s, form::kName, "Renamed").key(hl::kPgUp).key(hl::kPgDn);
      retype(s, form::kName, "Silver %it"); break;
    case Change::kSale: press(s, form::kSell).type("y"); break;
    case Change::kFix: press(s, form::kFix); break;
    // OK is pressed without picking a row of the list first; the AnEnchantment case expects this
    // alone to count as a change.
    case Change::kEnchantment: press(s, form::enchant_button(0)); press(s, form::kOk); break;
  }
  return s;
}

class Leaving : public ::testing::TestWithParam<LeaveCase> {};

// Asked only with changes; Y then leaves without writing anything.
TEST_P(Leaving, AsksOnlyWhenTheTreeHoldsUnsavedChanges) {
  ScratchDir dir;
  const LeaveCase& c = GetParam();
  const std::string original = tree_to_edit().bytes();
  make_slot("save0", original, "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  make_change(s, c.change);
  // The status line's mark answers as the guard does, which takes the form
  // first as leaving will.
  s.check([] {
    // The screen is read before get_values() stores the form in the tree, so the mark is judged as
    // it was already shown.
    const bool marked = screen_shows("[+] Unsaved edits");
    get_values();
    CHILD_CHECK_EQ(marked, unsaved_changes() != 0);
  });
  if (c.by == Leave::kAltX)
    alt(s, 'x');
  else
    press(s, form::kExit);
  if (c.asked) {
    s.check([] {
      CHILD_CHECK(asking());
      CHILD_CHECK(screen_shows(kNotSaved));
      CHILD_CHECK(screen_shows(kLeaveQuestion));
      // While the question stands the editor must not have begun to end.
      CHILD_CHECK_EQ(done, 0);
    });
    s.type("y");
  }
  ChildResult r = run_editor(no_setup, s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(kTree0), original);
  // Leaving must not add a backup or a temporary file to the slot either.
  EXPECT_EQ(folder_listing("save0"), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.DAT"}));
}

// No change, an edit, a sale and a fix are each tried by both ways out; browsing, an edit put back
// and an enchantment by Alt+X alone.
INSTANTIATE_TEST_SUITE_P(
    Changes, Leaving,
    ::testing::Values(LeaveCase{"NothingChangedByAltX", Change::kNone, Leave::kAltX, false},
                      LeaveCase{"NothingChangedByExit", Change::kNone, Leave::kExitButton, false},
                      LeaveCase{"OnlyBrowsed", Change::kBrowsed, Leave::kAltX, false},
                      LeaveCase{"AnEditPutBack", Change::kEditPutBack, Leave::kAltX, false},
                      LeaveCase{"AnEditByAltX", Change::kEdit, Leave::kAltX, true},
                      LeaveCase{"AnEditByExit", Change::kEdit, Leave::kExitButton, true},
                      LeaveCase{"ASaleByAltX", Change::kSale, Leave::kAltX, true},
                      LeaveCase{"ASaleByExit", Change::kSale, Leave::kExitButton, true},
                      LeaveCase{"AFixByAltX", Change::kFix, Leave::kAltX, true},
                      LeaveCase{"AFixByExit", Change::kFix, Leave::kExitButton, true},
                      LeaveCase{"AnEnchantment", Change::kEnchantment, Leave::kAltX, true}),
    CaseName());

// No slot is loaded, so the typed name belongs to no tree and there is nothing to save. No Y is
// scripted: the run must end by itself, with the same status 1 as the other exits here.
TEST(Leaving, NothingIsAskedWithoutASave) {
  ScratchDir dir;
  hl::Script s;
  retype(s, form::kName, "Typed into an empty form");
  end_editor(s);
  ChildResult r = run_editor(no_setup, s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

// The prompt names what changed: the items (the design's words), the
// character edited on its sheet, both; and how many records in all.
struct KindsCase {
  const char* name;
  // Each flag changes exactly one record: the dagger at 1, the character at 0, and the character
  // appended after the items at 4. The number of flags set is therefore the record count the
  // prompt must give.
  bool item, first_character, second_character;
  const char* says;
};
PRINTS_AS_ITS_NAME(KindsCase)

class NamedChanges : public ::testing::TestWithParam<KindsCase> {};

TEST_P(NamedChanges, ThePromptNamesWhatChanged) {
  ScratchDir dir;
  const KindsCase& c = GetParam();
  SaveTree tree = tree_to_edit();
  tree.add_character(60);  // a second character, after the items
  const std::string original = tree.bytes();
  make_slot("save0", original, "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  if (c.item) retype(s, form::kName, "Renamed");
  if (c.first_character || c.second_character) {
    // The sheet opens once for both characters, showing the first; Next moves to the second
    // without closing it, so both edits are pending together.
    alt(s, 'c');
    if (c.first_character) retype(s, sheet::kGold, "1");
    if (c.second_character) {
      press(s, sheet::kNext);
      retype(s, sheet::kGold, "2");
    }
    press(s, sheet::kClose);
  }
  // With all three flags set this is 3 and the prompt must say "3 records changed."; with one flag
  // it is 1 and the singular is expected.
  const int records = int(c.item) + int(c.first_character) + int(c.second_character);
  alt(s, 'x').check([c, records] {
    CHILD_CHECK(asking());
    CHILD_CHECK(screen_shows(c.says));
    const std::string count =
        std::to_string(records) + (records == 1 ? " record changed." : " records changed.");
    CHILD_CHECK(screen_shows(count.c_str()));
    CHILD_CHECK(screen_shows(kLeaveQuestion));
  });
  s.type("y");
  ChildResult r = run_editor(no_setup, s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(kTree0), original);
}

// The second character alone gives the same sentence as the first alone: singular or plural
// follows how many characters changed, not which.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NamedChanges,
    ::testing::Values(
        KindsCase{"AnItem", true, false, false, kNotSaved},
        KindsCase{"TheCharacter", false, true, false, "The changes to the character are not saved."},
        KindsCase{"TheSecondCharacter", false, false, true,
                  "The changes to the character are not saved."},
        KindsCase{"BothCharacters", false, true, true, "The changes to the characters are not saved."},
        KindsCase{"AnItemAndTheCharacter", true, true, false,
                  "The changes to the items and the character are not saved."},
        KindsCase{"AnItemAndBothCharacters", true, true, true,
                  "The changes to the items and the characters are not saved."}),
    CaseName());

// No goes back to the form with every edit in place; Escape and Enter do
// not answer; once saved, leaving asks nothing.
TEST(Leaving, NoKeepsEveryEditAndASaveEndsTheQuestion) {
  ScratchDir dir;
  make_slot("save0", tree_to_edit().bytes(), "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Renamed");
  retype(s, form::kUses, "17", 8);
  alt(s, 'x').check([] { CHILD_CHECK(asking()); });
  s.key(hl::kEsc).key(hl::kEnter).check([] { CHILD_CHECK(asking()); });
  s.type("n").check([] {
    CHILD_CHECK(!asking());
    CHILD_CHECK_EQ(done, 0);
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Renamed");
    CHILD_CHECK_EQ(text_at(form::kUses, 7), "17");
    // Two fields were edited, but both on record 1. The count is of records, so it is 1 and not 2.
    CHILD_CHECK_EQ(unsaved_changes(), 1);
  });
  // The second round comes through the Exit button and a capital N, where the first used Alt+X and
  // a small n.
  press(s, form::kExit).check([] { CHILD_CHECK(asking()); });
  s.type("N").check([] {
    CHILD_CHECK(!asking());
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Renamed");
  });
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Saved File")); });
  s.key(hl::kEnter).check([] { CHILD_CHECK_EQ(unsaved_changes(), 0); });
  // No answer is scripted after the save, so this leaving must go through without a question.
  end_editor(s);
  ChildResult r = run_editor(no_setup, s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  // Read back from disk after the editor has ended: the save must have written both edits, not
  // only cleared the count.
  ASSERT_TRUE(dagfile.load(kTree0, 6));
  auto* item = static_cast<ITEM_RECORD*>(dagfile.records[1]);
  EXPECT_EQ(std::string(item->name), "Renamed");
  EXPECT_EQ(item->uses, 17);
}

// Loading another slot asks first: no keeps the edits and opens no chooser,
// yes goes on to the chooser and the new slot.
TEST(Leaving, LoadingAnotherSlotAsksFirst) {
  ScratchDir dir;
  const std::string original = tree_to_edit().bytes();
  make_slot("save0", original, "Slot zero");
  make_slot("save1", typical_tree().bytes(), "Slot one");
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Renamed");
  press(s, form::kLoad).check([] {
    CHILD_CHECK(asking());
    CHILD_CHECK(screen_shows(kLoadQuestion));
  });
  s.type("n").check([] {
    CHILD_CHECK(!asking());
    // N must stop the load before the chooser opens, and the file field must still name save0.
    CHILD_CHECK(!screen_shows("Load Daggerfall Save Game"));
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Renamed");
    CHILD_CHECK_EQ(text_at(form::kFile, 30), "save0\\savetree.dat");
  });
  press(s, form::kLoad).check([] { CHILD_CHECK(asking()); });
  s.type("y").check([] { CHILD_CHECK(screen_shows("Load Daggerfall Save Game")); });
  press(s, form::slot_button(1)).check([] {
    CHILD_CHECK_EQ(text_at(form::kFile, 30), "save1\\savetree.dat");
    // The count starts again from the tree just loaded; the rename went with the old one.
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  end_editor(s);
  ChildResult r = run_editor(no_setup, s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  // The edit given up with Y must not have reached the file of save0.
  EXPECT_EQ(read_file(kTree0), original);
}

}  // namespace
