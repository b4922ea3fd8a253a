// What the form shows of a record: one formatting of every shown field, for
// the form, the list of changes and the command line.
#include "game/editor/field_text.h"

#include <cstdio>
#include <cstring>

#include "game/common/catalogue.h"

// Formats stored record fields as text and compares two records as a list of texts before and
// after. A shown field's id selects its formatting in item_text or char_text. record_changes picks
// the comparison by record type; this walks the table of shown fields, compares the stored values
// first and formats only those that differ. change_lines then takes each change through
// change_line and record_line to a padded line. Because the stored values decide, a change whose
// two texts look the same is still listed, with something added to tell them apart.
const char* const kMaterialNames[kNumMaterials] = {"Iron",    "Steel",   "Silver",     "Elven",
                                                   "Dwarven", "Mithril", "Adamantium", "Ebony",
                                                   "Orcish",  "Daedric"};

namespace {

std::string decimal(int64_t value) { return std::to_string(value); }

}  // namespace

// ---- Item records ---------------------------------------------------------------


const char* enchantment_name(int32_t value) {
  // An empty slot's value gets no special treatment here; item_text tests for it before calling.
  int16_t r = find_enchantment(value);
  return r == -1 ? kUnknownEnchantment : enchant_types[r].name;
}

// `row` is always written: the table row found, or -1 when the text is the fallback made of raw
// numbers.
std::string kind_text(const ITEM_RECORD& item, int16_t* row) {
  *row = find_item(item.group, item.subgroup);
  if (*row != -1) return item_types[*row].name;
  char text[64];
  // The 16-bit cast keeps a negative number short: group 2 with subgroup -1 gives "? 0x02 0xFFFF".
  snprintf(text, sizeof text, "? 0x%02X 0x%02X", unsigned(uint16_t(item.group)),
           unsigned(uint16_t(item.subgroup)));
  return text;
}

std::string picture_text(const ITEM_RECORD& item, int16_t* row) {
  *row = find_picture(&item);
  if (*row != -1) return picture_types[*row].name;
  char text[64];
  snprintf(text, sizeof text, "? 0x%04X", unsigned(item.picture));
  return text;
}

// `element` counts only for the enchantments and the plain numbers at the end; the other fields
// ignore it.
std::string item_text(ITEM_RECORD& item, ItemShown field, int element) {
  char text[64];
  int16_t row;
  switch (field) {
    case ItemShown::name:
      return NameText(item.name).text;
    case ItemShown::kind:
      return kind_text(item, &row);
    case ItemShown::material:
      // The range is tested before indexing, as a record may hold a number with no name; -1 then
      // shows as "? 0xFF".
      if (item.material >= 0 && item.material < kNumMaterials) return kMaterialNames[item.material];
      snprintf(text, sizeof text, "? 0x%02X", unsigned(uint8_t(item.material)));
      return text;
    case ItemShown::weight:
      // Weight is stored in quarters: 10 shows as "2.50".
      snprintf(text, sizeof text, "%.2f", double(item.weight) / 4.0);
      return text;
    case ItemShown::enchantments: {
      const int32_t e = item.enchantments[element];
      return e == EMPTY_ENCHANTMENT ? kNoEnchantment : enchantment_name(e);
    }
    case ItemShown::computed_cost:
      return decimal(item.compute_cost());
    case ItemShown::picture:
      return picture_text(item, &row);
    case ItemShown::uses:
    case ItemShown::max_uses:
    case ItemShown::cost:
    case ItemShown::enchantment_points:
    case ItemShown::construction:
    case ItemShown::color:
      // These fields need no formatting of their own, so the tables give their place in the
      // record.
      return decimal(field_value(item, layout_of(shown_field(field).stored), element));
    case ItemShown::kCount:
      break;
  }
  return "";
}

// ---- Character records ------------------------------------------------------------


std::string char_text(const CHAR_RECORD& character, CharShown field) {
  // The name is a block of bytes, not a number, so it can't go through field_value below.
  if (field == CharShown::name) return NameText(character.name).text;
  const ShownCharField& shown = shown_field(field);
  return decimal(field_value(character, layout_of(shown.stored), shown.element));
}

// ---- Changes ---------------------------------------------------------------------

bool is_sale(const ITEM_RECORD& before, const ITEM_RECORD& after) {
  const auto letter = [](const ITEM_RECORD& item) {
    return item.group == LETTER_OF_CREDIT_GROUP && item.subgroup == LETTER_OF_CREDIT_SUBGROUP;
  };
  // A sale is recognised by its result alone. An item that was a letter of credit before is
  // excluded, so edits to an existing letter are listed field by field.
  return !letter(before) && letter(after) && after.picture == LETTER_OF_CREDIT_PICTURE &&
         strncmp(after.name, "Letter of Credit", ITEM_NAME_SIZE) == 0;
}

namespace {

// Two values of one field whose texts are alike (two kinds of one name) are
// told apart by their stored numbers.
void tell_apart(FieldChange& change, const std::string& before, const std::string& after) {
  // Must run after both texts are set. Two enchantments 500 and 501 with no table row would both
  // read as unknown; they become "... (500)" and "... (501)".
  if (change.before != change.after) return;
  change.before += " (" + before + ")";
  change.after += " (" + after + ")";
}

// Whether element `element` of a field differs; for a byte block (the
// name), any of its bytes.
bool stored_differs(const BASE_RECORD& a, const BASE_RECORD& b, const FieldLayout& layout,
                    int element) {
  // The whole block is compared and `element` ignored, so bytes after a name's end mark count as a
  // difference too.
  if (layout.width == 1 && layout.count > 1) {
    const uint8_t* x = layout.member(const_cast<BASE_RECORD&>(a));
    const uint8_t* y = layout.member(const_cast<BASE_RECORD&>(b));
    return memcmp(x, y, layout.count) != 0;
  }
  return field_value(a, layout, element) != field_value(b, layout, element);
}

// The fields a sale sets: after a sale they are listed only as the sale.
bool set_by_sale(ItemShown field) {
  switch (field) {
    case ItemShown::name:
    case ItemShown::kind:
    case ItemShown::cost:
    case ItemShown::weight:
    case ItemShown::enchantments:
    case ItemShown::picture:
      return true;
    default:
      return false;
  }
}

std::vector<FieldChange> item_changes(ITEM_RECORD& before, ITEM_RECORD& after) {
  std::vector<FieldChange> changes;
  const bool sold = is_sale(before, after);
  if (sold) {
    // The sale comes first and has no text before; its text after is the new cost.
    FieldChange sale{"sold", "sold for", 0, "", decimal(after.cost)};
    sale.sold = true;
    changes.push_back(sale);
  }
  for (const ShownItemField& f : shown_item_fields) {
    // A field without a stored counterpart has nothing to compare. After a sale, fields outside
    // set_by_sale are still listed if they differ.
    if (f.stored == kNoField || (sold && set_by_sale(f.shown))) continue;
    for (int e = 0; e < f.elements; ++e) {
      const FieldLayout& layout = layout_of(f.stored);
      bool differs = stored_differs(before, after, layout, e);
      // One shown field may rest on two stored ones; a difference in either gives a single entry.
      if (f.second != kNoField) differs = differs || stored_differs(before, after, layout_of(f.second), 0);
      if (!differs) continue;
      FieldChange change{f.key, f.label, e, item_text(before, f.shown, e),
                         item_text(after, f.shown, e)};
      if (f.shown == ItemShown::kind) {
        tell_apart(change, decimal(before.group) + ", " + decimal(before.subgroup),
                   decimal(after.group) + ", " + decimal(after.subgroup));
      } else if (f.shown == ItemShown::name) {
        // Bytes after the end mark differ: the texts are alike.
        if (change.before == change.after) change.after += " (other bytes after its end)";
      } else {
        tell_apart(change, decimal(field_value(before, layout, e)),
                   decimal(field_value(after, layout, e)));
      }
      changes.push_back(change);
    }
  }
  return changes;
}

std::vector<FieldChange> char_changes(const CHAR_RECORD& before, const CHAR_RECORD& after) {
  std::vector<FieldChange> changes;
  for (const ShownCharField& f : shown_char_fields) {
    if (!stored_differs(before, after, layout_of(f.stored), f.element)) continue;
    FieldChange change{f.key, f.label, f.element, char_text(before, f.shown),
                       char_text(after, f.shown)};
    // Unequal numbers already read differently in decimal, so only the name needs this note.
    if (f.shown == CharShown::name && change.before == change.after)
      change.after += " (other bytes after its end)";
    changes.push_back(change);
  }
  return changes;
}

}  // namespace

std::vector<FieldChange> record_changes(BASE_RECORD& before, BASE_RECORD& after) {
  // The casts below rely on both records having the same type. Records of different types give an
  // empty list, just as equal ones do.
  if (before.type != after.type) return {};
  if (before.type == RECORD_ITEM)
    return item_changes(static_cast<ITEM_RECORD&>(before), static_cast<ITEM_RECORD&>(after));
  if (before.type == RECORD_CHARACTER)
    return char_changes(static_cast<CHAR_RECORD&>(before), static_cast<CHAR_RECORD&>(after));
  return {};
}

std::string record_name(const BASE_RECORD& record) {
  if (record.type == RECORD_ITEM) return NameText(static_cast<const ITEM_RECORD&>(record).name).text;
  if (record.type == RECORD_CHARACTER)
    return NameText(static_cast<const CHAR_RECORD&>(record).name).text;
  return "";
}

std::string record_line(int16_t index, const std::string& name, const std::string& what) {
  // A negative index leaves these four blanks, keeping the columns aligned.
  char head[16] = "    ";
  if (index >= 0) snprintf(head, sizeof head, "%4d", int(index));
  // The name's column, then the rest, padded as the list's example shows
  // them; a longer name pushes the rest along.
  constexpr size_t kNameColumn = 18;
  std::string line = std::string(head) + " " + name;
  // "Sword" gets 13 blanks, so `what` starts after 24 characters: 4 for the index, 1, 18 for the
  // name, 1.
  if (name.size() < kNameColumn) line.append(kNameColumn - name.size(), ' ');
  return line + " " + what;
}

std::string change_line(int16_t index, const std::string& name, const FieldChange& change) {
  if (change.sold) return record_line(index, name, "sold for " + change.after);
  constexpr size_t kLabelColumn = 9;
  std::string label = change.label;
  // Slots are shown counting from 1, so element 0 reads as 1. The number is added before padding
  // and so counts towards the label's column.
  if (strcmp(change.key, "enchantments") == 0) label += " " + std::to_string(change.element + 1);
  if (label.size() < kLabelColumn) label.append(kLabelColumn - label.size(), ' ');
  return record_line(index, name, label + " " + change.before + " -> " + change.after);
}

std::vector<std::string> change_lines(int16_t index, BASE_RECORD& before, BASE_RECORD& after) {
  std::vector<std::string> lines;
  // The name is the one before the change, so a renamed or sold item is listed under its old name.
  const std::string name = record_name(before);
  for (const FieldChange& change : record_changes(before, after))
    lines.push_back(change_line(index, name, change));
  return lines;
}
