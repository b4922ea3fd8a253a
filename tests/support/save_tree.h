// Save trees built byte by byte for the editor's tests: a header, then item,
// character and other records laid out as the game writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where two files' bytes first differ, for a failure message ("byte 7: 1
// vs 2", "sizes 9 vs 8"); empty when they are the same.
std::string first_difference(const std::string& got, const std::string& want);

// Numbers as a save tree stores them, least significant byte first.
std::string le16(uint16_t v);
std::string le32(uint32_t v);
// An enchantment slot as a record stores it: the kind in the low half, its
// parameter in the high half.
inline int32_t slot_word(int16_t kind, int16_t param) {
  return int32_t(uint32_t(uint16_t(kind)) | uint32_t(uint16_t(param)) << 16);
}

// The decoded fields of an item record; the fields nothing interprets get
// distinct bytes so that a test sees whether they survive.
struct ItemSpec {
  // The name's bytes as stored, up to 32 (zeros fill the rest): may hold
  // bytes after its terminator, or 32 characters and no terminator.
  std::string name = "Item";
  int16_t group = 3, subgroup = 0;  // Dagger
  uint32_t cost = 100;
  int16_t uses = 10, max_uses = 20;
  uint16_t picture = 0x6785, picture2 = 0x7505;  // Dagger #1, #2
  int8_t material = 0, construction = 0, color = 0, weight = 4;
  int16_t enchantment_points = 0;
  int32_t enchantments[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::string remainder;  // body bytes after the decoded part
  uint8_t filler = 0xA5;  // seeds the uninterpreted bytes
  // Fill the name's bytes after its terminator with a pattern instead of
  // zeros, so that a test sees whether a save keeps them.
  bool mark_name_tail = false;
};

ItemSpec item(const std::string& name, int16_t group, int16_t subgroup);

// Body offsets of the fields the tests look at.
constexpr size_t kItemNameAt = 70;
constexpr size_t kItemCostAt = 106;
constexpr size_t kItemUsesAt = 114;
constexpr size_t kItemEnchantmentsAt = 137;

// The 177 decoded body bytes and the remainder of an item record.
std::string item_body(const ItemSpec& spec);

class SaveTree {
 public:
  SaveTree& add_item(const ItemSpec& spec);
  // An item record too short to decode: carried along, never shown.
  SaveTree& add_short_item(uint32_t length);
  // A character named "Hero" with 500 gold, a remainder after its fields and
  // a pattern in the bytes nothing interprets.
  SaveTree& add_character(int16_t stat5);
  SaveTree& add_other(uint8_t type, uint32_t length);  // carried along, never decoded
  // A type-7 record: the list ends after its length, the rest is extra bytes.
  SaveTree& add_last(const std::string& extra);
  // The whole file, header first.
  std::string bytes() const;
  void write(const std::string& path) const;
  // File offset of record i's first body byte (after its type byte).
  size_t body_offset(size_t i) const;
  size_t count() const { return records_.size(); }

 private:
  std::vector<std::string> records_;
};
