/*
 * Assembles save trees in memory as one growing byte string and writes them out in one go. Each
 * record goes through SaveTree::record, which also notes where its body starts, so tests can find
 * a field by record index plus field offset. Item bodies are laid out from an ItemSpec, and bytes
 * without a field of their own get values derived from its filler. The builder methods return the
 * tree itself, so a whole file reads as one chain.
 */
#include "tests/support/save_tree.h"

#include <algorithm>
#include <cstring>

#include "tests/support/scratch_dir.h"

namespace {

// Replaces as many bytes as it writes, so later offsets stay put; `at` must lie inside the string.
void put16(std::string& b, size_t at, uint16_t v) { b.replace(at, 2, le16(v)); }
void put32(std::string& b, size_t at, uint32_t v) { b.replace(at, 4, le32(v)); }

}  // namespace

// The common length is compared first, so a differing byte is reported even when the sizes differ
// too.
std::string first_difference(const std::string& got, const std::string& want) {
  size_t n = std::min(got.size(), want.size());
  for (size_t i = 0; i < n; ++i)
    if (got[i] != want[i])
      return "byte " + std::to_string(i) + ": " + std::to_string(uint8_t(got[i])) + " vs " +
             std::to_string(uint8_t(want[i]));
  if (got.size() != want.size())
    return "sizes " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
  return "";
}

std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

std::string le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

// A generator step per byte, with unsigned wraparound. The remainder by 255 is 0 to 254, and
// adding 1 gives 1 to 255, so zero cannot occur.
std::string pattern(size_t n, uint8_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(((x >> 16) % 255) + 1);
  }
  return s;
}

ItemSpec item(const std::string& name, int16_t group, int16_t subgroup) {
  ItemSpec s;
  s.name = name;
  s.group = group;
  s.subgroup = subgroup;
  return s;
}

ItemSpec stock_item(const std::string& name, int16_t group, int16_t subgroup) {
  ItemSpec s = item(name, group, subgroup);
  s.color = 3;
  s.weight = 8;
  s.enchantment_points = 5;
  s.filler = 0x41;
  s.mark_name_tail = true;
  return s;
}

// Starts from zeros at the decoded size and overwrites fields at fixed offsets; the remainder is
// appended last, so it never shifts a field.
std::string item_body(const ItemSpec& s) {
  std::string b(kItemDecodedSize, '\0');
  for (size_t i = 0; i < kItemNameAt; ++i) b[i] = char(s.filler + i);
  // Cut to the field's 32 bytes; a longer name would run into the group that follows.
  std::string name = s.name.substr(0, 32);
  memcpy(&b[kItemNameAt], name.data(), name.size());
  // Begins one past the terminator, which stays zero: for "Diamond" byte 7 is 0 and bytes 8 to 31
  // become 0x68 to 0x7F. A name of 31 or 32 characters leaves nothing to mark.
  if (s.mark_name_tail)
    for (size_t i = name.size() + 1; i < 32; ++i) b[kItemNameAt + i] = char(0x60 + i);
  put16(b, kItemGroupAt, uint16_t(s.group));
  put16(b, kItemSubgroupAt, uint16_t(s.subgroup));
  put32(b, kItemCostAt, s.cost);
  // The uninterpreted fields mix the filler with a constant of their own, so swapped fields show
  // up: filler 0x41 gives 0x1141 here and 0x53 and 0x52 in the next two bytes.
  put16(b, kItemWord110At, uint16_t(0x1100 + s.filler));
  b[kItemByte112At] = char(s.filler ^ 0x12);
  b[kItemByte113At] = char(s.filler ^ 0x13);
  put16(b, kItemUsesAt, uint16_t(s.uses));
  put16(b, kItemMaxUsesAt, uint16_t(s.max_uses));
  put16(b, kItemWord118At, uint16_t(0x1800 + s.filler));
  put16(b, kItemPictureAt, s.picture);
  put16(b, kItemPicture2At, s.picture2);
  b[kItemMaterialAt] = char(s.material);
  b[kItemConstructionAt] = char(s.construction);
  b[kItemColorAt] = char(s.color);
  b[kItemWeightAt] = char(s.weight);
  b[kItemByte128At] = char(s.filler ^ 0x28);
  put16(b, kItemWord129At, uint16_t(0x2900 + s.filler));
  put16(b, kItemEnchantmentPointsAt, uint16_t(s.enchantment_points));
  put32(b, kItemLong133At, 0x13300000u + s.filler);
  for (int i = 0; i < 10; ++i) put32(b, kItemEnchantmentsAt + 4 * i, uint32_t(s.enchantments[i]));
  return b + s.remainder;
}

std::string item_body(size_t remainder, uint8_t seed) { return pattern(kItemDecodedSize + remainder, seed); }
std::string char_body(size_t remainder, uint8_t seed) { return pattern(kCharDecodedSize + remainder, seed); }

SaveTree::SaveTree() {
  for (size_t i = 0; i < kTreeHeaderSize; ++i) bytes_ += char(0xA0 + i);
}

SaveTree& SaveTree::record(uint8_t type, const std::string& body, bool zero_prefix) {
  if (zero_prefix) bytes_ += le32(0);
  // The stored length counts the type byte as well: a body of 12 bytes is stored as 13.
  bytes_ += le32(uint32_t(body.size() + 1));
  bytes_ += char(type);
  // Noted after the head and before the body is appended. The first record's body therefore starts
  // at 19 + 5 = 24, or at 28 with the zero prefix.
  bodies_.push_back(bytes_.size());
  bytes_ += body;
  return *this;
}

// Goes through raw and so adds no entry to the body offsets: count() stays as it was.
SaveTree& SaveTree::end_marker() { return raw(std::string(8, '\0')); }

SaveTree& SaveTree::raw(const std::string& more) {
  bytes_ += more;
  return *this;
}

SaveTree& SaveTree::add_item(const ItemSpec& spec) { return record(2, item_body(spec)); }

// `length` includes the type byte, so the body is one shorter. It must be at least 1, since 0
// would wrap to a huge size.
SaveTree& SaveTree::add_short_item(uint32_t length) { return record(2, std::string(length - 1, '\x11')); }

SaveTree& SaveTree::add_character(int16_t stat5) {
  std::string b(kCharDecodedSize + 13, '\0');
  // Values run from 0x30 to 0x6C and repeat every 61 bytes. The name, one statistic and the gold
  // are then written over them.
  for (size_t i = 0; i < b.size(); ++i) b[i] = char(0x30 + i % 61);
  memset(&b[kCharNameAt], 0, 32);
  memcpy(&b[kCharNameAt], "Hero", 4);
  put16(b, kCharStatsAt + 2 * 5, uint16_t(stat5));
  put32(b, kCharGoldAt, 500);
  return record(3, b);
}

SaveTree& SaveTree::add_other(uint8_t type, uint32_t length) {
  std::string body(length - 1, '\0');
  // Starts at a value that depends on the type, so records of different types differ: type 9
  // starts at 63. Values wrap past 255.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(type * 7 + i);
  return record(type, body);
}

SaveTree& SaveTree::add_last(const std::string& extra) { return record(7, extra); }

void SaveTree::write(const std::string& path) const { write_file(path, bytes_); }

SaveTree typical_tree(int16_t stat5) {
  SaveTree t;
  ItemSpec dagger = stock_item("Silver %it", 3, 0);
  ItemSpec cuirass = stock_item("Old Cuirass", 2, 0);
  cuirass.enchantments[0] = 0x000E0002;  // Cast Strikes: Fireball
  // The length is given because the bytes are binary: three bytes and nine letters make 12. A
  // wrong count would cut the text or read beyond it.
  cuirass.remainder = std::string("\x01\x02\x03remainder", 12);
  ItemSpec ring = stock_item("Ring of Khajiit", 25, 2);
  ring.filler = 0x52;
  ItemSpec diamond = stock_item("Diamond", 14, 3);
  diamond.cost = 2000;
  t.add_character(stat5)
      .add_item(dagger)
      .add_other(9, 40)
      .add_item(cuirass)
      .add_item(ring)
      .add_other(4, 300)
      .add_item(diamond)
      .add_last(std::string("\x10\x20\x30 trailing bytes", 18));
  return t;
}

std::string with_item_name(const std::string& tree, const std::string& name) {
  // Worked out once, as the character before the item has a fixed size whatever its statistic: 19
  // + 5 + 220 + 5 + 70 = 319.
  static const size_t at = typical_tree().body_offset(1) + kItemNameAt;
  std::string edited = tree;
  // Replaces the name and its terminator by equally many bytes: "Axe" over "Silver %it" changes
  // four bytes and leaves "er %it" behind the terminator.
  edited.replace(at, name.size() + 1, name + std::string(1, '\0'));
  return edited;
}
