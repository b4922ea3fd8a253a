// The one builder of save trees for the tests: a header, then records laid
// out byte by byte as the game writes them (their length, type byte and body),
// from raw bodies or from the decoded fields of items and characters. The
// layout here is the tests' own, kept apart from the product's.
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

// `n` bytes of a pattern that differs with `seed`, every byte non-zero.
std::string pattern(size_t n, uint8_t seed = 1);

// The record layout: the header's size, a record's head before its body,
// and body offsets of the decoded fields.
constexpr size_t kTreeHeaderSize = 19;
constexpr size_t kRecordHeadSize = 5;  // length (type byte + body), type
constexpr size_t kItemDecodedSize = 177;
constexpr size_t kCharDecodedSize = 207;

constexpr size_t kItemNameAt = 70;  // 32 bytes
constexpr size_t kItemGroupAt = 102;
constexpr size_t kItemSubgroupAt = 104;
constexpr size_t kItemCostAt = 106;
constexpr size_t kItemWord110At = 110;
constexpr size_t kItemByte112At = 112;
constexpr size_t kItemByte113At = 113;
constexpr size_t kItemUsesAt = 114;
constexpr size_t kItemMaxUsesAt = 116;
constexpr size_t kItemWord118At = 118;
constexpr size_t kItemPictureAt = 120;
constexpr size_t kItemPicture2At = 122;
constexpr size_t kItemMaterialAt = 124;
constexpr size_t kItemConstructionAt = 125;
constexpr size_t kItemColorAt = 126;
constexpr size_t kItemWeightAt = 127;
constexpr size_t kItemByte128At = 128;
constexpr size_t kItemWord129At = 129;
constexpr size_t kItemEnchantmentPointsAt = 131;
constexpr size_t kItemLong133At = 133;
constexpr size_t kItemEnchantmentsAt = 137;  // ten slots of 4 bytes

constexpr size_t kCharNameAt = 70;   // 32 bytes
constexpr size_t kCharStatsAt = 102;  // eight of 2 bytes
constexpr size_t kCharGoldAt = 203;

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
// An item as the editor's tests price and enchant it: weight 8, colour 3, 5
// enchantment points, and the name's bytes after its terminator marked.
ItemSpec stock_item(const std::string& name, int16_t group, int16_t subgroup);

// The decoded body bytes of an item record, then its remainder.
std::string item_body(const ItemSpec& spec);
// Bodies of a decodable size, every byte from pattern(), with `remainder`
// bytes after the decoded part.
std::string item_body(size_t remainder = 0, uint8_t seed = 3);
std::string char_body(size_t remainder = 0, uint8_t seed = 5);

class SaveTree {
 public:
  // The header alone: 19 bytes, each different.
  SaveTree();

  // A record: an optional zero prefix, its length (type byte + body), the
  // type byte, the body.
  SaveTree& record(uint8_t type, const std::string& body, bool zero_prefix = false);
  // Eight zero bytes where the next record would be: the list ends there.
  SaveTree& end_marker();
  // Bytes appended as they are, no record.
  SaveTree& raw(const std::string& more);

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
  const std::string& bytes() const { return bytes_; }
  operator std::string() const { return bytes_; }
  void write(const std::string& path) const;
  // File offset of record i's first body byte (after its type byte).
  size_t body_offset(size_t i) const { return bodies_.at(i); }
  size_t count() const { return bodies_.size(); }

 private:
  std::string bytes_;
  std::vector<size_t> bodies_;
};

// A tree with the kinds of record a real save has: a character, undecoded
// records between the items, an item with a remainder, the last record and
// extra bytes. Items at indices 1, 3, 4 and 6.
SaveTree typical_tree(int16_t stat5 = 50);

// `tree`, laid out as the typical tree, with its first item's name retyped
// as `name` (at most 31 characters) as the form writes it: the new name and
// its end mark, the bytes after them kept.
std::string with_item_name(const std::string& tree, const std::string& name);
