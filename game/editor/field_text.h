// What the form shows of a record, without the form: each field of an item
// record the form shows, as its stored numbers and as the text the form
// shows; a character's name, gold and eight statistics; and the changes
// between two versions of a record as the list of changes shows them. One
// formatting for the form, the list of changes and the command line.
//
// Texts are in the form's own character set (code page 437), as its cells
// hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/dagfile.h"

// Shown for a slot value that no enchant_types row names.
constexpr const char* kUnknownEnchantment = "??? Unknown Enchantment ???";
// Shown for an empty enchantment slot.
constexpr const char* kNoEnchantment = "<none>";
// The Material list's entries, at the positions of their numbers.
constexpr int kNumMaterials = 10;
extern const char* const kMaterialNames[kNumMaterials];

// ---- Item records ---------------------------------------------------------------

// The fields of an item record the form shows, in the order it shows them
// (each lookup logs what the catalogue lacks in this order).
enum class ItemShown : uint8_t {
  name, kind, material, uses, max_uses, cost, weight, enchantment_points, construction, color,
  enchantments, computed_cost, picture, kCount
};

struct ShownItemField {
  ItemShown shown;
  const char* key;    // its name for scripts ("enchantment_points")
  const char* label;  // its name in the list of changes ("EP")
  // The layout rows of its stored numbers: kind is group then subgroup; a
  // computed value has none (kNoField).
  ItemField stored;
  ItemField second;
  uint8_t elements;  // NUM_ENCHANTMENTS for the enchantments, else 1
  // The form shows a name or formatted text, not the number as it is.
  bool formatted;
};

// Row i of a table is the one named i, checked by the compiler.
template <class Row, size_t N>
constexpr bool rows_in_shown_order(const Row (&rows)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (size_t(rows[i].shown) != i || !rows[i].key || !rows[i].label) return false;
  return true;
}

constexpr ItemField kNoField = ItemField::kCount;

inline constexpr ShownItemField shown_item_fields[size_t(ItemShown::kCount)] = {
    {ItemShown::name, "name", "Name", ItemField::name, kNoField, 1, true},
    {ItemShown::kind, "kind", "Type", ItemField::group, ItemField::subgroup, 1, true},
    {ItemShown::material, "material", "Material", ItemField::material, kNoField, 1, true},
    {ItemShown::uses, "uses", "Uses", ItemField::uses, kNoField, 1, false},
    {ItemShown::max_uses, "max_uses", "Max Uses", ItemField::max_uses, kNoField, 1, false},
    {ItemShown::cost, "cost", "Cost", ItemField::cost, kNoField, 1, false},
    {ItemShown::weight, "weight", "Weight", ItemField::weight, kNoField, 1, true},
    {ItemShown::enchantment_points, "enchantment_points", "EP", ItemField::enchantment_points,
     kNoField, 1, false},
    {ItemShown::construction, "construction", "Construc", ItemField::construction, kNoField, 1,
     false},
    {ItemShown::color, "color", "Color", ItemField::color, kNoField, 1, false},
    {ItemShown::enchantments, "enchantments", "Ench", ItemField::enchantments, kNoField,
     NUM_ENCHANTMENTS, true},
    {ItemShown::computed_cost, "computed_value", "Calc Cost", kNoField, kNoField, 1, true},
    {ItemShown::picture, "picture", "Picture", ItemField::picture, kNoField, 1, true},
};
static_assert(rows_in_shown_order(shown_item_fields));
inline const ShownItemField& shown_field(ItemShown field) {
  return shown_item_fields[size_t(field)];
}

// The text the form shows for `field` (element `element` of the
// enchantments) of `item`. The kind, picture and enchantment lookups log
// what the catalogue lacks, as the form's do.
std::string item_text(ITEM_RECORD& item, ItemShown field, int element = 0);
// The kind's and the picture's texts with the catalogue row each names
// (-1: none), for the form's lists, from one lookup.
std::string kind_text(const ITEM_RECORD& item, int16_t* row);
std::string picture_text(const ITEM_RECORD& item, int16_t* row);
// The enchant_types name of a slot value, else kUnknownEnchantment.
const char* enchantment_name(int32_t value);

// ---- Character records ------------------------------------------------------------

// A character's fields as the character sheet shows them.
enum class CharShown : uint8_t {
  name, gold, strength, intelligence, willpower, agility, endurance, personality, speed, luck,
  kCount
};
constexpr int kNumStatistics = 8;

struct ShownCharField {
  CharShown shown;
  const char* key;
  const char* label;
  CharField stored;
  uint8_t element;  // of the statistics
};

inline constexpr ShownCharField shown_char_fields[size_t(CharShown::kCount)] = {
    {CharShown::name, "name", "Name", CharField::name, 0},
    {CharShown::gold, "gold", "Gold", CharField::gold, 0},
    {CharShown::strength, "strength", "Strength", CharField::stats, 0},
    {CharShown::intelligence, "intelligence", "Intelligence", CharField::stats, 1},
    {CharShown::willpower, "willpower", "Willpower", CharField::stats, 2},
    {CharShown::agility, "agility", "Agility", CharField::stats, 3},
    {CharShown::endurance, "endurance", "Endurance", CharField::stats, 4},
    {CharShown::personality, "personality", "Personality", CharField::stats, 5},
    {CharShown::speed, "speed", "Speed", CharField::stats, 6},
    {CharShown::luck, "luck", "Luck", CharField::stats, 7},
};
static_assert(rows_in_shown_order(shown_char_fields));
static_assert(size_t(CharShown::kCount) == 2 + kNumStatistics);
inline const ShownCharField& shown_field(CharShown field) {
  return shown_char_fields[size_t(field)];
}

std::string char_text(const CHAR_RECORD& character, CharShown field);

// ---- Changes ---------------------------------------------------------------------

// One field of a record that differs between two versions of it, as the
// form shows each; a sale is one change of its own.
struct FieldChange {
  const char* key;
  const char* label;
  int element;          // of the enchantments
  std::string before;   // as the form showed it
  std::string after;
  bool sold = false;    // after is the price then, before empty
};

// Whether `after` is `before` sold: a letter of credit made of another kind.
bool is_sale(const ITEM_RECORD& before, const ITEM_RECORD& after);
// The fields in which two versions of one item or character record differ,
// in the form's order; a sale first, then the fields the sale does not set.
// Records of another class than items and characters have none.
std::vector<FieldChange> record_changes(BASE_RECORD& before, BASE_RECORD& after);
// The name a record is listed under: the name of its earlier version.
std::string record_name(const BASE_RECORD& record);
// A line of the list about record `index` (-1: none, the tree itself),
// listed under `name`: "  12 Silver Longsword   " and `what`.
std::string record_line(int16_t index, const std::string& name, const std::string& what);
// "  12 Silver Longsword   Cost      480 -> 999", or "... sold for 240".
std::string change_line(int16_t index, const std::string& name, const FieldChange& change);
// Every line of record `index` between its two versions.
std::vector<std::string> change_lines(int16_t index, BASE_RECORD& before, BASE_RECORD& after);
