// The item catalogue: the rows of item kinds, pictures and enchantments
// (the tables themselves are in dagtables.cpp), the price multipliers of
// materials, and the lookups from a record's numbers to their rows.
#pragma once

#include <cstdint>

class ITEM_RECORD;

struct ITEM_TYPE_DEF {
  int8_t group;
  int8_t subgroup;  // -1: the whole group
  int32_t base_cost;
  const char* name;
};

struct PICTURE_TYPE_DEF {
  uint16_t id;
  const char* name;  // null in the terminator
};

struct ENCHANT_TYPE_DEF {
  int16_t kind;
  int16_t param;  // -1: any parameter of the kind
  int32_t cost;
  const char* name;
};

struct MULT_DEF {
  int16_t material;
  int16_t construction;  // -1: any construction
  int16_t multiplier;
};

// The kind a sold item becomes: the item_types row "Letter of Credit".
constexpr int16_t LETTER_OF_CREDIT_GROUP = 27;
constexpr int16_t LETTER_OF_CREDIT_SUBGROUP = 2;
constexpr uint16_t LETTER_OF_CREDIT_PICTURE = 0x6888;

// Rows before each table's terminator row, which is also its index.
constexpr short NUM_ITEM_TYPES = 292;
constexpr short NUM_PICTURE_TYPES = 293;
constexpr short NUM_ENCHANT_TYPES = 348;

extern const ITEM_TYPE_DEF item_types[NUM_ITEM_TYPES + 1];
extern const PICTURE_TYPE_DEF picture_types[NUM_PICTURE_TYPES + 1];
extern const ENCHANT_TYPE_DEF enchant_types[NUM_ENCHANT_TYPES + 1];
extern const MULT_DEF armor_mult[13];
extern const MULT_DEF weapon_mult[11];

// Row indexes, or -1 (logged) for a value no row names.
short find_item(const short group, const short subgroup);
short find_picture(const ITEM_RECORD* item);
short find_enchantment(const int32_t value);
