// The enchantment chooser behind the slot buttons, through the whole editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// The value of an enchant_types row as a slot holds it.
int32_t slot_value(short row) {
  return slot_word(enchant_types[row].kind, enchant_types[row].param);
}

bool chooser_open() { return screen_shows("Edit Enchantment"); }

constexpr int32_t kUnknownKind = 999;  // kind 999, param 0

// One item (record 1) whose slots 0 (empty), 1 (Fireball) and 2 (unknown)
// the tests use.
SaveTree one_item_tree() {
  ItemSpec s = stock_item("Test Blade", 3, 7);
  // Kind 2 in the low half and param 14 in the high half, just as 999 is kind 999 with param 0.
  s.enchantments[1] = 0x000E0002;
  s.enchantments[2] = kUnknownKind;
  SaveTree t;
  // The character is record 0, which makes the blade record 1; the second item gives Next
  // somewhere to go.
  t.add_character(50).add_item(s).add_item(stock_item("Other", 3, 0));
  return t;
}

// Writes into the current directory, so a ScratchDir must exist first.
void one_item_slot() { make_slot("save0", one_item_tree().bytes()); }

// Calls on the script only queue steps, which play in order once run_editor starts the editor in a
// child process. The editor's memory is therefore examined inside check(); the parent sees how the
// child ended and the files it left.
TEST(Enchantment, AnEmptySlotOpensOnNoneAndTakesTheChosenEntry) {
  ScratchDir dir;
  one_item_slot();
  hl::Script s;
  load_slot(s, 0);
  press(s, form::enchant_button(0)).check([] {
    CHILD_CHECK(chooser_open());
    // The empty choice follows the last entry, so its index equals the entry count: 342 + 6 = 348.
    CHILD_CHECK_EQ(enchant_list.selected, NUM_ENCHANT_TYPES);
    CHILD_CHECK_EQ(text_at(form::kChangeFrom, 35), "<none>");
  });
  // The list opened with "<none>" six rows down: its first row is entry 342.
  press(s, form::list_row(0)).check([] { CHILD_CHECK_EQ(enchant_list.selected, 342); });
  press(s, form::kOk).check([] {
    CHILD_CHECK(!chooser_open());
    CHILD_CHECK_EQ(enchant_values[0], slot_value(342));
    CHILD_CHECK_EQ(text_at(form::enchant(0), 35), enchant_types[342].name);
    CHILD_CHECK(text_at(form::enchant_caption(0), 8).find("Add") != std::string::npos);
    CHILD_CHECK_EQ(item_at(1)->enchantments[0], -1);  // until the form is stored
  });
  // Going to the other item stores the form into record 1; PgDn comes back to it, now with a
  // filled slot.
  press(s, form::kNext);
  s.key(hl::kPgDn).check([] {
    CHILD_CHECK_EQ(current_item, 1);
    CHILD_CHECK_EQ(item_at(1)->enchantments[0], slot_value(342));
    CHILD_CHECK(text_at(form::enchant_caption(0), 8).find("Change") != std::string::npos);
  });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

struct UnknownCase {
  const char* name;
  bool ok;
  int32_t value;        // the slot afterwards
  const char* text;     // the slot's text afterwards
};
PRINTS_AS_ITS_NAME(UnknownCase)

class UnknownEnchantment : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownEnchantment, OpensOnTheFirstEntry) {
  ScratchDir dir;
  one_item_slot();
  const UnknownCase& c = GetParam();
  hl::Script s;
  load_slot(s, 0).check([] { CHILD_CHECK_EQ(text_at(form::enchant(2), 35), "??? Unknown Enchantment ???"); });
  press(s, form::enchant_button(2)).check([] {
    // No entry has kind 999, so the selection falls back to entry 0 while the label still names
    // what the slot holds. Ok without another choice therefore overwrites the slot.
    CHILD_CHECK_EQ(enchant_list.selected, 0);
    CHILD_CHECK_EQ(text_at(form::kChangeFrom, 35), "??? Unknown Enchantment ???");
  });
  // This check runs later, during run_editor; capturing c by reference works because the parameter
  // lives until the test ends.
  press(s, c.ok ? form::kOk : form::kCancel).check([&c] {
    CHILD_CHECK(!chooser_open());
    CHILD_CHECK_EQ(enchant_values[2], c.value);
    CHILD_CHECK_EQ(text_at(form::enchant(2), 35), c.text);
  });
  // Ok changed the slot; Cancel left the record as it was loaded.
  if (c.ok)
    leave_without_saving(s);
  else
    end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// 0x00040000 is kind 0 with param 4, the word of entry 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnknownEnchantment,
    ::testing::Values(UnknownCase{"CancelKeepsIt", false, kUnknownKind, "??? Unknown Enchantment ???"},
                      UnknownCase{"OkTakesTheFirstEntry", true, 0x00040000, "Cast Used: Levitate"}),
    CaseName());

// Tab brings the focus to the list, End selects "<none>", Enter confirms it.
TEST(Enchantment, ConfirmingNoneInTheListEmptiesTheSlot) {
  ScratchDir dir;
  one_item_slot();
  hl::Script s;
  load_slot(s, 0);
  press(s, form::enchant_button(1)).check([] {
    CHILD_CHECK_EQ(enchant_list.selected, find_enchantment(0x000E0002));
    CHILD_CHECK_EQ(text_at(form::kChangeFrom, 35), "Cast Strikes: Fireball");
  });
  s.key(hl::kTab).key(hl::kTab).key(hl::kTab).key(hl::kEnd).check([] {
    CHILD_CHECK(chooser_open());
    CHILD_CHECK_EQ(enchant_list.selected, NUM_ENCHANT_TYPES);
  });
  s.key(hl::kEnter).check([] {
    CHILD_CHECK(!chooser_open());
    CHILD_CHECK_EQ(enchant_values[1], -1);
    CHILD_CHECK_EQ(text_at(form::enchant(1), 35), "<none>");
  });
  // Save stores the form into record 1 as well as writing the file, so end_editor later finds
  // nothing unsaved.
  press(s, form::kSave);
  s.key(hl::kEnter).check([] {
    CHILD_CHECK_EQ(item_at(1)->enchantments[1], -1);
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  // Slot 1 lies one 4-byte word past the start of the enchantments, and -1 is stored as four FF
  // bytes.
  EXPECT_EQ(read_file(kTree0).substr(one_item_tree().body_offset(1) + kItemEnchantmentsAt + 4, 4),
            std::string(4, '\xFF'));
}

TEST(Enchantment, ADoubleClickOnAnEntryClosesLikeOk) {
  ScratchDir dir;
  one_item_slot();
  hl::Script s;
  load_slot(s, 0);
  press(s, form::enchant_button(0));
  // The first click selects the row, the second on the same row confirms it. With entry 342 in row
  // 0, row 2 is entry 344.
  press(s, form::list_row(2));
  press(s, form::list_row(2)).check([] {
    CHILD_CHECK(!chooser_open());
    CHILD_CHECK_EQ(enchant_values[0], slot_value(344));
  });
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

TEST(Enchantment, EscapeLeavesTheChooserOpenAndClosingRestoresTheScreen) {
  ScratchDir dir;
  one_item_slot();
  hl::Script s;
  static std::string before;  // lives in the child
  load_slot(s, 0).move(form::enchant_button(1).column, form::enchant_button(1).row).check([] {
    before = whole_screen();
  });
  press(s, form::enchant_button(1));
  // The idle turns give the editor time to act on Esc, so a chooser that closed late would be
  // noticed.
  s.key(hl::kEsc).idle(3).check([] { CHILD_CHECK(chooser_open()); });
  press(s, form::kCancel).check([] {
    CHILD_CHECK(!chooser_open());
    // Comparing the whole screen catches a leftover cell anywhere the chooser was drawn.
    CHILD_CHECK_EQ(whole_screen(), before);
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// Ok on the entry the slot already stands for writes nothing: the slot keeps
// its kind and parameter (an entry for any parameter would store -1 in the
// high half), the mark stays off, and a save gives the tree as loaded.
struct UnchangedCase {
  const char* name;
  int slot;
  int32_t stored;
  bool move_away_and_back;  // Down and Up in the list before confirming
};
PRINTS_AS_ITS_NAME(UnchangedCase)

class UnchangedChoice : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(UnchangedChoice, KeepsTheSlotsBytes) {
  ScratchDir dir;
  const UnchangedCase& c = GetParam();
  ItemSpec item = stock_item("Test Blade", 3, 7);
  item.enchantments[c.slot] = c.stored;
  SaveTree t;
  t.add_character(50).add_item(item).add_item(stock_item("Other", 3, 0));
  make_slot("save0", t.bytes());
  const std::string original = read_file(kTree0);
  hl::Script s;
  load_slot(s, 0);
  press(s, form::enchant_button(c.slot)).check([] { CHILD_CHECK(chooser_open()); });
  if (c.move_away_and_back) {
    s.key(hl::kTab).key(hl::kTab).key(hl::kTab).key(hl::kDown).key(hl::kUp);
    s.key(hl::kEnter);
  } else {
    press(s, form::kOk);
  }
  s.idle().check([&c] {
    CHILD_CHECK(!chooser_open());
    CHILD_CHECK_EQ(enchant_values[c.slot], c.stored);
    CHILD_CHECK(!screen_shows("[+] Unsaved edits"));
    CHILD_CHECK_EQ(unsaved_mark(), 0);
  });
  save_and_confirm(s);
  end_editor(s);  // no question: nothing is unsaved
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file(kTree0), original);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, UnchangedChoice,
    ::testing::Values(
        UnchangedCase{"AnyParameterEntryOk", 3, 0x0000000C, false},
        UnchangedCase{"AnyParameterEntryMovedAwayAndBack", 3, 0x0000000C, true},
        UnchangedCase{"AnyParameterEntryWithAParameter", 4, 0x0007000C, false},
        UnchangedCase{"ExactEntryOk", 1, 0x000E0002, false},
        UnchangedCase{"EmptySlotOk", 0, -1, false}),
    CaseName());

// The wheel over the chooser's list steps it as Up and Down do, whatever
// entry it opened on: an empty slot opens on "<none>", the last entry, in
// mid-page, and a step towards the user leaves the page where it is.
struct ChooserWheelCase {
  const char* name;
  int slot;
  int steps;    // negative away from the user
  int presses;  // the keys that do the same: negative Up, positive Down
};
PRINTS_AS_ITS_NAME(ChooserWheelCase)

class ChooserWheel : public ::testing::TestWithParam<ChooserWheelCase> {};

// Selection, page, thumb and the rows drawn, written where the parent reads them.
void write_list_stands(const char* path) {
  std::string text = std::to_string(enchant_list.selected) + " " +
                     std::to_string(enchant_list.top) + " " +
                     std::to_string(enchant_list.bar->button_y) + "\n" +
                     hl::rect(enchant_list.x, enchant_list.y, enchant_list.width,
                              enchant_list.height);
  write_file(path, text);
}

// The chooser of `slot` opened in a fresh editor, `moves` run on it, and how
// its list then stands; and how it stood when it opened.
std::string chooser_after(int slot, const std::function<void(hl::Script&)>& moves,
                          std::string* opened) {
  hl::Script s;
  load_slot(s, 0);
  press(s, form::enchant_button(slot)).check([] { write_list_stands("opened.txt"); });
  moves(s);
  s.idle().check([] { write_list_stands("after.txt"); });
  press(s, form::kCancel);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  *opened = read_file("opened.txt");
  return read_file("after.txt");
}

TEST_P(ChooserWheel, StepsAsTheArrowKeysDo) {
  ScratchDir dir;
  one_item_slot();
  const ChooserWheelCase& c = GetParam();
  std::string opened_for_wheel, opened_for_keys;
  const std::string by_wheel = chooser_after(c.slot, [&c](hl::Script& s) {
    s.wheel(form::list_row(4).column, form::list_row(4).row, c.steps);
  }, &opened_for_wheel);
  const std::string by_keys = chooser_after(c.slot, [&c](hl::Script& s) {
    s.key(hl::kTab).key(hl::kTab).key(hl::kTab);
    for (int k = 0; k < std::abs(c.presses); ++k) s.key(c.presses < 0 ? hl::kUp : hl::kDown);
  }, &opened_for_keys);
  ASSERT_EQ(opened_for_wheel, opened_for_keys);
  EXPECT_EQ(by_wheel, by_keys);
  int selected_before = 0, top_before = 0, selected = 0, top = 0;
  sscanf(opened_for_wheel.c_str(), "%d %d", &selected_before, &top_before);
  sscanf(by_wheel.c_str(), "%d %d", &selected, &top);
  EXPECT_EQ(selected - selected_before, c.presses);
  if (c.steps > 0) {
    EXPECT_GE(top, top_before) << "never backwards";
  }
  if (c.steps < 0) {
    EXPECT_LE(top, top_before) << "never backwards";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ChooserWheel,
    ::testing::Values(ChooserWheelCase{"EmptySlotTowardsTheUserStays", 0, 1, 0},
                      ChooserWheelCase{"EmptySlotAwayFromTheUser", 0, -3, -3},
                      ChooserWheelCase{"FilledSlotTowardsTheUser", 1, 8, 8},
                      ChooserWheelCase{"FilledSlotAwayFromTheUser", 1, -8, -8}),
    CaseName());

TEST(Enchantment, TheSlotButtonsDoNothingWithoutASave) {
  ScratchDir dir;
  hl::Script s;
  // With no load_slot before it, the press meets a form without an item; the idle turns leave time
  // for a chooser to appear.
  press(s, form::enchant_button(0)).idle(2).check([] { CHILD_CHECK(!chooser_open()); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

}  // namespace
