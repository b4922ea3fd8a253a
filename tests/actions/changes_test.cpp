// The list of changes (Alt+D): exactly the fields changed since the load or
// the save, in record order, as the form shows them; a line shows its
// record; the "Unsaved Changes" question counts the records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/changes.h"
#include "game/editor/form.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// The window's list: its first row, where an entry's text starts.
constexpr int kListRow = 9, kListColumn = 5;
constexpr Cell kChangesTopLeft{2, 7}, kChangesBottomRight{79, 42};

// Three items edited, one sold, the character's gold: the typical tree's
// items are at 1, 3, 4 and 6, its character at 0.
hl::Script& make_changes(hl::Script& s) {
  load_slot(s, 0);
  retype(s, form::kCost, "999", 12);  // record 1
  s.key(hl::kPgUp);
  retype(s, form::kUses, "7", 8);  // record 3
  s.key(hl::kPgUp);
  retype(s, form::kName, "Ring");  // record 4
  s.key(hl::kPgUp);
  press(s, form::kSell).type("y");  // record 6
  alt(s, 'c');
  retype(s, sheet::kGold, "900");
  return press(s, sheet::kClose);
}

// The lines the list must hold; the sale's price is the Diamond's cost after it.
std::vector<std::string> expected_lines() {
  return {
      "   0 Hero               Gold      500 -> 900",
      "   1 Silver %it         Cost      100 -> 999",
      "   3 Old Cuirass        Uses      10 -> 7",
      "   4 Ring of Khajiit    Name      Ring of Khajiit -> Ring",
      "   6 Diamond            sold for " + std::to_string(item_at(6)->cost),
  };
}

TEST(Changes, ListExactlyTheFieldsChangedInRecordOrder) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Slot zero");
  hl::Script s;
  make_changes(s);
  alt(s, 'd').check([] {
    const std::vector<std::string> want = expected_lines();
    std::vector<std::string> got;
    for (const ChangeLine& line : unsaved_change_lines()) got.push_back(line.text);
    CHILD_CHECK(got == want);
    for (size_t i = 0; i < want.size(); ++i)
      CHILD_CHECK_EQ(text_at({kListColumn, kListRow + int(i)}, 72), want[i]);
    CHILD_CHECK_EQ(text_at({kListColumn, kListRow + int(want.size())}, 72), "");
  });
  s.key(hl::kEsc);
  alt(s, 'x').check([] {
    CHILD_CHECK(screen_shows("Unsaved Changes"));
    CHILD_CHECK(screen_shows("5 records changed."));
  });
  s.type("y");
  expect_ended_normally(run_editor(no_setup, s));
}

struct ShowCase {
  const char* name;
  int line;
  int record;
  bool double_click;
};
PRINTS_AS_ITS_NAME(ShowCase)

class ChangesShow : public ::testing::TestWithParam<ShowCase> {};

// Enter (or a double click) on a line closes the window on its record: the
// form for an item, the character sheet for the character.
TEST_P(ChangesShow, ALineShowsItsRecord) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Slot zero");
  const ShowCase& c = GetParam();
  hl::Script s;
  make_changes(s);
  alt(s, 'd');
  if (c.double_click) {
    press(s, {kListColumn + 3, kListRow + c.line});
    press(s, {kListColumn + 3, kListRow + c.line});
  } else {
    for (int i = 0; i < c.line; ++i) s.key(hl::kDown);
    s.key(hl::kEnter);
  }
  s.check([c] {
    CHILD_CHECK(!screen_shows(" Changes "));
    if (c.record == 0) {
      CHILD_CHECK(screen_shows("Character 1 of 1"));
      CHILD_CHECK_EQ(text_at(sheet::kGold, 11), "900");
    } else {
      CHILD_CHECK_EQ(current_item, c.record);
      char label[32];
      snprintf(label, sizeof label, "Record %3d of %3d", c.record, int(dagfile.num_records));
      CHILD_CHECK_EQ(text_at(form::kRecord, 17), label);
    }
  });
  if (c.record == 0) s.key(hl::kEsc);
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

INSTANTIATE_TEST_SUITE_P(Lines, ChangesShow,
                         ::testing::Values(ShowCase{"TheCharacter", 0, 0, false},
                                           ShowCase{"TheFirstItem", 1, 1, false},
                                           ShowCase{"AnItemBetween", 2, 3, false},
                                           ShowCase{"TheRenamedItem", 3, 4, false},
                                           ShowCase{"TheSoldItem", 4, 6, false},
                                           ShowCase{"AnItemByDoubleClick", 2, 3, true},
                                           ShowCase{"TheCharacterByDoubleClick", 0, 0, true}),
                         CaseName());

struct EmptyCase {
  const char* name;
  void (*after)(hl::Script& s);
};
PRINTS_AS_ITS_NAME(EmptyCase)

class ChangesNone : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(ChangesNone, SaysThereAreNone) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Slot zero");
  hl::Script s;
  GetParam().after(s);
  alt(s, 'd').check([] {
    CHILD_CHECK(screen_shows(" Changes "));
    CHILD_CHECK(screen_shows("No changes since the save was loaded"));
    CHILD_CHECK(unsaved_change_lines().empty());
  });
  s.key(hl::kEnter);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ChangesNone,
    ::testing::Values(EmptyCase{"JustLoaded", [](hl::Script& s) { load_slot(s, 0); }},
                      EmptyCase{"AfterSave",
                                [](hl::Script& s) {
                                  make_changes(s);
                                  save_and_confirm(s);
                                }},
                      EmptyCase{"EditsPutBack",
                                [](hl::Script& s) {
                                  load_slot(s, 0);
                                  retype(s, form::kCost, "999", 12);
                                  retype(s, form::kCost, "100", 12);
                                  alt(s, 'c');
                                  retype(s, sheet::kGold, "900");
                                  alt(s, 'u').key(hl::kEsc);
                                }}),
    CaseName());

// The window's frame at its place; the form as it was once it closes.
TEST(Changes, TheFormIsAsBeforeOnceTheWindowCloses) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Slot zero");
  static std::string before;
  hl::Script s;
  make_changes(s);
  s.idle().check([] { before = whole_screen(); });
  alt(s, 'd').check([] {
    CHILD_CHECK_EQ(hl::text(kChangesTopLeft.column, kChangesTopLeft.row, 1), "\xC9");
    CHILD_CHECK_EQ(hl::text(kChangesBottomRight.column, kChangesBottomRight.row, 1), "\xBC");
    CHILD_CHECK_EQ(hl::text(36, 7, 9), " Changes ");
    CHILD_CHECK(screen_shows("Enter or a double click shows the record; Escape closes."));
  });
  s.key(hl::kDown).key(hl::kEsc).check([] { CHILD_CHECK(whole_screen() == before); });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

}  // namespace
