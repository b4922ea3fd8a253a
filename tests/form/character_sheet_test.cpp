// The character sheet (Alt+C): one character record at a time, each field
// stored exactly as the form's are, undone by Alt+U, held by the unsaved
// mark, the guard and the rescue, and followed by a sale's price.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// A character's body: every byte from a pattern, then its name (32 bytes as
// stored, end mark and all), statistics and gold.
std::string character(const std::string& name, const std::vector<int16_t>& stats, int32_t gold,
                      uint8_t seed) {
  // Nine bytes follow the decoded part, so a save that dropped or moved the remainder would show
  // in the file comparison.
  std::string b(kCharDecodedSize + 9, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = char(seed + i % 53);
  // Padding first and cutting afterwards gives 32 bytes for a name of any length: a short one is
  // filled with zeros, one of 32 bytes keeps no end mark.
  b.replace(kCharNameAt, 32, (name + std::string(32, '\0')).substr(0, 32));
  // Statistic i lies at kCharStatsAt + 2 * i, low byte first; -5 becomes 0xFFFB and is stored as
  // FB FF.
  for (size_t i = 0; i < stats.size(); ++i) b.replace(kCharStatsAt + 2 * i, 2, le16(uint16_t(stats[i])));
  b.replace(kCharGoldAt, 4, le32(uint32_t(gold)));
  return b;
}

// Records 0 and 3 are characters: the first with bytes after its name's end
// mark, the second with a name of 32 bytes and no end mark, a negative
// statistic and no gold; an item and an undecoded record between.
SaveTree two_characters() {
  SaveTree t;
  // The length 26 is given because the text holds a zero byte; a plain literal would stop after
  // "Hero" and lose the tail.
  t.record(3, character(std::string("Hero\0tail of an older name", 26),
                        {40, 45, 50, 55, 60, 65, 70, 75}, 500, 0x31));
  t.add_item(stock_item("Silver %it", 3, 0)).add_other(9, 40);
  t.record(3, character("Thirty-two letters of a long nam", {-5, 1, 2, 3, 4, 50, 6, 7}, 0, 0x41));
  t.add_last(std::string("\x10\x20 trailing", 11));
  return t;
}
// Record indices in two_characters. They must follow any change to the order in which it adds
// records.
constexpr int kFirstCharacter = 0, kSecondCharacter = 3;

// A tree of one character and no item at all.
SaveTree character_alone() {
  SaveTree t;
  // The gold of -1 is stored as four FF bytes, so looking at this sheet also passes through a
  // negative amount.
  t.record(3, character("Alone", {1, 2, 3, 4, 5, 6, 7, 8}, -1, 0x51));
  return t;
}

// In the order of the stored statistics, so index i names sheet::statistic(i); used here to build
// the case names.
const char* const kStatistics[8] = {"Strength", "Intelligence", "Willpower", "Agility",
                                    "Endurance", "Personality", "Speed", "Luck"};

// ---- One field edited -------------------------------------------------------

struct EditCase {
  // One text typed into one field and the bytes expected from it. `at` counts from the body's
  // start, and `bytes` covers just what changes, so the rest of the field must keep its old
  // contents.
  std::string name;
  int record;  // which character: kFirstCharacter or kSecondCharacter
  Cell field;
  std::string typed;
  size_t at;          // body offset of the field
  std::string bytes;  // what it holds after the save; empty: as it was
};
PRINTS_AS_ITS_NAME(EditCase)

std::vector<EditCase> edit_cases() {
  // The name cases expect the new text and its end mark and no more: "Renamed" overwrites eight
  // bytes, and the old "l of an older name" stays behind it. Forty letters are cut to 31, leaving
  // the last of the 32 bytes for the end mark. Gold is taken from -2147483648 to 2147483647; one
  // step further either way is refused, not clamped.
  std::vector<EditCase> cases = {
      {"Name", kFirstCharacter, sheet::kName, "Renamed", kCharNameAt, std::string("Renamed\0", 8)},
      {"NameOfTheSecond", kSecondCharacter, sheet::kName, "Short", kCharNameAt,
       std::string("Short\0", 6)},
      {"NameCutTo31", kFirstCharacter, sheet::kName, std::string(40, 'x'), kCharNameAt,
       std::string(31, 'x') + std::string("\0", 1)},
      {"GoldAtItsTop", kFirstCharacter, sheet::kGold, "2147483647", kCharGoldAt, le32(0x7FFFFFFF)},
      {"GoldAtItsBottom", kFirstCharacter, sheet::kGold, "-2147483648", kCharGoldAt,
       le32(0x80000000u)},
      {"GoldInHexadecimal", kSecondCharacter, sheet::kGold, "0x10", kCharGoldAt, le32(16)},
      {"GoldWithBlanksAround", kFirstCharacter, sheet::kGold, " 77 ", kCharGoldAt, le32(77)},
      {"GoldPastItsTopIsNotTaken", kFirstCharacter, sheet::kGold, "2147483648", kCharGoldAt, ""},
      {"GoldPastItsBottomIsNotTaken", kFirstCharacter, sheet::kGold, "-2147483649", kCharGoldAt,
       ""},
      {"GoldOfWordsIsNotTaken", kFirstCharacter, sheet::kGold, "rich", kCharGoldAt, ""},
      {"GoldEmptiedIsNotTaken", kFirstCharacter, sheet::kGold, "", kCharGoldAt, ""},
      {"GoldWithLettersAfterIsNotTaken", kFirstCharacter, sheet::kGold, "12abc", kCharGoldAt, ""},
      {"StrengthPastItsTopIsNotTaken", kFirstCharacter, sheet::statistic(0), "32768",
       kCharStatsAt, ""},
      {"LuckOfASignAloneIsNotTaken", kSecondCharacter, sheet::statistic(7), "-", kCharStatsAt + 14,
       ""},
  };
  // Both limits of a signed 16-bit value for all eight statistics, the upper on the first
  // character and the lower on the second, so an edit that lands in the wrong record or the
  // neighbouring statistic shows.
  for (int i = 0; i < 8; ++i) {
    const size_t at = kCharStatsAt + 2 * size_t(i);
    cases.push_back({std::string(kStatistics[i]) + "AtItsTop", kFirstCharacter,
                     sheet::statistic(i), "32767", at, le16(0x7FFF)});
    // -32768 is 0x8000, stored as 00 80.
    cases.push_back({std::string(kStatistics[i]) + "AtItsBottom", kSecondCharacter,
                     sheet::statistic(i), "-32768", at, le16(0x8000)});
  }
  return cases;
}

// Runs the test below once for each row of edit_cases.
class CharacterEdit : public ::testing::TestWithParam<EditCase> {};

// The field's bytes of that record change, and nothing else of the tree.
TEST_P(CharacterEdit, ChangesExactlyThatFieldOfThatRecord) {
  ScratchDir dir;
  const EditCase& c = GetParam();
  const SaveTree tree = two_characters();
  make_slot("save0", tree.bytes(), "Slot zero");
  // The script only collects keys and checks; nothing happens until run_editor plays it. Values a
  // check needs must therefore be captured by copy or outlive the run.
  hl::Script s;
  load_slot(s, 0);
  alt(s, 'c');
  // The sheet opens on the first character, so one Next reaches the second.
  if (c.record == kSecondCharacter) press(s, sheet::kNext);
  retype(s, c.field, c.typed);
  press(s, sheet::kClose);
  const bool changes = !c.bytes.empty();
  // Closing the sheet has stored the field by now. A text that was refused must not count as a
  // change, though the field was typed into.
  s.check([changes] { CHILD_CHECK_EQ(unsaved_changes(), changes ? 1 : 0); });
  // The refused texts are saved as well, so the comparison below proves that they reached no byte
  // of the file.
  save_and_confirm(s);
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));

  std::string expected = tree.bytes();
  if (changes) {
    const size_t record = c.record == kFirstCharacter ? 0 : 3;
    // body_offset finds the record's body in the file and c.at the field within it; just
    // c.bytes.size() bytes are replaced, so all others are held to their old values.
    expected.replace(tree.body_offset(record) + c.at, c.bytes.size(), c.bytes);
  }
  const std::string saved = read_file(kTree0);
  EXPECT_TRUE(saved == expected) << first_difference(saved, expected);
}

// The cases are built once, when the tests are registered, and CaseName names the tests after
// them.
INSTANTIATE_TEST_SUITE_P(Fields, CharacterEdit, ::testing::ValuesIn(edit_cases()), CaseName());

// A text the field cannot read shows the value it left once stored.
TEST(CharacterSheet, AFieldNotReadShowsItsValueAgain) {
  ScratchDir dir;
  make_slot("save0", two_characters().bytes(), "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  alt(s, 'c');
  // Two texts with different fates: "lots" is no number and leaves the 500, while "0x20" is read
  // as hexadecimal and comes back as 32.
  retype(s, sheet::kGold, "lots");
  retype(s, sheet::statistic(2), "0x20");
  // Moving to the other character stores the fields; its own gold of 0 shows that the refused text
  // did not travel along.
  press(s, sheet::kNext).check([] { CHILD_CHECK_EQ(text_at(sheet::kGold, 11), "0"); });
  press(s, sheet::kPrev).check([] {
    CHILD_CHECK_EQ(text_at(sheet::kGold, 11), "500");
    CHILD_CHECK_EQ(text_at(sheet::statistic(2), 7), "32");
  });
  press(s, sheet::kClose);
  // Statistic 2 did change, so the editor has an unsaved edit to give up on the way out.
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// ---- Looking only -------------------------------------------------------------

struct ViewCase {
  const char* name;
  // A plain function pointer: the tree is built when the test runs, and a lambda without captures
  // converts to it.
  SaveTree (*tree)();
  int characters;
};
PRINTS_AS_ITS_NAME(ViewCase)

class CharacterViewOnly : public ::testing::TestWithParam<ViewCase> {};

// Every character shown, in both directions and round again, closed both
// ways, then `then`: the tree on disk is byte for byte as it was.
void look_at_every_character(const ViewCase& c, const std::function<void(hl::Script&)>& then) {
  const std::string original = c.tree().bytes();
  make_slot("save0", original, "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  // The case is captured by copy, as the check runs later, inside run_editor.
  alt(s, 'c').check([c] {
    CHILD_CHECK_EQ(text_at(sheet::kCount, 30), "Character 1 of " + std::to_string(c.characters));
  });
  // One press more than there are characters, so the walk passes the end. With two it shows 2, 1,
  // 2, and the Prev loop then goes 1, 2, 1, back to the first.
  for (int i = 0; i <= c.characters; ++i) press(s, sheet::kNext);
  for (int i = 0; i <= c.characters; ++i) press(s, sheet::kPrev);
  press(s, sheet::kClose);
  // The second way out: Tab moves through the fields without typing, then Esc closes.
  alt(s, 'c').key(hl::kTab).key(hl::kTab).key(hl::kEsc);
  // Storing an unchanged field must not count as an edit, even where the stored name has bytes
  // after its end mark or no end mark at all.
  s.check([] {
    CHILD_CHECK(!screen_shows("[+] Unsaved edits"));
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  // Adds the caller's last steps; they have to end the editor, because the script is played next.
  then(s);
  expect_ended_normally(run_editor(no_setup, s));
  // Holds for both callers: after a save the tree was written anew with the same bytes, without
  // one it was not touched.
  EXPECT_TRUE(read_file(kTree0) == original) << first_difference(read_file(kTree0), original);
}

TEST_P(CharacterViewOnly, SavesTheTreeByteForByte) {
  ScratchDir dir;
  // A save with no edits still rewrites the file, so this compares the writer's output with the
  // original.
  look_at_every_character(GetParam(), [](hl::Script& s) { end_editor(save_and_confirm(s)); });
}

// Alt+X straight after looking does not ask (the script would run out).
TEST_P(CharacterViewOnly, LeavingDoesNotAsk) {
  ScratchDir dir;
  look_at_every_character(GetParam(), [](hl::Script& s) { end_editor(s); });
}

// The three trees cover one character among other records, two characters to move between, and a
// character with no item beside it.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CharacterViewOnly,
    ::testing::Values(ViewCase{"TypicalTree", [] { return typical_tree(); }, 1},
                      ViewCase{"TwoCharacters", two_characters, 2},
                      ViewCase{"CharacterAlone", character_alone, 1}),
    CaseName());

// Goes over both ends: Next on the last character returns to the first, and Prev on the first
// leads to the last.
TEST(CharacterSheet, NextAndPrevGoRoundTheCharacters) {
  ScratchDir dir;
  make_slot("save0", two_characters().bytes(), "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  alt(s, 'c').check([] {
    CHILD_CHECK_EQ(text_at(sheet::kCount, 30), "Character 1 of 2");
    CHILD_CHECK_EQ(text_at(sheet::kName, 31), "Hero");
    CHILD_CHECK_EQ(text_at(sheet::kGold, 11), "500");
    CHILD_CHECK_EQ(text_at(sheet::statistic(5), 7), "65");
  });
  press(s, sheet::kNext).check([] {
    CHILD_CHECK_EQ(text_at(sheet::kCount, 30), "Character 2 of 2");
    // The stored name has 32 bytes and no end mark; 31 of them are shown, so the final "m" is
    // missing here although the file keeps it.
    CHILD_CHECK_EQ(text_at(sheet::kName, 31), "Thirty-two letters of a long na");
    CHILD_CHECK_EQ(text_at(sheet::statistic(0), 7), "-5");
  });
  press(s, sheet::kNext).check([] { CHILD_CHECK_EQ(text_at(sheet::kCount, 30), "Character 1 of 2"); });
  press(s, sheet::kPrev).check([] { CHILD_CHECK_EQ(text_at(sheet::kCount, 30), "Character 2 of 2"); });
  press(s, sheet::kClose);
  // Nothing was typed, so the editor ends without asking about changes.
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

struct NoSheetCase {
  const char* name;
  // If false, the slot lies on disk but is not opened, which separates a save without characters
  // from no save at all.
  bool load;
  const char* says;
};
PRINTS_AS_ITS_NAME(NoSheetCase)

class CharacterNone : public ::testing::TestWithParam<NoSheetCase> {};

TEST_P(CharacterNone, TheWindowSaysSo) {
  ScratchDir dir;
  const NoSheetCase& c = GetParam();
  // A tree with one item and no character, so loading succeeds and just the sheet has nothing to
  // show.
  SaveTree t;
  t.add_item(stock_item("Dagger", 3, 0));
  make_slot("save0", t.bytes(), "Slot zero");
  hl::Script s;
  if (c.load) load_slot(s, 0);
  alt(s, 'c').check([c] {
    CHILD_CHECK(screen_shows("Character"));
    CHILD_CHECK(screen_shows(c.says));
  });
  // Enter closes the message; the later steps need the form back in front.
  s.key(hl::kEnter).check([] { CHILD_CHECK(!screen_shows("Character")); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// The same key gives a different message in each state, so both texts are matched in full.
INSTANTIATE_TEST_SUITE_P(
    Trees, CharacterNone,
    ::testing::Values(NoSheetCase{"NoCharacterRecord", true, "This save holds no character record."},
                      NoSheetCase{"NothingLoaded", false, "No save is loaded."}),
    CaseName());

// ---- Undo, the mark, the guard, the rescue, a sale ----------------------------

TEST(CharacterSheet, AltUPutsTheShownCharacterBack) {
  // Covers undo of an edit already stored by a move and of one still in the field. In both cases
  // it returns to the values as loaded and leaves the other character alone.
  ScratchDir dir;
  const std::string original = two_characters().bytes();
  make_slot("save0", original, "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  alt(s, 'c');
  retype(s, sheet::kGold, "999");
  retype(s, sheet::kName, "Other");
  // Leaving the sheet stores the gold and the name in record 0, so the undo further down has to
  // work on the record and not just on the fields.
  press(s, sheet::kNext);
  retype(s, sheet::statistic(1), "12");
  press(s, sheet::kPrev);
  // Stored on the move, undone on the key: the other character keeps its edit.
  alt(s, 'u').check([] {
    CHILD_CHECK_EQ(text_at(sheet::kGold, 11), "500");
    CHILD_CHECK_EQ(text_at(sheet::kName, 31), "Hero");
    // Two records were changed before the undo; the one left is the second character, with its 12.
    CHILD_CHECK_EQ(changed_records(), 1);
  });
  press(s, sheet::kNext);
  // An edit not yet stored is undone too.
  retype(s, sheet::statistic(1), "13");
  alt(s, 'u').check([] {
    // The result is 1, the loaded value, not the 12 stored on the earlier move: undo goes back to
    // the load, not by one step.
    CHILD_CHECK_EQ(text_at(sheet::statistic(1), 7), "1");
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  // Closing stores the fields once more, so a 13 left in the field would bring the mark back.
  press(s, sheet::kClose).check([] { CHILD_CHECK(!screen_shows("[+] Unsaved edits")); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == original);
}

TEST(CharacterSheet, TheMarkAndTheGuardHoldItsEdits) {
  ScratchDir dir;
  const std::string original = two_characters().bytes();
  make_slot("save0", original, "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  alt(s, 'c');
  // The loaded value is 55; the edit makes it 99, and typing 55 again later must clear the mark,
  // since changes are told by comparing contents and not by what was touched.
  retype(s, sheet::statistic(3), "99");
  press(s, sheet::kClose).check([] { CHILD_CHECK(screen_shows("[+] Unsaved edits")); });
  alt(s, 'x').check([] {
    CHILD_CHECK(screen_shows("Unsaved Changes"));
    CHILD_CHECK(screen_shows("1 record changed."));
  });
  // "n" refuses to leave, so the editor goes on with the edit still in place.
  s.type("n");
  alt(s, 'c');
  retype(s, sheet::statistic(3), "55");
  // Esc stores the field just as Close does: had it dropped the typed 55, the record would still
  // hold 99 and the mark would stay.
  s.key(hl::kEsc).check([] {
    CHILD_CHECK(!screen_shows("[+] Unsaved edits"));
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_TRUE(read_file(kTree0) == original);
}

// The two moments a signal can arrive: after the edit has reached the record, or while it is still
// just text in the open sheet.
struct RescueCase {
  const char* name;
  bool closed_first;  // the sheet closed before the signal, or still open with the edit typed
};
PRINTS_AS_ITS_NAME(RescueCase)

class CharacterRescue : public ::testing::TestWithParam<RescueCase> {};

TEST_P(CharacterRescue, ASignalKeepsTheCharacterEdit) {
  ScratchDir dir;
  const SaveTree tree = two_characters();
  make_slot("save0", tree.bytes(), "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  alt(s, 'c');
  retype(s, sheet::kGold, "1234");
  // With the sheet left open nothing has stored the 1234 yet, so the rescue must collect it from
  // the field.
  if (GetParam().closed_first) press(s, sheet::kClose);
  s.signal(SIGTERM);
  // The exit status follows the shell's convention of 128 plus the signal number: SIGTERM is 15,
  // so 143.
  expect_status(run_editor(no_setup, s), 128 + SIGTERM);
  // The edit goes to a separate rescue file; the save itself must keep its old bytes.
  EXPECT_TRUE(read_file(kTree0) == tree.bytes());
  std::string expected = tree.bytes();
  // The rescue is a whole tree, not just the changed record: 1234 is 0x04D2, stored as D2 04 00
  // 00, with the rest as it was.
  expected.replace(tree.body_offset(0) + kCharGoldAt, 4, le32(1234));
  const std::string rescue = read_file("save0/SAVETREE.DAT.relkit-rescue");
  EXPECT_TRUE(rescue == expected) << first_difference(rescue, expected);
}

INSTANTIATE_TEST_SUITE_P(Sheets, CharacterRescue,
                         ::testing::Values(RescueCase{"SheetClosed", true},
                                           RescueCase{"SheetOpen", false}),
                         CaseName());

// The price of the Silver Dagger (computed value 20, half of it 10) follows
// the sixth statistic as edited: 10 + 10 * (171 - 50) / 121 = 20.
TEST(CharacterSheet, ASaleFollowsTheEditedSixthStatistic) {
  ScratchDir dir;
  make_slot("save0", two_characters().bytes(), "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  alt(s, 'c');
  // 171 lies 121 above the base of 50, so the bonus is a full half. With the loaded 65 it would be
  // 10 * 15 / 121 = 1 in whole numbers and the price 11, so a total of 20 shows that the edited
  // value was used.
  retype(s, sheet::statistic(5), "171");
  // The sheet is closed first, which stores the statistic and returns to the form, where the Sell
  // button is.
  press(s, sheet::kClose);
  press(s, form::kSell).check([] {
    // Record 1 is the item in two_characters; index 0 is a character.
    ITEM_RECORD* item = item_at(1);
    CHILD_CHECK(item != nullptr);
    const int32_t half = item->compute_cost() / 2;
    // 121 / 121 stands for (171 - 50) / 121. Multiplying before dividing keeps the whole-number
    // arithmetic in the order of the formula above.
    const std::string text = "For a total of " + std::to_string(half + half * 121 / 121) + " gp";
    CHILD_CHECK(screen_shows(text));
  });
  s.type("y").check([] { CHILD_CHECK_EQ(total_cost, item_at(1)->cost); });
  // The sale and the statistic are both unsaved edits, so leaving has to give them up.
  leave_without_saving(s);
  expect_ended_normally(run_editor(no_setup, s));
}

// ---- Screens --------------------------------------------------------------------

TEST(CharacterSheet, ItsFrameAndFieldsAtTheirPlacesAndTheFormAsBeforeAfterIt) {
  ScratchDir dir;
  make_slot("save0", two_characters().bytes(), "Slot zero");
  hl::Script s;
  load_slot(s, 0);
  // Static, so that the checks can share it without capturing: one fills it, later ones compare
  // with it.
  static std::string before;
  s.check([] { before = whole_screen(); });
  alt(s, 'c').check([] {
    // The double-line corners of code page 437. Checking two opposite corners fixes both the
    // position and the size of the window.
    CHILD_CHECK_EQ(hl::text(sheet::kTopLeft.column, sheet::kTopLeft.row, 1), "\xC9");
    CHILD_CHECK_EQ(hl::text(sheet::kBottomRight.column, sheet::kBottomRight.row, 1), "\xBC");
    CHILD_CHECK_EQ(hl::text(34, 15, 11), " Character ");
    // The labels are right-aligned: column 24 + 5 and column 16 + 13 both end at 29. Statistics
    // take one row each, so Intelligence, index 1, is on row 24 and Luck, index 7, on row 30.
    CHILD_CHECK_EQ(text_at({24, 19}, 5), "Name:");
    CHILD_CHECK_EQ(text_at({24, 21}, 5), "Gold:");
    CHILD_CHECK_EQ(text_at({16, 24}, 13), "Intelligence:");
    CHILD_CHECK_EQ(text_at({24, 30}, 5), "Luck:");
    CHILD_CHECK_EQ(text_at({22, 33}, 8), "  Next");
    CHILD_CHECK_EQ(text_at({36, 33}, 8), "  Prev");
    CHILD_CHECK_EQ(text_at({50, 33}, 8), " Close");
    // The form's fields beside the window are untouched.
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Silver %it");
  });
  // Closed once from the second character with Esc and once from the first with Close; either way
  // the whole screen has to match the one before, so no part of the window may remain.
  press(s, sheet::kNext);
  s.key(hl::kEsc).check([] { CHILD_CHECK(whole_screen() == before); });
  alt(s, 'c');
  press(s, sheet::kClose).check([] { CHILD_CHECK(whole_screen() == before); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

}  // namespace
