// The catalogue: its tables as the game lists them, and the three lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "tests/support/save_tree.h"
#include "tests/support/scratch_dir.h"

namespace {

// Pins rows of the item, picture and enchantment tables and checks the lookups that search them.
// The table tests read the arrays directly, while the lookup tests go through find_item,
// find_picture and find_enchantment and compare both the row number and the name found there. A
// key that is not found must return -1 and leave a line in the log, so SetUp opens a fresh log and
// logged searches it for the whole message, from the separator after the time stamp to the line
// end. The scratch folder is a member and therefore exists before SetUp opens the log by its
// relative name.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { open_log_file("test.log"); }
  std::string log() { return read_file(dir.file("test.log")); }
  bool logged(const std::string& line) { return log().find(" - " + line + "\n") != std::string::npos; }
  ScratchDir dir;
};

TEST_F(CatalogueTest, TablesEndInTheirTerminatorRows) {
  // Row 292 has group -1, which is 0xFF as a byte, so the loop passes only while NUM_ITEM_TYPES is
  // at most 292.
  for (int i = 0; i < NUM_ITEM_TYPES; ++i) ASSERT_NE(uint8_t(item_types[i].group), 0xFF) << i;
  EXPECT_EQ(item_types[292].group, -1);
  EXPECT_EQ(item_types[292].subgroup, -1);
  EXPECT_EQ(item_types[292].base_cost, 0);
  EXPECT_STREQ(item_types[292].name, "Unknown");

  for (int i = 0; i < NUM_PICTURE_TYPES; ++i) ASSERT_NE(picture_types[i].name, nullptr) << i;
  EXPECT_EQ(picture_types[293].id, 0xFFFF);
  // This table ends in a null name and not in a text such as "Unknown", so the name of row 293
  // must not be used as a string.
  EXPECT_EQ(picture_types[293].name, nullptr);

  // Kind -1 alone does not mark the end: the lookups of -1 / 0 and -1 / 5 further down land on
  // rows 325 and 330. Both fields have to be -1.
  for (int i = 0; i < NUM_ENCHANT_TYPES; ++i)
    ASSERT_FALSE(enchant_types[i].kind == -1 && enchant_types[i].param == -1) << i;
  EXPECT_EQ(enchant_types[348].cost, -1);
  EXPECT_STREQ(enchant_types[348].name, "<none>");
}

TEST_F(CatalogueTest, ItemGroupsStartAtTheirRows) {
  const short first_rows[] = {0,   4,   15,  26,  45,  46,  70,  111, 113, 114, 120, 133, 134, 169, 170,
                              178, 193, 212, 227, 232, 235, 244, 255, 257, 263, 266, 274, 282, 291};
  // The position in first_rows is the group number, and subgroup -1 asks for the group's first
  // row. Group 2, for example, must give row 15. A row inserted or removed in the table shifts the
  // later starts and fails here.
  for (short group = 0; group <= 28; ++group) EXPECT_EQ(find_item(group, -1), first_rows[group]) << group;
}

TEST_F(CatalogueTest, NamesAreSpeltAsTheGameSpellsThem) {
  const struct {
    short row;
    const char* name;
  } items[] = {{5, "Glass Bottle"},  {30, "Wakazashi"},     {75, "Eodoric "}, {100, "Long Shirt +  closed top"},
               {111, "Book - Ogmha Type"}, {148, "Day Down"}, {172, "Saphire"}, {184, "Pine Branch  "},
               {215, "Ecroplasm"},   {269, "Bracelet"},      {291, "Gold"}};
  // Misspellings and trailing blanks are part of the expected text, as in row 75, "Eodoric " with
  // its blank. Tidying a name in the table breaks this test.
  for (const auto& c : items) EXPECT_STREQ(item_types[c.row].name, c.name) << c.row;

  // Rows 40, 100 and 160 carry the same text, so a name does not identify an enchantment row.
  const struct {
    short row;
    const char* name;
  } enchantments[] = {{40, "Cast Used: Spell Absorb?"},
                      {100, "Cast Used: Spell Absorb?"},
                      {160, "Cast Used: Spell Absorb?"},
                      {161, "Cast Strikes: Tongues"},
                      {291, "Item Deterioates - All the Time"},
                      {297, "Low Damage vs Deadra"},
                      {306, "Extra Weight "},
                      {314, "Increase Persaonalilty?"},
                      {347, "Ebony Blade"}};
  for (const auto& c : enchantments) EXPECT_STREQ(enchant_types[c.row].name, c.name) << c.row;
}

TEST_F(CatalogueTest, BaseCostsAreTenExceptTheListedKinds) {
  const std::map<std::pair<int, int>, int32_t> listed = {
      {{2, 0}, 100}, {{2, 1}, 50},   {{2, 2}, 80},   {{2, 3}, 60},   {{2, 4}, 60},   {{2, 5}, 80},
      {{2, 6}, 50},  {{2, 8}, 20},   {{2, 9}, 30},   {{2, 10}, 50},  {{3, 0}, 8},    {{3, 1}, 3},
      {{3, 3}, 8},   {{3, 4}, 8},    {{3, 6}, 12},   {{3, 7}, 15},   {{3, 8}, 25},   {{3, 9}, 30},
      {{3, 10}, 50}, {{3, 12}, 15},  {{3, 13}, 20},  {{3, 14}, 20},  {{3, 15}, 20},  {{3, 17}, 20},
      {{14, 1}, 100}, {{14, 2}, 500}, {{14, 3}, 1000}, {{20, 0}, 400}, {{20, 6}, 50}, {{21, 9}, 100},
      {{27, 1}, 5000}, {{27, 3}, 50}, {{27, 2}, 0},   {{27, 4}, 0},   {{27, 5}, 0},   {{27, 6}, 0},
      {{27, 7}, 0},  {{27, 8}, 0},    {{28, 0}, 0}};
  for (int i = 0; i < NUM_ITEM_TYPES; ++i) {
    // A kind that is not in the map must cost 10. Group 2, subgroup 7 is left out, so a row with
    // that key is expected at 10, while the kinds that cost nothing have to be listed with an
    // explicit 0.
    auto it = listed.find({item_types[i].group, item_types[i].subgroup});
    EXPECT_EQ(item_types[i].base_cost, it == listed.end() ? 10 : it->second) << item_types[i].name;
  }
}

TEST_F(CatalogueTest, OnlyTwoEnchantmentKeysRepeat) {
  std::set<std::pair<int, int>> seen, repeated;
  for (int i = 0; i < NUM_ENCHANT_TYPES; ++i) {
    std::pair<int, int> key{enchant_types[i].kind, enchant_types[i].param};
    // insert reports false for a key it already holds, and that key then goes into repeated. For a
    // repeated key a lookup has to settle on one row; FindEnchantment pins 294 for 17 / 1 and 283
    // for 15 / 11.
    if (!seen.insert(key).second) repeated.insert(key);
  }
  EXPECT_EQ(repeated, (std::set<std::pair<int, int>>{{17, 1}, {15, 11}}));
}

TEST_F(CatalogueTest, FindItem) {
  const struct {
    short group, subgroup, row;
    const char* name;
  } cases[] = {
      {2, 3, 18, "Left pauldron"},  {2, -1, 15, "Cuirass"},  {4, -1, 45, "Random Magic Item"},
      {6, 30, 100, "Long Shirt +  closed top"}, {6, 20, 90, "Reversible Tunic"}, {7, -1, 111, "Book - Ogmha Type"},
      {27, 3, 285, "Ruby"}, {-1, -1, 292, "Unknown"},
  };
  for (const auto& c : cases) {
    short row = find_item(c.group, c.subgroup);
    ASSERT_EQ(row, c.row) << c.group << "/" << c.subgroup;
    EXPECT_STREQ(item_types[row].name, c.name);
  }
  // Has to come before the unknown keys below, which write this very text. It also shows that -1 /
  // -1, which finds the terminator row 292, is not logged as unknown.
  EXPECT_EQ(log().find("Unknown Item"), std::string::npos);

  const struct {
    short group, subgroup;
    const char* line;
  } unknown[] = {{4, 0, "Unknown Item: 4 / 0"}, {-1, 5, "Unknown Item: -1 / 5"}, {29, 0, "Unknown Item: 29 / 0"},
                 {2, 11, "Unknown Item: 2 / 11"}, {0x102, 3, "Unknown Item: 258 / 3"}};
  // 0x102 is 258, whose low byte is 2. Cut to a byte, the key would become 2 / 3 and wrongly find
  // the Left pauldron at row 18.
  for (const auto& c : unknown) {
    EXPECT_EQ(find_item(c.group, c.subgroup), -1) << c.line;
    EXPECT_TRUE(logged(c.line)) << c.line;
  }
}

TEST_F(CatalogueTest, FindPicture) {
  ITEM_RECORD item;
  // The text fills all 32 bytes of the name, so the log line expected below comes out right only
  // if the lookup stops reading at the field's end.
  memcpy(item.name, "A picture of 32 bytes, unended..", 32);  // no terminator
  const struct {
    uint16_t id;
    short row;
    const char* name;
  } cases[] = {{0x6888, 99, "Deed to Townhouse"}, {0x7F2F, 38, "Wraith essence"}, {0x7F00, 0, "Ruby"},
               {0x6888, 99, "Deed to Townhouse"}, {0x69B9, 289, "Painting"}};
  // 0x6888 is looked up twice with other pictures in between, so a result must not depend on the
  // lookup before it.
  for (const auto& c : cases) {
    item.picture = c.id;
    short row = find_picture(&item);
    ASSERT_EQ(row, c.row) << c.id;
    EXPECT_STREQ(picture_types[row].name, c.name);
  }
  // 0xFFFF is the id of the terminator row 293, yet it must count as unknown and not return that
  // row, whose name is null.
  for (uint16_t id : {uint16_t(0xFFFF), uint16_t(0x0000), uint16_t(0x1234)}) {
    item.picture = id;
    EXPECT_EQ(find_picture(&item), -1) << id;
  }
  EXPECT_TRUE(logged("Unknown Picture = 0xFFFF,  Item = 'A picture of 32 bytes, unended..'"));
  EXPECT_TRUE(logged("Unknown Picture = 0x1234,  Item = 'A picture of 32 bytes, unended..'"));
}

TEST_F(CatalogueTest, FindEnchantment) {
  const struct {
    int16_t kind, param;
    short row;
    const char* name;
  } cases[] = {
      {8, 0, 202, "Repair Objects"},      {8, 1234, 202, "Repair Objects"}, {8, -5, 202, "Repair Objects"},
      {0, 18, 15, "Cast Used: Open"},     {0, 4, 0, "Cast Used: Levitate"}, {2, 94, 179, "Cast Strikes: Recall"},
      {17, 1, 294, "User Takes Dmg - in Sunlight"}, {15, 11, 283, "Soul Bound: Slaughterfish"},
      {-1, 5, 330, "Ogmha Infinitum"},    {-1, 0, 325, "Masque of Clavicus"},
      {3, 0, 180, "Extra Spell Points - Winter"}, {26, 21, 324, "Open any lock ???"},
      {-1, -1, 348, "<none>"},
  };
  for (const auto& c : cases) {
    short row = find_enchantment(slot_word(c.kind, c.param));
    ASSERT_EQ(row, c.row) << c.kind << "/" << c.param;
    EXPECT_STREQ(enchant_types[row].name, c.name);
  }
  EXPECT_EQ(log().find("Unknown Enchantment"), std::string::npos);

  const struct {
    int16_t kind, param;
    const char* line;
  } unknown[] = {{0, 21, "Unknown Enchantment: 0 / 21"},
                 {-1, 23, "Unknown Enchantment: -1 / 23"},
                 {18, 0, "Unknown Enchantment: 18 / 0"},
                 {0, -1, "Unknown Enchantment: 0 / -1"}};
  // Unlike the subgroup of find_item, a parameter of -1 is no request for the first row: 0 / -1
  // must fail although kind 0 has rows.
  for (const auto& c : unknown) {
    EXPECT_EQ(find_enchantment(slot_word(c.kind, c.param)), -1) << c.line;
    EXPECT_TRUE(logged(c.line)) << c.line;
  }
}

}  // namespace
