// Trees for the tests of the commands for scripts: every fixture of the
// tests' builder and of the demo, random trees, and the test's own walk
// over a tree's records (read from the bytes, apart from the product's load).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/save_tree.h"

struct WalkedRecord {
  int index;
  uint8_t type;
  size_t body;       // file offset of the byte after the type byte
  size_t body_size;  // the length field less the type byte
  // An item or character long enough for its fields: what an export lists.
  bool decodable() const {
    return (type == 2 && body_size >= kItemDecodedSize) ||
           (type == 3 && body_size >= kCharDecodedSize);
  }
};

// The records of a tree, in order, up to the last record or the end marker.
std::vector<WalkedRecord> walk_records(const std::string& tree);

// Little-endian numbers at `at` of `bytes`, with the sign of their width.
int64_t signed_at(const std::string& bytes, size_t at, int width);
int64_t unsigned_at(const std::string& bytes, size_t at, int width);
std::string hex_of(const std::string& bytes, size_t at, size_t count);

// A tree of random records: items with any bytes in every field (names of
// 32 bytes without an end, code page 437 letters, control bytes), kinds and
// pictures the catalogue lacks, characters, undecoded and short records,
// remainders and extra bytes. The same seed gives the same tree.
SaveTree random_tree(uint32_t seed);

struct Fixture {
  std::string name;
  std::string bytes;
};
// The builder's typical tree, a tree of items at their fields' limits, the
// demo's six trees and its big one, and random trees.
std::vector<Fixture> every_fixture();
