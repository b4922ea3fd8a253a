// Save trees built byte by byte for the editor's tests: a header, item,
// character and other records, laid out as the game writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
};

ItemSpec item(const std::string& name, int16_t group, int16_t subgroup);

class TreeBuilder {
 public:
  TreeBuilder& add_item(const ItemSpec& spec);
  // An item record too short to decode: carried along, never shown.
  TreeBuilder& add_short_item(uint32_t length);
  TreeBuilder& add_character(int16_t stat5);
  TreeBuilder& add_other(uint8_t type, uint32_t length);
  // The whole file, header first.
  std::string bytes() const;
  void write(const std::string& path) const;
  int16_t count() const { return int16_t(records_.size()); }

 private:
  std::vector<std::string> records_;
};

// The 177 decoded body bytes and the remainder of an item record.
std::string item_body(const ItemSpec& spec);
