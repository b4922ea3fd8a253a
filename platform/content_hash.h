// A 64-bit hash of a file's bytes, taken as they stream past (XXH64, seed 0):
// what tells a file whose bytes are the same from one that changed when only
// its metadata says it might have.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class ContentHash {
 public:
  ContentHash();
  void add(const void* bytes, size_t count);
  uint64_t value() const;

 private:
  uint64_t lanes_[4];
  uint64_t total_ = 0;
  unsigned char pending_[32];
  size_t pending_size_ = 0;
};

}  // namespace pc
