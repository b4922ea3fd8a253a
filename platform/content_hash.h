// A 64-bit hash of a file's bytes, taken as they stream past (XXH3-64,
// seed 0, its default secret): what tells a file whose bytes are the same
// from one that changed when only its metadata says it might have.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The instruction sets the hash can take its stripes with.
enum class HashPath : uint8_t { kPlain, kSse2, kAvx2, kAvx512 };

// Processor features the choice of a path looks at, as bits.
enum CpuFeature : unsigned { kCpuAvx2 = 1u << 0, kCpuAvx512f = 1u << 1 };

// The widest path of this build that a processor with `features` can run.
HashPath hash_path_for(unsigned features);
// The path this processor takes: hash_path_for its features, chosen once.
HashPath hash_path();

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
