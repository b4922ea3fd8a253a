// Save trees built byte by byte for the editor's tests, and game folders
// made of them: items, a character, records that are only carried along,
// a last record with bytes after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ItemSpec {
  std::string name;  // up to 32 bytes; 32 leaves no terminator
  int16_t group = 3;
  int16_t subgroup = 0;
  uint32_t cost = 100;
  int16_t uses = 10;
  int16_t max_uses = 20;
  uint16_t picture = 0x6785;
  uint16_t picture2 = 0x7505;
  int8_t material = 0;
  int8_t construction = 0;
  int8_t color = 3;
  int8_t weight = 8;
  int16_t enchantment_points = 5;
  int32_t enchantments[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::string remainder;  // body bytes after the decoded part
  uint8_t filler = 0x41;  // seeds the bytes nothing interprets
};

ItemSpec item(const std::string& name, int16_t group, int16_t subgroup);

// Body offsets of the fields the tests look at.
constexpr size_t kItemNameAt = 70;
constexpr size_t kItemCostAt = 106;
constexpr size_t kItemUsesAt = 114;
constexpr size_t kItemEnchantmentsAt = 137;

class SaveTree {
 public:
  SaveTree& add_item(const ItemSpec& spec);
  SaveTree& add_character(int16_t stat5);
  SaveTree& add_other(uint8_t type, uint32_t length);  // carried along, never decoded
  // A type-7 record: the list ends after its length, the rest is extra bytes.
  SaveTree& add_last(const std::string& extra);
  std::string bytes() const;
  // File offset of record i's first body byte (after its type byte).
  size_t body_offset(size_t i) const;
  size_t count() const { return records_.size(); }

 private:
  std::vector<std::string> records_;
};

// A tree with the kinds of record a real save has: a character, undecoded
// records between the items, an item with a remainder, the last record and
// extra bytes. Items at indices 1, 3, 4 and 6.
SaveTree typical_tree(int16_t stat5 = 50);

// A game folder: `folder` (say "save0" or "SAVE3") with the tree under the
// name `tree_name` and, unless `slot_name` is null, a name file.
void make_slot(const std::string& folder, const std::string& tree_bytes,
               const char* slot_name = nullptr, const std::string& tree_name = "SAVETREE.DAT",
               const std::string& name_file = "SAVENAME.TXT");
// File names in a folder, sorted.
std::vector<std::string> folder_listing(const std::string& folder);
