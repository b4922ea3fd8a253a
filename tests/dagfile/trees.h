// Save trees built byte by byte, and the load/save steps the tests repeat.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/save_tree.h"  // le16, le32

// `n` bytes of a pattern that differs with `seed`, every byte non-zero.
std::string pattern(size_t n, uint8_t seed = 1);

// A tree: a 19-byte header, then whatever the calls add.
struct Tree {
  std::string bytes;
  Tree();
  // A record: optional zero prefix, its length (type byte + body), type, body.
  Tree& record(uint8_t type, const std::string& body, bool zero_prefix = false);
  Tree& end_marker();
  Tree& raw(const std::string& more);
  operator std::string() const { return bytes; }
};

// Bodies of decodable records with `remainder` bytes after the fields.
std::string item_body(size_t remainder = 0, uint8_t seed = 3);
std::string char_body(size_t remainder = 0, uint8_t seed = 5);

// Writes `bytes` to `path`, loads it with `flags`; the load's result.
short load_bytes(const std::string& bytes, short flags, const char* path = "tree.dat");
// Saves the loaded tree from "tree.dat" to "out.dat" and returns the new
// file, or "<save failed>" with the code.
std::string save_bytes(short flags);
