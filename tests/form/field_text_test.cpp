// What the form shows of a record without the form: each shown field's
// text, a character's fields, and the list of changes between two versions
// of a record, line by line.
#include "game/editor/field_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/save_tree.h"

namespace {

// An iron dagger named "Item" with the test builder's defaults.
ITEM_RECORD dagger() {
  // Fields not set below must come from the constructor as 0: the change cases expect enchantment
  // points, construction and colour to start there, as in "0 -> 7".
  ITEM_RECORD item;
  item.loaded = 1;
  item.type = RECORD_ITEM;
  strcpy(item.name, "Item");
  // Group 3 with subgroup 0 is the catalogue's "Dagger". Cases that set only the subgroup to 7
  // stay in this group and get "Longsword".
  item.group = 3;
  item.subgroup = 0;
  item.cost = 100;
  item.uses = 10;
  item.max_uses = 20;
  item.picture = 0x6785;
  // Weight counts quarters, so 4 is shown as "1.00".
  item.weight = 4;
  for (int32_t& e : item.enchantments) e = EMPTY_ENCHANTMENT;
  return item;
}

// The character that the sheet and change tests start from. Its eight statistics run from 40 to
// 47, all different, so a field that reads the wrong index shows a wrong number: index 1 gives 41,
// index 7 gives 47.
CHAR_RECORD hero() {
  CHAR_RECORD c;
  c.loaded = 1;
  c.type = RECORD_CHARACTER;
  strcpy(c.name, "Hero");
  c.gold = 500;
  for (int i = 0; i < 8; ++i) c.stats[i] = int16_t(40 + i);
  return c;
}

// One field of one altered dagger and the exact text expected for it. The element is a slot index
// counted from 0 and matters for the enchantments; the other fields pass 0.
struct TextCase {
  const char* name;
  std::function<void(ITEM_RECORD&)> change;
  ItemShown field;
  int element;
  const char* text;
};
PRINTS_AS_ITS_NAME(TextCase)

class ItemText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ItemText, IsWhatTheFormShows) {
  const TextCase& c = GetParam();
  // A new dagger for each case, so no case sees what another one changed.
  ITEM_RECORD item = dagger();
  c.change(item);
  EXPECT_EQ(item_text(item, c.field, c.element), c.text);
}

// The cases fix the width and sign of each number. Subgroup -2 reads as 16 bits, 0xFFFE, but
// material -1 as 8 bits, 0xFF. Weight is a signed byte in quarters: 200 is stored as -56, and -56
// / 4 gives "-14.00". The name of 32 letters fills its field with no end mark, so reading must
// stop at the field's size.
const TextCase kTextCases[] = {
    {"name_up_to_its_end_mark",
     [](ITEM_RECORD& i) { memcpy(i.name, "Sword\0junk", 10); }, ItemShown::name, 0, "Sword"},
    {"name_of_32_bytes_without_an_end",
     [](ITEM_RECORD& i) { memset(i.name, 'A', ITEM_NAME_SIZE); }, ItemShown::name, 0,
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"name_bytes_of_code_page_437_kept",
     [](ITEM_RECORD& i) { strcpy(i.name, "\x82" "p\xE9" "e"); }, ItemShown::name, 0, "\x82" "p\xE9" "e"},
    {"kind_by_its_catalogue_name", [](ITEM_RECORD& i) { i.subgroup = 7; }, ItemShown::kind, 0,
     "Longsword"},
    {"kind_not_in_the_catalogue",
     [](ITEM_RECORD& i) { i.group = 29, i.subgroup = 7; }, ItemShown::kind, 0, "? 0x1D 0x07"},
    {"negative_kind_in_16_bits",
     [](ITEM_RECORD& i) { i.group = 29, i.subgroup = -2; }, ItemShown::kind, 0, "? 0x1D 0xFFFE"},
    {"material_by_its_name", [](ITEM_RECORD& i) { i.material = 9; }, ItemShown::material, 0,
     "Daedric"},
    {"material_past_the_list", [](ITEM_RECORD& i) { i.material = 12; }, ItemShown::material, 0,
     "? 0x0C"},
    {"negative_material", [](ITEM_RECORD& i) { i.material = -1; }, ItemShown::material, 0,
     "? 0xFF"},
    {"weight_in_quarters", [](ITEM_RECORD& i) { i.weight = 10; }, ItemShown::weight, 0, "2.50"},
    {"weight_byte_200_is_negative", [](ITEM_RECORD& i) { i.weight = int8_t(200); },
     ItemShown::weight, 0, "-14.00"},
    {"cost_of_all_ones_is_minus_one", [](ITEM_RECORD& i) { i.cost = -1; }, ItemShown::cost, 0,
     "-1"},
    {"uses", [](ITEM_RECORD& i) { i.uses = -32768; }, ItemShown::uses, 0, "-32768"},
    {"maximum_uses", [](ITEM_RECORD& i) { i.max_uses = 32767; }, ItemShown::max_uses, 0,
     "32767"},
    {"enchantment_points", [](ITEM_RECORD& i) { i.enchantment_points = 5; },
     ItemShown::enchantment_points, 0, "5"},
    {"construction_byte_200", [](ITEM_RECORD& i) { i.construction = int8_t(200); },
     ItemShown::construction, 0, "-56"},
    {"colour", [](ITEM_RECORD& i) { i.color = 3; }, ItemShown::color, 0, "3"},
    {"empty_slot", [](ITEM_RECORD&) {}, ItemShown::enchantments, 4, "<none>"},
    {"slot_by_its_name", [](ITEM_RECORD& i) { i.enchantments[9] = slot_word(2, 14); },
     ItemShown::enchantments, 9, "Cast Strikes: Fireball"},
    {"slot_not_in_the_catalogue", [](ITEM_RECORD& i) { i.enchantments[0] = slot_word(0, 21); },
     ItemShown::enchantments, 0, "??? Unknown Enchantment ???"},
    {"computed_value_of_kind_material_and_slots",
     [](ITEM_RECORD& i) { i.subgroup = 7, i.material = 1, i.enchantments[3] = slot_word(2, 14); },
     ItemShown::computed_cost, 0, "4790"},
    {"picture_by_its_name", [](ITEM_RECORD&) {}, ItemShown::picture, 0, "Dagger #1"},
    {"picture_not_in_the_catalogue", [](ITEM_RECORD& i) { i.picture = 0x0012; },
     ItemShown::picture, 0, "? 0x0012"},
};
INSTANTIATE_TEST_SUITE_P(Fields, ItemText, ::testing::ValuesIn(kTextCases), CaseName());

TEST(CharText, NameGoldAndEightStatistics) {
  CHAR_RECORD c = hero();
  // The lowest 32-bit value, whose digits have no positive counterpart in the same type.
  c.gold = INT32_MIN;
  // Index 5 is Personality; a negative statistic keeps its sign.
  c.stats[5] = -1;
  EXPECT_EQ(char_text(c, CharShown::name), "Hero");
  EXPECT_EQ(char_text(c, CharShown::gold), "-2147483648");
  EXPECT_EQ(char_text(c, CharShown::strength), "40");
  EXPECT_EQ(char_text(c, CharShown::personality), "-1");
  EXPECT_EQ(char_text(c, CharShown::luck), "47");
  EXPECT_STREQ(shown_field(CharShown::personality).label, "Personality");
}

// ---- The list of changes ----------------------------------------------------------

struct ChangeCase {
  const char* name;
  std::function<void(ITEM_RECORD&)> before;  // from the dagger
  std::function<void(ITEM_RECORD&)> after;   // from the record before
  // The whole expected list, compared in order; empty when nothing is to be reported.
  std::vector<std::string> lines;
};
PRINTS_AS_ITS_NAME(ChangeCase)

class ItemChanges : public ::testing::TestWithParam<ChangeCase> {};

// Builds the record before from a dagger, copies it, edits the copy and compares the two, so the
// lines can come only from the second edit.
TEST_P(ItemChanges, ListOneLineAField) {
  const ChangeCase& c = GetParam();
  ITEM_RECORD before = dagger();
  c.before(before);
  ITEM_RECORD after = before;
  // The copy must not hold on to a data pointer that the first record may hold too.
  after.data = nullptr;
  c.after(after);
  // The index 12 is printed right-aligned in four places at the start of each line, followed by
  // the name the record had before the change.
  EXPECT_EQ(change_lines(12, before, after), c.lines);
}

void silver_longsword(ITEM_RECORD& i) {
  strcpy(i.name, "Silver Longsword");
  i.subgroup = 7;
  i.material = 2;
  i.cost = 480;
}

// Lines follow the order of the fields, not of the edits. Slots are numbered from one here, so
// enchantments[9] is "Ench 10". Kinds (8, -1) and (-1, -1) are both named "Unknown", so their
// numbers are added, or the line would show no difference. "Item" ends at index 4, so a byte
// changed at index 20 leaves the text equal and needs the remark about other bytes.
const ChangeCase kChangeCases[] = {
    {"nothing_changed", silver_longsword, [](ITEM_RECORD&) {}, {}},
    {"cost", silver_longsword, [](ITEM_RECORD& i) { i.cost = 999; },
     {"  12 Silver Longsword   Cost      480 -> 999"}},
    {"name", silver_longsword, [](ITEM_RECORD& i) { strcpy(i.name, "Blade"); },
     {"  12 Silver Longsword   Name      Silver Longsword -> Blade"}},
    {"name_bytes_after_its_end", [](ITEM_RECORD&) {},
     [](ITEM_RECORD& i) { i.name[20] = 'x'; },
     {"  12 Item               Name      Item -> Item (other bytes after its end)"}},
    {"kind", silver_longsword, [](ITEM_RECORD& i) { i.subgroup = 0; },
     {"  12 Silver Longsword   Type      Longsword -> Dagger"}},
    {"material", silver_longsword, [](ITEM_RECORD& i) { i.material = 9; },
     {"  12 Silver Longsword   Material  Silver -> Daedric"}},
    {"uses_and_maximum", [](ITEM_RECORD&) {},
     [](ITEM_RECORD& i) { i.uses = 1, i.max_uses = 2; },
     {"  12 Item               Uses      10 -> 1", "  12 Item               Max Uses  20 -> 2"}},
    {"weight", [](ITEM_RECORD&) {}, [](ITEM_RECORD& i) { i.weight = 10; },
     {"  12 Item               Weight    1.00 -> 2.50"}},
    {"points_construction_colour", [](ITEM_RECORD&) {},
     [](ITEM_RECORD& i) { i.enchantment_points = 7, i.construction = -56, i.color = 3; },
     {"  12 Item               EP        0 -> 7", "  12 Item               Construc  0 -> -56",
      "  12 Item               Color     0 -> 3"}},
    {"enchantment_slots_counted_from_one", [](ITEM_RECORD&) {},
     [](ITEM_RECORD& i) { i.enchantments[0] = slot_word(2, 14), i.enchantments[9] = slot_word(0, 21); },
     {"  12 Item               Ench 1    <none> -> Cast Strikes: Fireball",
      "  12 Item               Ench 10   <none> -> ??? Unknown Enchantment ???"}},
    {"two_kinds_of_one_name_told_apart_by_number",
     [](ITEM_RECORD& i) { i.group = 8, i.subgroup = -1; },
     [](ITEM_RECORD& i) { i.group = -1; },
     {"  12 Item               Type      Unknown (8, -1) -> Unknown (-1, -1)"}},
    {"picture", [](ITEM_RECORD&) {}, [](ITEM_RECORD& i) { i.picture = 0x0012; },
     {"  12 Item               Picture   Dagger #1 -> ? 0x0012"}},
    {"a_sale_is_one_line", silver_longsword,
     [](ITEM_RECORD& i) {
       // The line takes its price from the new cost, 240, not from the old 480.
       i.cost = 240;
       i.group = LETTER_OF_CREDIT_GROUP;
       i.subgroup = LETTER_OF_CREDIT_SUBGROUP;
       i.picture = i.picture2 = LETTER_OF_CREDIT_PICTURE;
       // The weight falls from 4 to 0, yet the sale line covers it and no Weight line follows.
       i.weight = 0;
       strcpy(i.name, "Letter of Credit");
     },
     {"  12 Silver Longsword   sold for 240"}},
    {"a_sale_after_an_edit_the_sale_keeps", silver_longsword,
     [](ITEM_RECORD& i) {
       // Not part of a sale, so it gets its own line after the sale's. Weight and picture2 are
       // left alone in this case, and it still counts as a sale.
       i.uses = 3;
       i.cost = 240;
       i.group = LETTER_OF_CREDIT_GROUP;
       i.subgroup = LETTER_OF_CREDIT_SUBGROUP;
       i.picture = LETTER_OF_CREDIT_PICTURE;
       strcpy(i.name, "Letter of Credit");
     },
     {"  12 Silver Longsword   sold for 240", "  12 Silver Longsword   Uses      10 -> 3"}},
    {"a_kind_chosen_as_letter_is_no_sale", [](ITEM_RECORD&) {},
     [](ITEM_RECORD& i) {
       // The kind alone does not make a sale: name, picture and cost stay the dagger's, so an
       // ordinary Type line is expected.
       i.group = LETTER_OF_CREDIT_GROUP;
       i.subgroup = LETTER_OF_CREDIT_SUBGROUP;
     },
     {"  12 Item               Type      Dagger -> Letter of Credit"}},
    {"a_long_name_pushes_the_columns",
     [](ITEM_RECORD& i) { strcpy(i.name, "Ebony Dai-Katana of the Moon"); },
     [](ITEM_RECORD& i) { i.cost = 1; },
     {"  12 Ebony Dai-Katana of the Moon Cost      100 -> 1"}},
};
// The prefix is the same as for ItemText; the fixture's name keeps the suites apart, as
// Fields/ItemText and Fields/ItemChanges.
INSTANTIATE_TEST_SUITE_P(Fields, ItemChanges, ::testing::ValuesIn(kChangeCases), CaseName());

TEST(CharChanges, NameGoldAndEachStatistic) {
  CHAR_RECORD before = hero();
  CHAR_RECORD after = before;
  after.data = nullptr;
  strcpy(after.name, "Zed");
  after.gold = INT32_MAX;
  // Index 1 is Intelligence, whose label is longer than its column and pushes the values right, as
  // a long item name does.
  after.stats[1] = 99;
  after.stats[7] = -32768;
  const std::vector<std::string> want = {
      "   0 Hero               Name      Hero -> Zed",
      "   0 Hero               Gold      500 -> 2147483647",
      "   0 Hero               Intelligence 41 -> 99",
      "   0 Hero               Luck      47 -> -32768",
  };
  EXPECT_EQ(change_lines(0, before, after), want);
  // Bytes the sheet does not show are no change of it.
  CHAR_RECORD other = before;
  other.data = nullptr;
  // Flipping a bit makes the byte differ whatever it held before.
  other.char_bytes[3] ^= 1;
  EXPECT_TRUE(change_lines(0, before, other).empty());
}

TEST(Changes, RecordsOfOtherKindsOrTypesHaveNone) {
  ITEM_RECORD item = dagger();
  CHAR_RECORD character = hero();
  // An item against a character: there are no common fields to list, so the result is empty rather
  // than a comparison of unlike records.
  EXPECT_TRUE(record_changes(item, character).empty());
  BASE_RECORD a, b;
  // Both types are equal here, so the empty result comes from a type that has no fields to list,
  // not from a mismatch.
  a.type = b.type = 4;
  EXPECT_TRUE(record_changes(a, b).empty());
}

}  // namespace
