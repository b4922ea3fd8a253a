// The catalogue's lookups and an item's computed value (ITEM_RECORD::
// compute_cost), which prices a record by its kind, material and
// enchantments.
#include "game/common/catalogue.h"

#include "common/genutil.h"
#include "game/common/dagfile.h"

// ---- Lookups ------------------------------------------------------------------

short find_item(const short group, const short subgroup) {
  // The table ends at the row whose group byte is 0xFF. The first match wins, so a subgroup of -1
  // gives the first row of the group.
  for (short i = 0; uint8_t(item_types[i].group) != 0xFF; ++i) {
    const ITEM_TYPE_DEF& row = item_types[i];
    if (int16_t(row.group) == group && (subgroup == -1 || int16_t(row.subgroup) == subgroup)) return i;
  }
  // Asking for -1 / -1 names the terminator itself: its index is returned, unlogged.
  if (group == -1 && subgroup == -1) return NUM_ITEM_TYPES;
  write_log_entry("Unknown Item: %d / %d", int(group), int(subgroup));
  return -1;
}

short find_picture(const ITEM_RECORD* item) {
  if (!item) return -1;
  // Unlike the other two lookups, this one never returns the terminator's index.
  for (short i = 0; picture_types[i].name; ++i)
    if (picture_types[i].id == item->picture) return i;
  write_log_entry("Unknown Picture = 0x%04X,  Item = '%s'", unsigned(item->picture),
                  NameText(item->name).text);
  return -1;
}

// The low 16 bits are the kind and the high 16 the parameter: 0x00030005 is kind 5, parameter 3.
short find_enchantment(const int32_t value) {
  const int16_t kind = int16_t(uint32_t(value) & 0xFFFF);
  const int16_t param = int16_t(uint32_t(value) >> 16);
  // Both fields must be -1 to end the table, since a parameter of -1 alone marks a row for a whole
  // kind. Such a row hides any later row of its kind.
  for (short i = 0; !(enchant_types[i].kind == -1 && enchant_types[i].param == -1); ++i) {
    const ENCHANT_TYPE_DEF& row = enchant_types[i];
    if (row.kind == kind && (row.param == param || row.param == -1)) return i;
  }
  if (kind == -1 && param == -1) return NUM_ENCHANT_TYPES;
  write_log_entry("Unknown Enchantment: %d / %d", int(kind), int(param));
  return -1;
}

// ---- Value --------------------------------------------------------------------

const MULT_DEF armor_mult[13] = {
    {0, 0, 1},    {0, 1, 2},    {0, 2, 3},    {1, -1, 6},   {2, -1, 12},    {3, -1, 24},   {4, -1, 48},
    {5, -1, 96},  {6, -1, 192}, {7, -1, 384}, {8, -1, 768}, {9, -1, 1536}, {-1, -1, -1},
};

const MULT_DEF weapon_mult[11] = {
    {0, -1, 3},    {1, -1, 6},    {2, -1, 12},   {3, -1, 24},   {4, -1, 48},   {5, -1, 96},
    {6, -1, 192},  {7, -1, 384},  {8, -1, 768},  {9, -1, 1536}, {-1, -1, -1},
};

int32_t ITEM_RECORD::compute_cost() {
  if (!loaded) return 0;
  // 32-bit arithmetic that wraps as it did on the original machine.
  uint32_t value = 10;
  // An unknown kind keeps the starting value of 10.
  short row = find_item(group, subgroup);
  if (row >= 0) value = uint32_t(item_types[row].base_cost);

  // Other groups have no multiplier.
  const MULT_DEF* mult = group == 2 ? armor_mult : group == 3 ? weapon_mult : nullptr;
  for (; mult && mult->material != -1; ++mult) {
    if (mult->material == material && (mult->construction == -1 || mult->construction == construction)) {
      value *= uint32_t(int32_t(mult->multiplier));
      break;
    }
  }

  // Enchantments are added after the multiplication, so material never scales them: a group 3 item
  // of base 100 and material 3 with a 500 enchantment gives 100 * 24 + 500 = 2900.
  for (int32_t slot : enchantments) {
    if (slot == EMPTY_ENCHANTMENT) continue;
    short e = find_enchantment(slot);
    if (e >= 0) value += uint32_t(enchant_types[e].cost);
  }
  return int32_t(value);
}
