// An item's computed value: base value by kind, material multipliers for
// armour and weapons, enchantment values added on top.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "tests/support/save_tree.h"
#include "tests/support/scratch_dir.h"

namespace {

// The log is opened by its bare name and read back through `dir.file`, so the scratch folder must
// exist before `SetUp` runs; as a member it is built first.
class CostTest : public ::testing::Test {
 protected:
  void SetUp() override { open_log_file("test.log"); }
  std::string log() { return read_file(dir.file("test.log")); }
  ScratchDir dir;
};

struct CostCase {
  const char* name;
  int16_t group, subgroup;
  int8_t material, construction;
  // Kind and param of each slot, packed by `slot_word` into the slots from the front.
  std::initializer_list<std::pair<int16_t, int16_t>> enchantments;
  int32_t value;
};

TEST_F(CostTest, ComputeCost) {
  // The values pin down the multipliers. An iron dagger is 8 * 3 = 24, a steel one 8 * 6 = 48 and
  // a daedric one 8 * 1536 = 12288. Armour of steel also takes 6, but iron armour takes 1, and
  // only there does construction matter: 100, 200 or 300 for 0, 1 or 2.
  const CostCase cases[] = {
      {"iron cuirass, construction 0", 2, 0, 0, 0, {}, 100},
      {"iron cuirass, construction 1", 2, 0, 0, 1, {}, 200},
      {"iron cuirass, construction 2", 2, 0, 0, 2, {}, 300},
      {"iron cuirass, construction not listed", 2, 0, 0, 5, {}, 100},
      {"steel cuirass, any construction", 2, 0, 1, 7, {}, 600},
      {"daedric dagger", 3, 0, 9, 0, {}, 12288},
      {"steel dagger", 3, 0, 1, 0, {}, 48},
      {"iron dagger: weapons triple even iron", 3, 0, 0, 0, {}, 24},
      {"steel longsword of fireball strikes", 3, 7, 1, 0, {{2, 14}}, 15 * 6 + 4700},
      {"enchantments are added unscaled", 3, 0, 9, 0, {{2, 14}, {8, 77}}, 12288 + 4700 + 9000},
      {"the same enchantment twice counts twice", 25, 2, 0, 0, {{14, 5}, {14, 5}}, 10 + 2 * 50000},
      {"an artifact's power", 5, 5, 0, 0, {{-1, 5}}, 10 + 10000},
      {"unlisted armour kind: base 10, still multiplied", 2, 11, 9, 0, {}, 15360},
      {"ring: no multiplier outside armour and weapons", 25, 2, 9, 0, {}, 10},
      {"negative material matches no multiplier", 3, 0, -128, 0, {}, 8},
      {"material -1 is not the terminator's", 2, 0, -1, -1, {}, 100},
      {"unknown enchantment adds nothing", 3, 7, 0, 0, {{0, 21}}, 45},
      {"letter of credit", 27, 2, 0, 0, {}, 0},
      {"kind -1/-1 takes the terminator's base 0", -1, -1, 0, 0, {}, 0},
      {"kind unknown to the catalogue", 29, 0, 0, 0, {}, 10},
  };
  for (const CostCase& c : cases) {
    ITEM_RECORD item;
    item.loaded = 1;
    item.group = c.group;
    item.subgroup = c.subgroup;
    item.material = c.material;
    item.construction = c.construction;
    item.cost = 123456;  // the stored value plays no part
    // Unused slots must hold the empty value, or each would be looked up as an enchantment of its
    // own.
    for (int32_t& e : item.enchantments) e = EMPTY_ENCHANTMENT;
    int i = 0;
    for (auto [kind, param] : c.enchantments) item.enchantments[i++] = slot_word(kind, param);
    EXPECT_EQ(item.compute_cost(), c.value) << c.name;
  }
  std::string text = log();
  EXPECT_NE(text.find(" - Unknown Item: 2 / 11\n"), std::string::npos);
  EXPECT_NE(text.find(" - Unknown Item: 29 / 0\n"), std::string::npos);
  EXPECT_NE(text.find(" - Unknown Enchantment: 0 / 21\n"), std::string::npos);
  // The pair -1/-1 matches the table's terminator, so it counts as found and leaves no line in the
  // log, unlike 2/11 and 29/0, which fall back to base 10.
  EXPECT_EQ(text.find("Unknown Item: -1 / -1"), std::string::npos);
}

TEST_F(CostTest, UnknownValuesAreLoggedAtEveryComputation) {
  ITEM_RECORD item;
  item.loaded = 1;
  item.group = 2;
  item.subgroup = 11;
  for (int32_t& e : item.enchantments) e = EMPTY_ENCHANTMENT;
  // The unknown enchantment sits behind four empty slots, so the scan must pass over empties and
  // not stop at the first one.
  item.enchantments[4] = slot_word(0, 21);
  item.compute_cost();
  item.compute_cost();
  std::string text = log();
  auto count = [&](const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Unknown Item: 2 / 11\n"), 2);
  EXPECT_EQ(count("Unknown Enchantment: 0 / 21\n"), 2);
}

// `loaded` is left as constructed. Group and material are ones that would be multiplied in a
// decoded item, so the zero comes from the missing decode.
TEST_F(CostTest, RecordNotDecodedIsWorthNothing) {
  ITEM_RECORD item;
  item.group = 3;
  item.material = 9;
  EXPECT_EQ(item.compute_cost(), 0);
}

}  // namespace
