// A 64-bit hash of a file's bytes, taken as they stream past (XXH3-64,
// seed 0, its default secret): what tells a file whose bytes are the same
// from one that changed when only its metadata says it might have.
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
  // Bytes are taken into the accumulators a stripe at a time, only once a
  // byte after them has arrived: the last stripe is mixed differently.
  uint64_t acc_[8];
  uint64_t total_ = 0;
  size_t stripes_ = 0;  // taken in the current block
  unsigned char pending_[256];
  size_t pending_size_ = 0;
  unsigned char last_[64];  // the last stripe taken
};

}  // namespace pc
