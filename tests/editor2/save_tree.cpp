/*
 * Assembles save files in memory, record by record, and lays them out in folders on disk. SaveTree
 * keeps each record as finished bytes, length prefix and type included, so bytes() just joins them
 * behind a 19-byte header and body_offset() adds up their sizes. add_last belongs at the end of a
 * chain, since its record closes the list.
 */
#include "tests/editor2/save_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "tests/support/child.h"

namespace {

// Stores the low byte first. The string must already reach past `at + 1`, because indexing does
// not grow it.
void put16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}

void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::string record(uint8_t type, const std::string& body) {
  std::string r(4, '\0');
  // The length covers the type byte and the body but not its own four bytes.
  put32(r, 0, uint32_t(body.size() + 1));
  r += char(type);
  return r + body;
}

}  // namespace

ItemSpec item(const std::string& name, int16_t group, int16_t subgroup) {
  ItemSpec s;
  s.name = name;
  s.group = group;
  s.subgroup = subgroup;
  return s;
}

SaveTree& SaveTree::add_item(const ItemSpec& s) {
  std::string b(177, '\0');
  for (size_t i = 0; i < 70; ++i) b[i] = char(s.filler + i);
  // A name of 32 bytes fills the field, so no zero follows it and the loop below does not run. A
  // 10-byte name keeps its zero at index 10 and gets 0x6B, 0x6C and so on from index 11.
  std::string name = s.name.substr(0, 32);
  memcpy(&b[kItemNameAt], name.data(), name.size());
  // Bytes after the terminator are kept by a save: make them visible.
  for (size_t i = name.size() + 1; i < 32; ++i) b[kItemNameAt + i] = char(0x60 + i);
  put16(b, 102, uint16_t(s.group));
  put16(b, 104, uint16_t(s.subgroup));
  put32(b, kItemCostAt, s.cost);
  // Fields without a meaning here mix a constant with the filler, so a misplaced one is noticed:
  // filler 0x41 gives 0x1141.
  put16(b, 110, uint16_t(0x1100 + s.filler));
  b[112] = char(s.filler ^ 0x12);
  b[113] = char(s.filler ^ 0x13);
  put16(b, kItemUsesAt, uint16_t(s.uses));
  put16(b, 116, uint16_t(s.max_uses));
  put16(b, 118, uint16_t(0x1800 + s.filler));
  put16(b, 120, s.picture);
  put16(b, 122, s.picture2);
  b[124] = char(s.material);
  b[125] = char(s.construction);
  b[126] = char(s.color);
  b[127] = char(s.weight);
  b[128] = char(s.filler ^ 0x28);
  put16(b, 129, uint16_t(0x2900 + s.filler));
  put16(b, 131, uint16_t(s.enchantment_points));
  put32(b, 133, 0x13300000u + s.filler);
  for (int i = 0; i < 10; ++i) put32(b, kItemEnchantmentsAt + 4 * i, uint32_t(s.enchantments[i]));
  records_.push_back(record(2, b + s.remainder));
  return *this;
}

SaveTree& SaveTree::add_character(int16_t stat5) {
  std::string b(207 + 13, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = char(0x30 + i % 61);
  memset(&b[70], 0, 32);
  memcpy(&b[70], "Hero", 4);
  // The stats are 16 bits each from offset 102, which puts number 5 at 112.
  put16(b, 102 + 2 * 5, uint16_t(stat5));
  put32(b, 203, 500);
  records_.push_back(record(3, b));
  return *this;
}

SaveTree& SaveTree::add_other(uint8_t type, uint32_t length) {
  // `length` includes the type byte, so it must be at least 1; zero would wrap round to a huge
  // size.
  std::string body(length - 1, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(type * 7 + i);
  records_.push_back(record(type, body));
  return *this;
}

SaveTree& SaveTree::add_last(const std::string& extra) {
  std::string r(4, '\0');
  put32(r, 0, uint32_t(extra.size() + 1));
  records_.push_back(r + char(7) + extra);
  return *this;
}

std::string SaveTree::bytes() const {
  std::string out = "RELKIT SAVE TREE  ";
  // The text has 18 characters, so resizing adds a single 0x01 byte.
  out.resize(19, '\x01');
  for (const std::string& r : records_) out += r;
  return out;
}

size_t SaveTree::body_offset(size_t i) const {
  size_t at = 19;
  for (size_t k = 0; k < i; ++k) at += records_[k].size();
  // Skips the four length bytes and the type byte, so record 0 has its body at 19 + 5 = 24.
  return at + 5;
}

SaveTree typical_tree(int16_t stat5) {
  SaveTree t;
  ItemSpec dagger = item("Silver %it", 3, 0);
  ItemSpec cuirass = item("Old Cuirass", 2, 0);
  cuirass.enchantments[0] = 0x000E0002;  // Cast Strikes: Fireball
  cuirass.remainder = std::string("\x01\x02\x03remainder", 12);
  ItemSpec ring = item("Ring of Khajiit", 25, 2);
  ring.filler = 0x52;
  ItemSpec diamond = item("Diamond", 14, 3);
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

void make_slot(const std::string& folder, const std::string& tree_bytes, const char* slot_name,
               const std::string& tree_name, const std::string& name_file) {
  // The result is not looked at, so a folder that already exists is simply used again.
  mkdir(folder.c_str(), 0755);
  write_file(folder + "/" + tree_name, tree_bytes);
  if (slot_name) write_file(folder + "/" + name_file, slot_name);
}

std::vector<std::string> folder_listing(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order, so sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}
