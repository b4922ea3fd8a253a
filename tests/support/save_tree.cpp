#include "tests/support/save_tree.h"

#include <algorithm>
#include <cstring>

#include "tests/support/scratch_dir.h"

namespace {

constexpr size_t kHeaderSize = 19;

void put16(std::string& b, size_t at, uint16_t v) { b.replace(at, 2, le16(v)); }
void put32(std::string& b, size_t at, uint32_t v) { b.replace(at, 4, le32(v)); }

std::string record(uint8_t type, const std::string& body) {
  return le32(uint32_t(body.size() + 1)) + char(type) + body;
}

}  // namespace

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

ItemSpec item(const std::string& name, int16_t group, int16_t subgroup) {
  ItemSpec s;
  s.name = name;
  s.group = group;
  s.subgroup = subgroup;
  return s;
}

std::string item_body(const ItemSpec& s) {
  std::string b(177, '\0');
  for (size_t i = 0; i < 70; ++i) b[i] = char(s.filler + i);
  std::string name = s.name.substr(0, 32);
  memcpy(&b[kItemNameAt], name.data(), name.size());
  if (s.mark_name_tail)
    for (size_t i = name.size() + 1; i < 32; ++i) b[kItemNameAt + i] = char(0x60 + i);
  put16(b, 102, uint16_t(s.group));
  put16(b, 104, uint16_t(s.subgroup));
  put32(b, kItemCostAt, s.cost);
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
  return b + s.remainder;
}

SaveTree& SaveTree::add_item(const ItemSpec& spec) {
  records_.push_back(record(2, item_body(spec)));
  return *this;
}

SaveTree& SaveTree::add_short_item(uint32_t length) {
  records_.push_back(record(2, std::string(length - 1, '\x11')));
  return *this;
}

SaveTree& SaveTree::add_character(int16_t stat5) {
  std::string b(207 + 13, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = char(0x30 + i % 61);
  memset(&b[70], 0, 32);
  memcpy(&b[70], "Hero", 4);
  put16(b, 102 + 2 * 5, uint16_t(stat5));
  put32(b, 203, 500);
  records_.push_back(record(3, b));
  return *this;
}

SaveTree& SaveTree::add_other(uint8_t type, uint32_t length) {
  std::string body(length - 1, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(type * 7 + i);
  records_.push_back(record(type, body));
  return *this;
}

SaveTree& SaveTree::add_last(const std::string& extra) {
  records_.push_back(record(7, extra));
  return *this;
}

std::string SaveTree::bytes() const {
  std::string out = "RELKIT TEST TREE  ";
  out.resize(kHeaderSize, '\x01');
  for (const std::string& r : records_) out += r;
  return out;
}

void SaveTree::write(const std::string& path) const { write_file(path, bytes()); }

size_t SaveTree::body_offset(size_t i) const {
  size_t at = kHeaderSize;
  for (size_t k = 0; k < i; ++k) at += records_[k].size();
  return at + 5;
}
