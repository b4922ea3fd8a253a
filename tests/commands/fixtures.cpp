/*
 * Makes the trees the command tests run on and reads such trees back from their bytes alone, so a
 * test can hold the product's load against a second reading. The number helpers go through at(),
 * so an offset past the end throws instead of reading stray memory, and walk_records builds on
 * them. every_fixture collects the fixed trees first and the seeded random ones last. That order
 * matters to callers that pick by position: index 0 is the typical tree, 1 the limits, 2 to 7 the
 * demo's slots and 8 the big demo tree.
 */
#include "tests/commands/fixtures.h"

#include <random>

#include "tools/demo_trees.h"

namespace {

constexpr size_t kMostRecords = 2000;

}  // namespace

int64_t unsigned_at(const std::string& bytes, size_t at, int width) {
  uint64_t v = 0;
  // Runs from the highest byte down, so the bytes 34 12 with width 2 give 0x12 and then 0x1234.
  for (int i = width - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes.at(at + size_t(i)));
  return int64_t(v);
}

int64_t signed_at(const std::string& bytes, size_t at, int width) {
  const int64_t v = unsigned_at(bytes, at, width);
  // Half the range of the width: for 2 bytes sign is 32768, so 65534 becomes 65534 - 65536 = -2.
  // The width has to stay below 8, or twice the sign no longer fits.
  const int64_t sign = int64_t(1) << (8 * width - 1);
  return v >= sign ? v - 2 * sign : v;
}

std::string hex_of(const std::string& bytes, size_t at, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = uint8_t(bytes.at(at + i));
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<WalkedRecord> walk_records(const std::string& tree) {
  std::vector<WalkedRecord> records;
  size_t at = kTreeHeaderSize;
  while (records.size() < kMostRecords && at + 4 <= tree.size()) {
    size_t length = size_t(unsigned_at(tree, at, 4));
    at += 4;
    if (length == 0) {  // a zero prefix, or with four more zeros the end
      if (at + 4 > tree.size()) break;
      length = size_t(unsigned_at(tree, at, 4));
      at += 4;
      if (length == 0) break;
    }
    // A length that runs past the end stops the walk, and the cut record is left out. The length
    // is at least 1 here, so the type byte below exists.
    if (at + length > tree.size()) break;
    const uint8_t type = uint8_t(tree[at]);
    // The end marker gets no entry here, while dagfile counts it as a record.
    records.push_back({int(records.size()), type, at + 1, length - 1});
    at += length;
    if (type == 7) break;
  }
  return records;
}

SaveTree random_tree(uint32_t seed) {
  std::mt19937 rng(seed);
  auto any = [&](int64_t least, int64_t most) {
    return int64_t(std::uniform_int_distribution<long long>(least, most)(rng));
  };
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = char(any(0, 255));
    return s;
  };
  // Known values beside random ones, so the texts show names as well as
  // the forms of what the catalogue lacks.
  const uint16_t pictures[] = {0x6785, 0x7505, 0x6888, 0x1234};
  // -1 stands twice, so it comes up twice as often as each other word.
  const int32_t slots[] = {-1, -1, slot_word(2, 14), slot_word(0, 21), slot_word(8, 77)};
  SaveTree t;
  const int count = int(any(1, 40));
  for (int i = 0; i < count; ++i) {
    switch (any(0, 9)) {
      case 0:
        t.add_character(int16_t(any(-32768, 32767)));
        break;
      case 1:
        t.record(3, char_body(size_t(any(0, 30)), uint8_t(any(1, 255))));
        break;
      // Kinds start at 8, since a record of type 7 would end the list early.
      case 2:
        t.add_other(uint8_t(any(8, 40)), uint32_t(any(1, 300)));
        break;
      case 3:
        t.add_short_item(uint32_t(any(1, int64_t(kItemDecodedSize))));
        break;
      default: {
        ItemSpec s;
        switch (any(0, 3)) {
          case 0: s.name = bytes(32); break;  // no end mark in 32 bytes
          case 1: s.name = std::string("Sword of \x82\xE9\x01 fire", 17); break;
          default: s.name = "Item " + std::to_string(i); s.mark_name_tail = any(0, 1) != 0;
        }
        s.group = int16_t(any(-2, 30));
        s.subgroup = int16_t(any(-2, 20));
        s.cost = uint32_t(any(0, 0xFFFFFFFFLL));
        s.uses = int16_t(any(-32768, 32767));
        s.max_uses = int16_t(any(-32768, 32767));
        s.picture = any(0, 1) ? pictures[any(0, 3)] : uint16_t(any(0, 0xFFFF));
        s.picture2 = uint16_t(any(0, 0xFFFF));
        // Half the draws are reduced to -9..9, the others span -127..127.
        s.material = int8_t(any(-128, 127) % (any(0, 1) ? 10 : 128));
        s.construction = int8_t(any(-128, 127));
        s.color = int8_t(any(-128, 127));
        s.weight = int8_t(any(-128, 127));
        s.enchantment_points = int16_t(any(-32768, 32767));
        // Three draws in four take a listed word, the fourth any 32 bits.
        for (int32_t& e : s.enchantments)
          e = any(0, 3) ? slots[any(0, 4)] : int32_t(uint32_t(any(0, 0xFFFFFFFFLL)));
        s.remainder = bytes(size_t(any(0, 24)));
        s.filler = uint8_t(any(1, 255));
        t.add_item(s);
      }
    }
  }
  if (any(0, 1)) t.add_last(bytes(size_t(any(0, 40))));
  else t.end_marker();
  return t;
}

std::vector<Fixture> every_fixture() {
  std::vector<Fixture> fixtures = {{"typical", typical_tree()}};
  // Every field at its limits, low and high.
  SaveTree limits;
  for (bool high : {false, true}) {
    ItemSpec s = stock_item(high ? std::string(32, '\xDB') : "", high ? 32767 : -32768,
                            high ? 32767 : -32768);
    s.cost = high ? 0xFFFFFFFFu : 0;
    s.uses = s.max_uses = s.enchantment_points = high ? 32767 : -32768;
    s.picture = high ? 0xFFFF : 0;
    s.material = s.construction = s.color = s.weight = high ? 127 : -128;
    for (int32_t& e : s.enchantments) e = high ? INT32_MAX : INT32_MIN;
    limits.add_item(s);
  }
  limits.add_character(-32768).add_character(32767);
  fixtures.push_back({"limits", limits});
  for (int slot = 0; slot < 6; ++slot)
    fixtures.push_back({"demo" + std::to_string(slot), demo_tree(slot)});
  fixtures.push_back({"demo_big", big_demo_tree()});
  for (uint32_t seed = 1; seed <= 24; ++seed)
    fixtures.push_back({"random" + std::to_string(seed), random_tree(seed)});
  return fixtures;
}
