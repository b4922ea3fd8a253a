// Selling and fixing items, through the whole editor.
#include <gtest/gtest.h>

#include "game/common/dagfile.h"
#include "game/editor/form.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// The editor in a child on the game folder made already: `s`, then the key
// that ends it.
ChildResult run_to_the_end(hl::Script& s) {
  end_editor(s);
  return run_editor([] {}, s);
}

// The same after a sale or a fix: leaving asks first, Y leaves.
ChildResult leave_unsaved(hl::Script& s) {
  leave_without_saving(s);
  return run_editor([] {}, s);
}

// The summary's last line, from the child's console output.
std::string total_line(const ChildResult& r) {
  // Text from the label up to the line break. With no line break after it, find gives npos and
  // substr takes the rest of the output; with no label the result is empty, so the caller's
  // comparison fails instead of substr throwing.
  size_t at = r.out.find("Total Cost of Items Sold = ");
  return at == std::string::npos ? "" : r.out.substr(at, r.out.find('\n', at) - at);
}

// One sale: the item, the character value that shifts the price, and the price expected in the
// prompt, in the letter's cost and in the total.
struct PriceCase {
  const char* name;
  ItemSpec item;
  int16_t stat5;  // -1: the save has no character
  long price;
  bool by_hot_key;
};
PRINTS_AS_ITS_NAME(PriceCase)

ItemSpec tanto() {
  ItemSpec s = stock_item("Tanto", 3, 1);  // 3 x 3 = 9
  return s;
}

class SalePrice : public ::testing::TestWithParam<PriceCase> {};

// The price, the prompt, the letter of credit on the form and in the total.
TEST_P(SalePrice, TurnsTheItemIntoALetterOfCredit) {
  ScratchDir dir;
  const PriceCase& c = GetParam();
  SaveTree t;
  if (c.stat5 >= 0) t.add_character(c.stat5);
  t.add_other(9, 20).add_item(c.item);
  make_slot("save0", t.bytes());
  const std::string prompt = "For a total of " + std::to_string(c.price) + " gp......[Y/N]?";
  const std::string item_line = "     " + c.item.name;
  hl::Script s;
  load_slot(s, 0);
  (c.by_hot_key ? alt(s, 's') : press(s, form::kSell)).check([prompt, item_line] {
    CHILD_CHECK(screen_shows("Sell Item"));
    CHILD_CHECK(screen_shows("Do you wish to sell the item:"));
    CHILD_CHECK(screen_shows(item_line));
    CHILD_CHECK(screen_shows(prompt));
  });
  // The checks run inside run_editor, which leave_unsaved calls before this body returns, so
  // holding c by reference is sound.
  s.type("y").check([&c] {
    CHILD_CHECK(!screen_shows("Sell Item"));
    // The item's index depends on whether a character record comes before it, so the record is
    // found through current_item and not by a fixed number.
    ITEM_RECORD* r = item_at(current_item);
    CHILD_CHECK(r != nullptr);
    // The letter carries the sale price as its stored cost, while its calculated cost below is 0.
    // That is why selling the letter again brings nothing.
    CHILD_CHECK_EQ(long(r->cost), c.price);
    CHILD_CHECK_EQ(r->group, 27);
    CHILD_CHECK_EQ(r->subgroup, 2);
    CHILD_CHECK_EQ(long(total_cost), c.price);
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Letter of Credit");
    CHILD_CHECK_EQ(text_at(form::kType, 31), "Letter of Credit");
    CHILD_CHECK_EQ(text_at(form::kCost, 11), std::to_string(c.price));
    CHILD_CHECK_EQ(text_at(form::kCalcCost, 11), "0");
    CHILD_CHECK_EQ(text_at(form::kWeight, 5), "0.00");
    CHILD_CHECK_EQ(text_at(form::kPicture, 15), "Deed to Townhou");  // 15 fit
    // All ten slots must read empty, which matters for the dagger: it goes into the sale with slot
    // 3 filled.
    for (int i = 0; i < 10; ++i) CHILD_CHECK_EQ(text_at(form::enchant(i), 35), "<none>");
  });
  ChildResult r = leave_unsaved(s);
  // A child that did not exit by itself has no useful status, so the test stops here and shows its
  // error output. Status 1 is what these tests expect from a normal end of the editor.
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(total_line(r), "Total Cost of Items Sold = " + std::to_string(c.price));
}

ItemSpec diamond() { return stock_item("Diamond", 14, 3); }  // 1000, not multiplied

// 8 x 3 + 4700 = 4724, and half of that is the 2362 expected below: the enchantment's value is
// part of what is halved.
ItemSpec enchanted_dagger() {
  ItemSpec s = stock_item("Fire Dagger", 3, 0);  // 8 x 3 + 4700
  s.enchantments[3] = 0x000E0002;
  return s;
}

// The base is half the calculated value, moved by the character's value. For 1000 that is 500 at
// 50, 706 at 100 and 294 at 0, a shift of 206 each way. For 9 the half is 4. The same proportion
// at 0 gives a shift between 1 and 2, and the expected 3 shows it cut to 1; rounding downward
// would give 2. A save without a character is priced as at 50.
INSTANTIATE_TEST_SUITE_P(
    Prices, SalePrice,
    ::testing::Values(PriceCase{"HalfAtFifty", diamond(), 50, 500, false},
                      PriceCase{"MoreAboveFifty", diamond(), 100, 706, true},
                      PriceCase{"LessBelowFifty", diamond(), 0, 294, false},
                      PriceCase{"WithoutACharacterHalf", diamond(), -1, 500, true},
                      PriceCase{"AnOddValueHalvesDown", tanto(), 50, 4, false},
                      PriceCase{"TheAdjustmentTruncatesTowardZero", tanto(), 0, 3, false},
                      PriceCase{"EnchantmentsCountAndTheSlotsEmpty", enchanted_dagger(), 50, 2362,
                                false}),
    CaseName());

// A name to show in the prompt, and the group and subgroup that select the kind whose name
// replaces %it.
struct NameCase {
  const char* name;
  std::string item_name;  // 32 bytes leave no terminator
  int16_t group, subgroup;
};
PRINTS_AS_ITS_NAME(NameCase)

class SaleText : public ::testing::TestWithParam<NameCase> {};

// %it stands for the kind's name as the Type list shows it; the text is cut
// to 101 characters, and its line on the screen to the prompt's inner width.
TEST_P(SaleText, ShowsTheNameWithItsPlaceholdersExpanded) {
  ScratchDir dir;
  const NameCase& c = GetParam();
  SaveTree t;
  t.add_character(50).add_item(stock_item(c.item_name, c.group, c.subgroup));
  make_slot("save0", t.bytes());

  // The form leaves a name it did not change whole, all 32 bytes of it.
  const std::string name = c.item_name.substr(0, 32);
  const std::string kind = item_types[find_item(c.group, c.subgroup)].name;
  std::string expanded;
  // Works out the expected text independently of the editor. A placeholder counts if its three
  // characters all lie within the 32 bytes: in the last case ten of them fill bytes 0 to 29, and
  // the "%i" in bytes 30 and 31 stays as plain text.
  for (size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 3, "%it") == 0 && i + 2 < 32) {
      expanded += kind;
      // Together with the loop's own step this passes over all three characters of the
      // placeholder.
      i += 2;
    } else {
      expanded += name[i];
    }
  }
  expanded = expanded.substr(0, 101);
  // A line too wide for the screen gets a window of 80 columns; its label
  // starts in column 3 and the frame is in column 80.
  const std::string line = ("     " + expanded).substr(0, 77);
  // True once the expanded text is longer than 72 characters, since five spaces and 72 characters
  // fill the 77 cells of columns 3 to 79. Thirty-two letters make a line of 37 and are not cut; a
  // text of 101 would need 106.
  const bool cut = line.size() < expanded.size() + 5;

  hl::Script s;
  load_slot(s, 0);
  press(s, form::kSell).check([line, cut] {
    // Takes the first row that holds the line; 0 means it was not found, as rows count from 1.
    int row = 0;
    for (int r = 1; r <= pc::screen_rows() && !row; ++r)
      if (hl::text(1, r, 80).find(line) != std::string::npos) row = r;
    CHILD_CHECK(row > 0);
    if (cut) {
      CHILD_CHECK_EQ(hl::text(3, row, 77), line);
      // The cell in column 80 must match the one a row higher, so a character of the name written
      // over the frame would show as a difference.
      CHILD_CHECK_EQ(hl::text(80, row, 1), hl::text(80, row - 1, 1));  // the frame, not text
      CHILD_CHECK_EQ(hl::text(2, row + 1, 78), std::string(78, ' '));  // nothing ran on
    }
  });
  // The character is record 0, so the item is record 1. Its group must be unchanged, as a sale
  // would have made it 27.
  s.type("n").check([&c] {
    CHILD_CHECK(!screen_shows("Sell Item"));
    CHILD_CHECK_EQ(item_at(1)->group, c.group);
    CHILD_CHECK_EQ(long(total_cost), 0L);
  });
  // Declining leaves nothing unsaved, so the editor can be ended without the question that follows
  // a sale.
  ChildResult r = run_to_the_end(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(total_line(r), "Total Cost of Items Sold = 0");
}

// The second name holds a percent sign and a broken "%i t", neither of which may be expanded. The
// last is 32 bytes long and grows past the 101 characters.
INSTANTIATE_TEST_SUITE_P(
    Names, SaleText,
    ::testing::Values(NameCase{"PlaceholderForTheKind", "Silver %it", 3, 0},
                      NameCase{"APercentSignStays", "100% pure %i t", 3, 0},
                      NameCase{"ThirtyTwoBytesWithoutTerminator", std::string(32, 'A'), 3, 0},
                      NameCase{"PlaceholdersBeyondTheBufferAreCut",
                               "%it%it%it%it%it%it%it%it%it%it%i", 6, 31}),
    CaseName());

// An item whose name expands to 100 characters and more: the prompt's line
// is cut at the window's inner edge, so while it is open its frame is whole
// and every cell outside it is what the form shows once it has closed.
TEST(Sale, AnOverLongTextStaysInsideThePromptWindow) {
  ScratchDir dir;
  SaveTree t;
  t.add_character(50).add_item(stock_item("%it%it%it%it%it%it%it%it%it%it%i", 6, 31));
  make_slot("save0", t.bytes());
  // Static, so that the two checks, which capture nothing, can share them. Both run in the same
  // child, and the second compares against what the first stored there.
  static std::string open_screen;
  static int top = 0, bottom = 0;
  hl::Script s;
  load_slot(s, 0);
  press(s, form::kSell).check([] {
    open_screen = whole_screen();
    for (int r = 1; r <= 50 && !top; ++r)
      if (hl::text(1, r, 80).find("Sell Item") != std::string::npos) top = r;
    // The search starts below the title row and stops at the first 0xC8 in column 1, taken as the
    // window's bottom edge.
    for (int r = top + 1; r <= 50 && !bottom; ++r)
      if (hl::cell(1, r).ch == 0xC8) bottom = r;
    // At least two rows must lie between the edges; otherwise the loop over the side frame could
    // pass without checking anything.
    CHILD_CHECK(top > 0 && bottom > top + 2);
    for (int r = top + 1; r < bottom; ++r) {
      CHILD_CHECK_EQ(int(hl::cell(1, r).ch), 0xBA);
      CHILD_CHECK_EQ(int(hl::cell(80, r).ch), 0xBA);
    }
  });
  s.type("n").check([] {
    const std::string closed = whole_screen();
    // whole_screen() is rows of 80 cells joined by line breaks.
    for (int r = 1; r <= 50; ++r) {
      // The window is as wide as the screen, so its rows are left out whole.
      if (r >= top && r <= bottom) continue;
      // Each row takes 81 characters with its line break, so row r starts at (r - 1) * 81: row 3
      // starts at 162.
      CHILD_CHECK_EQ(open_screen.substr(size_t(r - 1) * 81, 80), closed.substr(size_t(r - 1) * 81, 80));
    }
  });
  ChildResult r = run_to_the_end(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

TEST(Sale, DeclinedChangesNothing) {
  ScratchDir dir;
  SaveTree t;
  t.add_character(50).add_item(diamond());
  const std::string original = t.bytes();
  make_slot("save0", original);
  hl::Script s;
  load_slot(s, 0);
  press(s, form::kSell);
  s.type("n").check([] {
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Diamond");
    CHILD_CHECK_EQ(long(item_at(1)->cost), 100L);
  });
  // Saving after the refusal must write the tree back byte for byte, which would reveal a change
  // that the form does not show.
  press(s, form::kSave);
  s.key(hl::kEnter);
  ChildResult r = run_to_the_end(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(total_line(r), "Total Cost of Items Sold = 0");
  EXPECT_EQ(read_file(kTree0), original);
}

TEST(Sale, ALetterOfCreditSellsForNothing) {
  ScratchDir dir;
  ItemSpec letter = stock_item("Letter of Credit", 27, 2);
  // A stored cost that is not zero shows that the price comes from the calculated cost. The
  // character value of 100, which raises other prices, does not lift it from 0.
  letter.cost = 1234;
  letter.picture = letter.picture2 = 0x6888;
  SaveTree t;
  t.add_character(100).add_item(letter);
  make_slot("save0", t.bytes());
  hl::Script s;
  load_slot(s, 0);
  press(s, form::kSell).check([] { CHILD_CHECK(screen_shows("For a total of 0 gp......[Y/N]?")); });
  s.type("y").check([] {
    CHILD_CHECK_EQ(long(item_at(1)->cost), 0L);
    CHILD_CHECK_EQ(text_at(form::kCost, 11), "0");
  });
  ChildResult r = leave_unsaved(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(total_line(r), "Total Cost of Items Sold = 0");
}

// The first sale, of 500, is given up by loading the other slot. There 500 for the diamond and 4
// for the tanto make 504; a total carried over the load would end at 1004.
TEST(Sale, SalesAddUpAndALoadStartsTheTotalAgain) {
  ScratchDir dir;
  SaveTree t;
  t.add_character(50).add_item(diamond()).add_item(tanto());
  make_slot("save0", t.bytes());
  make_slot("save1", t.bytes());
  hl::Script s;
  load_slot(s, 0);
  press(s, form::kSell);
  s.type("y");
  press(s, form::kLoad).check([] { CHILD_CHECK(screen_shows("Unsaved Changes")); });
  // Agrees to drop the unsaved sale; the slot is chosen afterwards.
  s.type("y");
  press(s, form::slot_button(1)).check([] { CHILD_CHECK_EQ(long(total_cost), 0L); });
  press(s, form::kSell);
  s.type("y");
  press(s, form::kNext);
  press(s, form::kSell);
  s.type("y").check([] { CHILD_CHECK_EQ(long(total_cost), 504L); });
  ChildResult r = leave_unsaved(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(total_line(r), "Total Cost of Items Sold = 504");
}

struct UndoneSaleCase {
  const char* name;
  // s: sell the shown item and agree, u: Alt+U, n and p: the next and the
  // previous item (PgUp, PgDn), w: save and confirm.
  const char* steps;
  long total;
  bool unsaved;  // edits left when the editor ends
};
PRINTS_AS_ITS_NAME(UndoneSaleCase)

class UndoneSale : public ::testing::TestWithParam<UndoneSaleCase> {};

// An undone sale is no sale: the total the editor ends with counts each sale
// that is still on its item, or was saved, once.
TEST_P(UndoneSale, CountsOnlyTheSalesThatStand) {
  ScratchDir dir;
  const UndoneSaleCase& c = GetParam();
  SaveTree t;
  t.add_character(50).add_item(diamond()).add_item(tanto());  // 500 and 4 gp
  make_slot("save0", t.bytes());
  static long want;
  want = c.total;
  hl::Script s;
  load_slot(s, 0);
  for (const char* step = c.steps; *step; ++step) {
    switch (*step) {
      case 's': press(s, form::kSell); s.type("y"); break;
      case 'u': alt(s, 'u'); break;
      case 'n': s.key(hl::kPgUp); break;
      case 'p': s.key(hl::kPgDn); break;
      case 'w': save_and_confirm(s); break;
      default: ADD_FAILURE() << "no step " << *step; break;
    }
  }
  s.check([] { CHILD_CHECK_EQ(long(total_cost), want); });
  ChildResult r = c.unsaved ? leave_unsaved(s) : run_to_the_end(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(total_line(r), "Total Cost of Items Sold = " + std::to_string(c.total));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, UndoneSale,
    ::testing::Values(UndoneSaleCase{"SoldThenUndone", "su", 0, false},
                      UndoneSaleCase{"SoldUndoneSoldUndone", "susu", 0, false},
                      UndoneSaleCase{"ThreeTimesSoldAndUndone", "sususu", 0, false},
                      UndoneSaleCase{"SoldUndoneAndSoldAgain", "sus", 500, true},
                      UndoneSaleCase{"TheLetterSoldAgainThenUndone", "ssu", 0, false},
                      UndoneSaleCase{"AnUndoneItemLeavesTheOthersSale", "snspu", 4, true},
                      UndoneSaleCase{"BothUndoneInTurn", "snsupu", 0, false},
                      UndoneSaleCase{"ASavedSaleStaysCounted", "swu", 500, false},
                      UndoneSaleCase{"UndoneSoldAgainAndSaved", "suswu", 500, false},
                      UndoneSaleCase{"ASaleAfterASaveUndoneAlone", "swnsu", 500, false},
                      UndoneSaleCase{"ASavedSaleSoldAgainAsALetter", "swsu", 500, false}),
    CaseName());

TEST(Sale, NothingIsAskedWithoutASave) {
  ScratchDir dir;
  hl::Script s;
  // A check that something is absent would also pass if made too early, so the editor idles first.
  // The button and the hot key are both tried.
  press(s, form::kSell).idle(2).check([] { CHILD_CHECK(!screen_shows("Sell Item")); });
  alt(s, 's').idle(2).check([] { CHILD_CHECK(!screen_shows("Sell Item")); });
  ChildResult r = run_to_the_end(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

TEST(Fix, SetsTheUsesToTheMaximumAndTheRecordTakesItOnLeaving) {
  ScratchDir dir;
  ItemSpec worn = stock_item("Worn Sword", 3, 7);
  worn.uses = 3;
  worn.max_uses = 20;
  SaveTree t;
  t.add_character(50).add_item(worn).add_item(diamond());
  make_slot("save0", t.bytes());
  hl::Script s;
  load_slot(s, 0).check([] { CHILD_CHECK_EQ(text_at(form::kUses, 7), "3"); });
  // The fix changes the text on the form and not yet the record, which still holds 3.
  press(s, form::kFix).check([] {
    CHILD_CHECK_EQ(text_at(form::kUses, 7), "20");
    CHILD_CHECK_EQ(item_at(1)->uses, 3);
  });
  // Moving to the other item is what stores the form's 20 in the record. With two items in the
  // tree, the next key comes back to the first, where both can be compared.
  press(s, form::kNext);
  s.key(hl::kPgDn).check([] {
    CHILD_CHECK_EQ(current_item, 1);
    CHILD_CHECK_EQ(item_at(1)->uses, 20);
    CHILD_CHECK_EQ(text_at(form::kUses, 7), "20");
  });
  // Fixing an item already at its maximum, this time by hot key, must leave it at 20.
  alt(s, 'f').check([] { CHILD_CHECK_EQ(text_at(form::kUses, 7), "20"); });
  ChildResult r = leave_unsaved(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

TEST(Fix, WithNothingShownCopiesAnEmptyText) {
  ScratchDir dir;
  hl::Script s;
  press(s, form::kFix).check([] {
    // Building a string from a null pointer is undefined, so null becomes "?", which fails the
    // comparison instead of crashing the child.
    CHILD_CHECK_EQ(std::string(usage.text ? usage.text : "?"), "");
    CHILD_CHECK_EQ(current_item, -1);
  });
  // With no item there is nothing to change, so the editor ends without asking about unsaved
  // changes.
  ChildResult r = run_to_the_end(s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

}  // namespace
