// The real relkit binary in a pseudo-terminal on a generated game folder, as
// a player uses it: load a slot with the mouse, edit an item, change an
// enchantment, sell another item, save, leave; then the files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/common/dagfile.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_session.h"
#include "tools/demo_trees.h"

namespace {

using e2e::VtermSession;

// Clicks a field, goes to its end and types a new text over the old one.
// Keys and the mouse are separate queues in the program, so the keys wait
// until the field shows its cursor, as a person's would.
bool retype(VtermSession& s, int column, int row, const std::string& text) {
  click(s, column, row);
  // Rows passed to click count from 1 while the cursor's row counts from 0, hence row - 1. Only
  // the row is compared, not the column.
  if (!s.wait_until([&] { return s.cursor_visible() && s.cursor().row == row - 1; })) return false;
  s.key(VTERM_KEY_END);
  // Backspacing from the end removes up to 32 characters; a longer old text would keep its
  // beginning in front of the new one.
  for (int i = 0; i < 32; ++i) s.key(VTERM_KEY_BACKSPACE);
  s.type(text);
  return true;
}

bool shows(VtermSession& s, const std::string& text) { return s.find(text); }

// Where two files differ, for a failure message: offsets and bytes.
std::string differences(const std::string& a, const std::string& b) {
  std::string out;
  char line[96];
  int shown = 0;
  if (a.size() != b.size()) {
    snprintf(line, sizeof line, "sizes %zu and %zu\n", a.size(), b.size());
    out += line;
  }
  // Only the length both files share is compared, and the list stops after 40 differing bytes, so
  // a shifted file does not flood the message.
  for (size_t i = 0; i < std::min(a.size(), b.size()) && shown < 40; ++i) {
    if (a[i] == b[i]) continue;
    // The cast through uint8_t keeps a byte of 0x80 or more at two digits; a signed char would be
    // sign-extended and print as FFFFFF80. The first argument is the actual file, the second the
    // expected one.
    snprintf(line, sizeof line, "  at %zu: %02X, expected %02X\n", i, unsigned(uint8_t(a[i])),
             unsigned(uint8_t(b[i])));
    out += line;
    ++shown;
  }
  return out;
}

// Searches in a circle from the record after start and looks at start itself last: with 5 records
// and start 3 the order is 4, 0, 1, 2, 3. A lone item is therefore its own successor, and -1 means
// there is no loaded item at all.
int16_t next_item(int16_t start) {
  for (int16_t k = 1; k <= dagfile.num_records; ++k) {
    int16_t i = int16_t((start + k) % dagfile.num_records);
    BASE_RECORD* r = dagfile.records[i];
    if (r && r->type == RECORD_ITEM && r->loaded) return i;
  }
  return -1;
}

// Gives the first loaded character record, counting from record 0, or -1 if there is none.
int16_t character() {
  for (int16_t i = 0; i < dagfile.num_records; ++i) {
    BASE_RECORD* r = dagfile.records[i];
    if (r && r->type == RECORD_CHARACTER && r->loaded) return i;
  }
  return -1;
}

// Where the editor shows and takes things (columns and rows from 1).
constexpr int kButtonColumn = 73;
constexpr int kLoadRow = 34, kSaveRow = 38, kSellRow = 9;
constexpr int kSlot0Column = 11, kSlot0Row = 14;

// The program started on its empty form, then Load: the slot chooser opens.
::testing::AssertionResult open_the_chooser(VtermSession& s) {
  if (!s.started()) return ::testing::AssertionFailure() << "the program did not start";
  if (!s.wait_for_text(4, 47, "<none>"))
    return ::testing::AssertionFailure() << "no empty form\n" << s.screen_text();
  click(s, kButtonColumn, kLoadRow);
  if (!s.wait_until([&] { return shows(s, "Load Daggerfall Save Game"); }))
    return ::testing::AssertionFailure() << "no slot chooser\n" << s.screen_text();
  return ::testing::AssertionSuccess();
}

// Save, and Enter on the message that it saved.
::testing::AssertionResult save_and_confirm(VtermSession& s) {
  click(s, kButtonColumn, kSaveRow);
  if (!s.wait_until([&] { return shows(s, "Successfully saved file 'save0\\savetree.dat'"); }))
    return ::testing::AssertionFailure() << "no message of a save\n" << s.screen_text();
  // Enter is sent only once the message is up, and the helper returns only once it is gone, so
  // that the caller's next key goes to the form and not to the message.
  s.key(VTERM_KEY_ENTER);
  if (!s.wait_until([&] { return !shows(s, "Saved File"); }))
    return ::testing::AssertionFailure() << "the message stays\n" << s.screen_text();
  return ::testing::AssertionSuccess();
}

// The expected file is made first, by applying the same edits to the tree through dagfile in this
// process. The program then plays the session on the untouched slot, and its saved tree must match
// the model byte for byte, which also catches a change to a field nobody edited.
TEST(PlayerSession, EditsSellsSavesAndOnlyTheEditedFieldsChange) {
  ScratchDir dir;
  ASSERT_EQ(write_demo_game(dir.path(), false), 0);
  const std::string tree_path = dir.file("save0/SAVETREE.DAT");
  const std::string original = read_file(tree_path);

  // What the session must do to the tree, done to a model of it.
  ASSERT_TRUE(dagfile.load(tree_path.c_str(), 6)) << df_err_msg[df_err_code];
  const int16_t first = next_item(0), second = next_item(first), hero = character();
  ASSERT_GE(first, 0);
  // next_item returns its start when there is no other item, so this demands two items: one to
  // edit and one to sell.
  ASSERT_NE(second, first);
  auto* edited = static_cast<ITEM_RECORD*>(dagfile.records[first]);
  auto* sold = static_cast<ITEM_RECORD*>(dagfile.records[second]);
  // Twelve bytes are the eleven characters and the terminator; whatever the old name held behind
  // them stays in the model as it was.
  memcpy(edited->name, "Edited Name", 12);
  edited->cost = 4321;
  const bool to_first_entry = edited->enchantments[0] != 0x00040000;
  edited->enchantments[0] = to_first_entry ? 0x00040000 : -1;
  const std::string chosen_name = to_first_entry ? "Cast Used: Levitate" : "<none>";
  // Worked out before the fields below are overwritten, because the offer is for the item as it
  // was and not for the letter it becomes.
  const int32_t half = sold->compute_cost() / 2;
  int32_t price = half;
  if (hero >= 0) {
    int32_t stat = static_cast<CHAR_RECORD*>(dagfile.records[hero])->stats[5];
    // The half price moves by (stat - 50) / 121 of itself. For half 500 and stat 65, 500 * 15 /
    // 121 gives 61 and a price of 561; for stat 40, -5000 / 121 truncates to -41 and gives 459.
    // Sums and products are unsigned so that overflow wraps instead of being undefined, while the
    // division is signed to keep a negative adjustment.
    price = int32_t(uint32_t(half) + uint32_t(int32_t(uint32_t(half) * uint32_t(stat - 50)) / 121));
  }
  sold->cost = price;
  sold->group = 27;
  sold->subgroup = 2;
  sold->picture = sold->picture2 = 0x6888;
  sold->weight = 0;
  strcpy(sold->name, "Letter of Credit");
  for (int32_t& e : sold->enchantments) e = -1;
  const std::string model_path = dir.file("expected.dat");
  // Saved under another name, outside save0, so that the slot still holds the original tree when
  // the program loads it and the later listing of save0 is not disturbed.
  ASSERT_TRUE(dagfile.save(tree_path.c_str(), model_path.c_str(), 6));
  const std::string expected = read_file(model_path);
  dagfile.destroy();
  // If the model equalled the original, a program that saved nothing new would pass the final
  // comparison.
  ASSERT_NE(expected, original);

  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(open_the_chooser(s));
  ASSERT_TRUE(s.wait_for_text(18, 14, "Cyrus in Daggerfall")) << s.screen_text();
  click(s, kSlot0Column, kSlot0Row);
  ASSERT_TRUE(s.wait_for_text(4, 47, "save0\\savetree.dat")) << s.screen_text();
  EXPECT_FALSE(shows(s, "Load Daggerfall Save Game"));

  ASSERT_TRUE(retype(s, 16, 3, "Edited Name")) << s.screen_text();
  // The space after the name shows that no rest of a longer old name is left behind it.
  ASSERT_TRUE(s.wait_for_text(16, 3, "Edited Name ")) << s.screen_text();
  ASSERT_TRUE(retype(s, 16, 7, "4321")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(16, 7, "4321")) << s.screen_text();

  click(s, 48, 19);
  ASSERT_TRUE(s.wait_until([&] { return shows(s, "Edit Enchantment"); })) << s.screen_text();
  for (int i = 0; i < 3; ++i) s.key(VTERM_KEY_TAB);  // Ok, Cancel, the list
  // Home and End pick the list's first and last entry, matching the value put into the model.
  s.key(to_first_entry ? VTERM_KEY_HOME : VTERM_KEY_END);
  ASSERT_TRUE(s.wait_until([&] { return shows(s, chosen_name); })) << s.screen_text();
  click(s, 55, 16);  // Ok
  ASSERT_TRUE(s.wait_until([&] { return !shows(s, "Edit Enchantment"); })) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(9, 19, chosen_name)) << s.screen_text();

  s.key(VTERM_KEY_PAGEUP);  // the next item
  ASSERT_TRUE(s.wait_until([&] { return !shows(s, "Edited Name"); })) << s.screen_text();
  click(s, kButtonColumn, kSellRow);
  // The price in the offer was computed from the second item, so this also checks that Page Up
  // reached the record that next_item found.
  const std::string offer = "For a total of " + std::to_string(price) + " gp......[Y/N]?";
  ASSERT_TRUE(s.wait_until([&] { return shows(s, offer); })) << s.screen_text();
  s.character('y');
  ASSERT_TRUE(s.wait_for_text(16, 3, "Letter of Credit")) << s.screen_text();

  ASSERT_TRUE(save_and_confirm(s));

  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  // Status 1 is how an ordinary leave ends here; the other sessions expect it too.
  EXPECT_EQ(s.exit_status(), 1);
  const std::string total = "   Total Cost of Items Sold = " + std::to_string(price);
  EXPECT_TRUE(s.wait_until([&] { return shows(s, total); })) << s.screen_text();

  const std::string saved = read_file(tree_path);
  // Compared inside EXPECT_TRUE so that a failure prints the short list of differences and not two
  // whole binary files.
  EXPECT_TRUE(saved == expected) << "the saved tree differs from the model:\n" << differences(saved, expected);
  EXPECT_TRUE(read_file(dir.file("save0/SAVETREE.BAK")) == original) << "the backup is not the old tree";
  EXPECT_TRUE(read_file(dir.file("save0/SAVETREE.DAT.relkit-orig")) == original) << "the first tree is not kept";
  // The exact listing also fails on a stray file left behind by the save.
  EXPECT_EQ(folder_listing(dir.file("save0")), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK",
                                                                        "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"}));
  // The slots that were not opened must still hold the trees they were generated with.
  for (int slot = 1; slot < 6; ++slot)
    EXPECT_EQ(read_file(dir.file("save" + std::to_string(slot) + "/SAVETREE.DAT")), demo_tree(slot));
}

// Alt+X after an edit asks first; No keeps the edit on the form; once it is
// saved, Alt+X leaves without a question.
TEST(PlayerSession, AnUnsavedEditIsNotThrownAwayByAltX) {
  ScratchDir dir;
  ASSERT_EQ(write_demo_game(dir.path(), false), 0);
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(open_the_chooser(s));
  click(s, kSlot0Column, kSlot0Row);
  ASSERT_TRUE(s.wait_for_text(4, 47, "save0\\savetree.dat")) << s.screen_text();
  ASSERT_TRUE(retype(s, 16, 3, "Kept Name")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(16, 3, "Kept Name ")) << s.screen_text();

  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return shows(s, "Unsaved Changes"); })) << s.screen_text();
  EXPECT_TRUE(shows(s, "The changes to the items are not saved."));
  EXPECT_TRUE(shows(s, "Leave without saving [Y/N]?"));
  s.character('n');
  ASSERT_TRUE(s.wait_until([&] { return !shows(s, "Unsaved Changes"); })) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text(16, 3, "Kept Name ")) << s.screen_text();
  EXPECT_FALSE(s.exited());

  ASSERT_TRUE(save_and_confirm(s));
  s.character('x', VTERM_MOD_ALT);
  // Nothing answers a question here, so a program that still asked after the save would not exit
  // and the wait would fail.
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
  EXPECT_NE(read_file(dir.file("save0/SAVETREE.DAT")).find("Kept Name"), std::string::npos);
}

TEST(PlayerSession, ACorruptTreeShowsTheErrorAndNothingIsWritten) {
  ScratchDir dir;
  ASSERT_EQ(write_demo_game(dir.path(), false), 0);
  const std::string tree_path = dir.file("save0/SAVETREE.DAT");
  const std::string good = read_file(tree_path);
  // The header and the first record's length, then bytes that end inside it.
  std::string corrupt = good.substr(0, 19) + std::string("\x40\x00\x00\x00\x02", 5) + "short";
  // The tree is now 29 bytes: 19 of header, 5 with the length and one byte of the record, and 5 of
  // text. The length, low byte first, is 64, but only 6 bytes follow it.
  write_file(tree_path, corrupt);

  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(open_the_chooser(s));
  click(s, kSlot0Column, kSlot0Row);
  ASSERT_TRUE(s.wait_until([&] { return shows(s, "Could not load file 'save0\\savetree.dat'"); }))
      << s.screen_text();
  EXPECT_TRUE(shows(s, "File Error"));
  EXPECT_TRUE(shows(s, "Read past End-of-File"));
  s.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.wait_until([&] { return !shows(s, "File Error"); })) << s.screen_text();

  // The failed load must leave no tree behind that could be saved over the file.
  click(s, kButtonColumn, kSaveRow);
  ASSERT_TRUE(s.wait_until([&] { return shows(s, "Nothing to save!"); })) << s.screen_text();
  s.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.wait_until([&] { return !shows(s, "Nothing to save!"); })) << s.screen_text();

  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
  EXPECT_TRUE(shows(s, "   Total Cost of Items Sold = 0"));
  EXPECT_TRUE(read_file(tree_path) == corrupt);
  // Neither a backup nor a kept first tree may appear, since no save took place.
  EXPECT_EQ(folder_listing(dir.file("save0")), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.DAT"}));
}

}  // namespace
