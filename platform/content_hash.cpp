// XXH3-64 as its authors specify it (seed 0, the default secret),
// streaming: 64-byte stripes into eight accumulators, scrambled after each
// block of 16, with the short inputs' own paths. SSE2 (the x86-64
// baseline) where there is one, the same arithmetic in plain C++ elsewhere.
#include "platform/content_hash.h"

#include <atomic>
#include <cstring>

#include "platform/seams.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX-512 (all eight in one register) or AVX2 (four to a register) where the
// processor has it, chosen at run time (hash_path); RELKIT_SSE2_HASH leaves
// both out and RELKIT_AVX2_HASH_ONLY the first.
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__) && !defined(RELKIT_SSE2_HASH)
#define RELKIT_AVX2_HASH 1
#include <immintrin.h>
#endif

namespace pc {
namespace {

// Multipliers and start values laid down by XXH3. Changing one changes the hashes, which then no
// longer agree with other XXH3 implementations.
constexpr uint32_t kP32_1 = 0x9E3779B1U;
constexpr uint32_t kP32_2 = 0x85EBCA77U;
constexpr uint32_t kP32_3 = 0xC2B2AE3DU;
constexpr uint64_t kP64_1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kP64_2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kP64_3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kP64_4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kP64_5 = 0x27D4EB2F165667C5ULL;
constexpr uint64_t kMx1 = 0x165667919E3779F9ULL;
constexpr uint64_t kMx2 = 0x9FB21C651E98DF25ULL;

constexpr size_t kStripe = 64;
constexpr size_t kSecretSize = 192;
// The key moves 8 bytes along the secret for each stripe, so a block has (192 - 64) / 8 = 16
// stripes. The last one reads its key at offset 120, up to byte 183, still inside the secret.
constexpr size_t kStripesPerBlock = (kSecretSize - kStripe) / 8;
constexpr size_t kMidSizeMax = 240;

// Part of the hash's definition, so no byte may change. It is also read at odd offsets such as 3,
// 11 and 121, which is why its readers use unaligned loads.
alignas(16) constexpr unsigned char kSecret[kSecretSize] = {
    0xb8, 0xfe, 0x6c, 0x39, 0x23, 0xa4, 0x4b, 0xbe, 0x7c, 0x01, 0x81, 0x2c, 0xf7, 0x21, 0xad, 0x1c,
    0xde, 0xd4, 0x6d, 0xe9, 0x83, 0x90, 0x97, 0xdb, 0x72, 0x40, 0xa4, 0xa4, 0xb7, 0xb3, 0x67, 0x1f,
    0xcb, 0x79, 0xe6, 0x4e, 0xcc, 0xc0, 0xe5, 0x78, 0x82, 0x5a, 0xd0, 0x7d, 0xcc, 0xff, 0x72, 0x21,
    0xb8, 0x08, 0x46, 0x74, 0xf7, 0x43, 0x24, 0x8e, 0xe0, 0x35, 0x90, 0xe6, 0x81, 0x3a, 0x26, 0x4c,
    0x3c, 0x28, 0x52, 0xbb, 0x91, 0xc3, 0x00, 0xcb, 0x88, 0xd0, 0x65, 0x8b, 0x1b, 0x53, 0x2e, 0xa3,
    0x71, 0x64, 0x48, 0x97, 0xa2, 0x0d, 0xf9, 0x4e, 0x38, 0x19, 0xef, 0x46, 0xa9, 0xde, 0xac, 0xd8,
    0xa8, 0xfa, 0x76, 0x3f, 0xe3, 0x9c, 0x34, 0x3f, 0xf9, 0xdc, 0xbb, 0xc7, 0xc7, 0x0b, 0x4f, 0x1d,
    0x8a, 0x51, 0xe0, 0x4b, 0xcd, 0xb4, 0x59, 0x31, 0xc8, 0x9f, 0x7e, 0xc9, 0xd9, 0x78, 0x73, 0x64,
    0xea, 0xc5, 0xac, 0x83, 0x34, 0xd3, 0xeb, 0xc3, 0xc5, 0x81, 0xa0, 0xff, 0xfa, 0x13, 0x63, 0xeb,
    0x17, 0x0d, 0xdd, 0x51, 0xb7, 0xf0, 0xda, 0x49, 0xd3, 0x16, 0x55, 0x26, 0x29, 0xd4, 0x68, 0x9e,
    0x2b, 0x16, 0xbe, 0x58, 0x7d, 0x47, 0xa1, 0xfc, 0x8f, 0xf8, 0xb8, 0xd1, 0x7a, 0xd0, 0x31, 0xce,
    0x45, 0xcb, 0x3a, 0x8f, 0x95, 0x16, 0x04, 0x28, 0xaf, 0xd7, 0xfb, 0xca, 0xbb, 0x4b, 0x40, 0x7e,
};

// The hash reads its input as little-endian words: one load each here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a big-endian host must swap the words");

// memcpy allows an address of any alignment and breaks no aliasing rule; compilers turn it into a
// single load.
uint64_t read64(const unsigned char* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

uint32_t read32(const unsigned char* p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// `r` must lie between 1 and 63, since a shift by 64 is undefined; rrmxmx passes 49 and 24.
uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Multiplies to the full 128 bits and XORs the two halves, so the high bits are not lost. For a =
// b = 2^32 the product is 2^64: low half 0, high half 1, result 1.
uint64_t mul_fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = (unsigned __int128)a * b;
  return uint64_t(product) ^ uint64_t(product >> 64);
}

// Final mixing for inputs of 0 to 3 bytes; the longer ones end in rrmxmx or avalanche.
uint64_t xxh64_avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= kP64_2;
  h ^= h >> 29;
  h *= kP64_3;
  return h ^ (h >> 32);
}

uint64_t avalanche(uint64_t h) {
  h ^= h >> 37;
  h *= kMx1;
  return h ^ (h >> 32);
}

// Final mixing for 4 to 8 bytes. The length goes in because the two overlapping reads alone do not
// tell it: eight equal bytes and four of them give the same input word.
uint64_t rrmxmx(uint64_t h, uint64_t length) {
  h ^= rotl(h, 49) ^ rotl(h, 24);
  h *= kMx2;
  h ^= (h >> 35) + length;
  h *= kMx2;
  return h ^ (h >> 28);
}

// Reads 16 bytes at `p` and 16 at `secret`, so the caller must have that many left at both.
uint64_t mix16(const unsigned char* p, const unsigned char* secret) {
  return mul_fold(read64(p) ^ read64(secret), read64(p + 8) ^ read64(secret + 8));
}

// Inputs of at most 240 bytes, whole.
uint64_t hash_short(const unsigned char* p, size_t n) {
  const unsigned char* s = kSecret;
  if (n == 0) return xxh64_avalanche(read64(s + 56) ^ read64(s + 64));
  if (n <= 3) {
    const uint32_t combined = uint32_t(p[0]) << 16 | uint32_t(p[n >> 1]) << 24 | uint32_t(p[n - 1]) | uint32_t(n) << 8;
    return xxh64_avalanche(combined ^ uint64_t(read32(s) ^ read32(s + 4)));
  }
  if (n <= 8) {
    const uint64_t input = read32(p + n - 4) + (uint64_t(read32(p)) << 32);
    return rrmxmx(input ^ (read64(s + 8) ^ read64(s + 16)), n);
  }
  if (n <= 16) {
    const uint64_t lo = read64(p) ^ (read64(s + 24) ^ read64(s + 32));
    const uint64_t hi = read64(p + n - 8) ^ (read64(s + 40) ^ read64(s + 48));
    return avalanche(n + __builtin_bswap64(lo) + hi + mul_fold(lo, hi));
  }
  uint64_t acc = n * kP64_1;
  if (n <= 128) {
    if (n > 32) {
      if (n > 64) {
        if (n > 96) acc += mix16(p + 48, s + 96) + mix16(p + n - 64, s + 112);
        acc += mix16(p + 32, s + 64) + mix16(p + n - 48, s + 80);
      }
      acc += mix16(p + 16, s + 32) + mix16(p + n - 32, s + 48);
    }
    return avalanche(acc + mix16(p, s) + mix16(p + n - 16, s + 16));
  }
  for (size_t i = 0; i < 8; ++i) acc += mix16(p + 16 * i, s + 16 * i);
  acc = avalanche(acc);
  for (size_t i = 8; i < n / 16; ++i) acc += mix16(p + 16 * i, s + 16 * (i - 8) + 3);
  return avalanche(acc + mix16(p + n - 16, s + 136 - 17));
}

#if defined(__SSE2__)
// The accumulators as four pairs, kept in registers over a run of stripes.
struct Lanes {
  __m128i v[4];
  explicit Lanes(const uint64_t* acc) {
    for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc) + i);
  }
  void store(uint64_t* acc) const {
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(acc) + i, v[i]);
  }
  void take(const unsigned char* p, const unsigned char* secret) {
    // Unrolled, so the four pairs stay in registers instead of on the stack.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + i);
      const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i*>(secret) + i);
      const __m128i keyed = _mm_xor_si128(data, key);
      const __m128i product = _mm_mul_epu32(keyed, _mm_shuffle_epi32(keyed, _MM_SHUFFLE(0, 3, 0, 1)));
      const __m128i swapped = _mm_shuffle_epi32(data, _MM_SHUFFLE(1, 0, 3, 2));
      v[i] = _mm_add_epi64(product, _mm_add_epi64(v[i], swapped));
    }
  }
  void scramble(const unsigned char* secret) {
    const __m128i prime = _mm_set1_epi32(int(kP32_1));
    // Unrolled, so the four pairs stay in registers instead of on the stack.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      __m128i x = _mm_xor_si128(v[i], _mm_srli_epi64(v[i], 47));
      x = _mm_xor_si128(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(secret) + i));
      const __m128i lo = _mm_mul_epu32(x, prime);
      const __m128i hi = _mm_mul_epu32(_mm_shuffle_epi32(x, _MM_SHUFFLE(0, 3, 0, 1)), prime);
      v[i] = _mm_add_epi64(lo, _mm_slli_epi64(hi, 32));
    }
  }
};
#else
// The accumulators in locals over a run of stripes: stores through the
// caller's array could alias the input bytes, which would keep them in memory.
struct Lanes {
  uint64_t v[8];
  explicit Lanes(const uint64_t* acc) { memcpy(v, acc, sizeof v); }
  void store(uint64_t* acc) const { memcpy(acc, v, sizeof v); }
  void take(const unsigned char* p, const unsigned char* secret) {
    for (int i = 0; i < 8; ++i) {
      const uint64_t data = read64(p + 8 * i);
      const uint64_t keyed = data ^ read64(secret + 8 * i);
      v[i ^ 1] += data;
      v[i] += uint64_t(uint32_t(keyed)) * (keyed >> 32);
    }
  }
  void scramble(const unsigned char* secret) {
    for (int i = 0; i < 8; ++i) {
      uint64_t x = v[i];
      x ^= x >> 47;
      x ^= read64(secret + 8 * i);
      v[i] = x * kP32_1;
    }
  }
};
#endif

#if defined(__SSE2__)
constexpr HashPath kNarrowPath = HashPath::kSse2;
#else
constexpr HashPath kNarrowPath = HashPath::kPlain;
#endif

#if defined(RELKIT_AVX2_HASH)
// target("avx512f") lets the compiler use AVX2 too: the path needs both.
#define RELKIT_AVX512 __attribute__((target("avx512f")))
// The eight accumulators in one register, the same arithmetic again.
struct WidestLanes {
  __m512i v;
  RELKIT_AVX512 explicit WidestLanes(const uint64_t* acc) : v(_mm512_loadu_si512(acc)) {}
  RELKIT_AVX512 void store(uint64_t* acc) const { _mm512_storeu_si512(acc, v); }
  RELKIT_AVX512 void take(const unsigned char* p, const unsigned char* secret) {
    const __m512i data = _mm512_loadu_si512(p);
    const __m512i keyed = _mm512_xor_si512(data, _mm512_loadu_si512(secret));
    const __m512i product = _mm512_mul_epu32(keyed, _mm512_shuffle_epi32(keyed, _MM_PERM_ADAB));
    const __m512i swapped = _mm512_shuffle_epi32(data, _MM_PERM_BADC);
    v = _mm512_add_epi64(product, _mm512_add_epi64(v, swapped));
  }
  RELKIT_AVX512 void scramble(const unsigned char* secret) {
    const __m512i prime = _mm512_set1_epi32(int(kP32_1));
    __m512i x = _mm512_xor_si512(v, _mm512_srli_epi64(v, 47));
    x = _mm512_xor_si512(x, _mm512_loadu_si512(secret));
    const __m512i lo = _mm512_mul_epu32(x, prime);
    const __m512i hi = _mm512_mul_epu32(_mm512_shuffle_epi32(x, _MM_PERM_ADAB), prime);
    v = _mm512_add_epi64(lo, _mm512_slli_epi64(hi, 32));
  }
};

#define RELKIT_AVX2 __attribute__((target("avx2")))
// The accumulators as two quadruples, the same arithmetic as the SSE2 lanes.
struct WideLanes {
  __m256i v[2];
  RELKIT_AVX2 explicit WideLanes(const uint64_t* acc) {
    for (int i = 0; i < 2; ++i) v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc) + i);
  }
  RELKIT_AVX2 void store(uint64_t* acc) const {
    for (int i = 0; i < 2; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc) + i, v[i]);
  }
  RELKIT_AVX2 void take(const unsigned char* p, const unsigned char* secret) {
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i) {
      const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p) + i);
      const __m256i key = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(secret) + i);
      const __m256i keyed = _mm256_xor_si256(data, key);
      const __m256i product = _mm256_mul_epu32(keyed, _mm256_shuffle_epi32(keyed, _MM_SHUFFLE(0, 3, 0, 1)));
      const __m256i swapped = _mm256_shuffle_epi32(data, _MM_SHUFFLE(1, 0, 3, 2));
      v[i] = _mm256_add_epi64(product, _mm256_add_epi64(v[i], swapped));
    }
  }
  RELKIT_AVX2 void scramble(const unsigned char* secret) {
    const __m256i prime = _mm256_set1_epi32(int(kP32_1));
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i) {
      __m256i x = _mm256_xor_si256(v[i], _mm256_srli_epi64(v[i], 47));
      x = _mm256_xor_si256(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(secret) + i));
      const __m256i lo = _mm256_mul_epu32(x, prime);
      const __m256i hi = _mm256_mul_epu32(_mm256_shuffle_epi32(x, _MM_SHUFFLE(0, 3, 0, 1)), prime);
      v[i] = _mm256_add_epi64(lo, _mm256_slli_epi64(hi, 32));
    }
  }
};
#endif

// `count` whole stripes into the accumulators, scrambling after each block.
template <typename L>
inline __attribute__((always_inline)) void take_stripes_with(uint64_t* acc, size_t* stripes, const unsigned char* p,
                                                             size_t count) {
  L lanes(acc);
  size_t in_block = *stripes;
  for (size_t i = 0; i < count; ++i, p += kStripe) {
    lanes.take(p, kSecret + 8 * in_block);
    if (++in_block == kStripesPerBlock) {
      lanes.scramble(kSecret + kSecretSize - kStripe);
      in_block = 0;
    }
  }
  *stripes = in_block;
  lanes.store(acc);
}

// The path the last stripes were taken by, for the tests (testing::hash_path_taken).
std::atomic<HashPath> path_taken{HashPath::kPlain};

#if defined(RELKIT_AVX2_HASH)
RELKIT_AVX2 void take_stripes_wide(uint64_t* acc, size_t* stripes, const unsigned char* p, size_t count) {
  path_taken.store(HashPath::kAvx2, std::memory_order_relaxed);
  take_stripes_with<WideLanes>(acc, stripes, p, count);
}
// GCC 12 takes the deliberately undefined first operand inside the AVX-512
// intrinsics (_mm512_undefined_epi32) for an uninitialised variable; clang
// has no such warning and would warn about the unknown name.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
RELKIT_AVX512 void take_stripes_widest(uint64_t* acc, size_t* stripes, const unsigned char* p, size_t count) {
  path_taken.store(HashPath::kAvx512, std::memory_order_relaxed);
  take_stripes_with<WidestLanes>(acc, stripes, p, count);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

unsigned detected_features() {
  static const unsigned features = [] {
    __builtin_cpu_init();
    return (__builtin_cpu_supports("avx2") ? kCpuAvx2 : 0u) | (__builtin_cpu_supports("avx512f") ? kCpuAvx512f : 0u);
  }();
  return features;
}
#else
unsigned detected_features() { return 0; }
#endif

// The features the choice sees (the processor's, less what a test masked)
// and the choice made from them, taken on first use and again on a mask.
std::atomic<unsigned> kept_features{~0u};
constexpr int kNotChosen = -1;
std::atomic<int> chosen_path{kNotChosen};

HashPath choose_path() {
  const HashPath path = hash_path_for(detected_features() & kept_features.load(std::memory_order_relaxed));
  chosen_path.store(int(path), std::memory_order_relaxed);
  return path;
}

void take_stripes(uint64_t* acc, size_t* stripes, const unsigned char* p, size_t count) {
#if defined(RELKIT_AVX2_HASH)
  switch (hash_path()) {
    case HashPath::kAvx512: return take_stripes_widest(acc, stripes, p, count);
    case HashPath::kAvx2: return take_stripes_wide(acc, stripes, p, count);
    default: break;
  }
#endif
  path_taken.store(kNarrowPath, std::memory_order_relaxed);
  take_stripes_with<Lanes>(acc, stripes, p, count);
}

// The input's last stripe, with its own part of the secret.
void take_last_stripe(uint64_t* acc, const unsigned char* p) {
  // The key starts at offset 121, which no ordinary stripe uses. This stripe neither counts
  // towards a block nor brings on a scramble.
  Lanes lanes(acc);
  lanes.take(p, kSecret + kSecretSize - kStripe - 7);
  lanes.store(acc);
}

}  // namespace

HashPath hash_path_for(unsigned features) {
#if defined(RELKIT_AVX2_HASH)
#if !defined(RELKIT_AVX2_HASH_ONLY)
  if ((features & (kCpuAvx512f | kCpuAvx2)) == (kCpuAvx512f | kCpuAvx2)) return HashPath::kAvx512;
#endif
  if (features & kCpuAvx2) return HashPath::kAvx2;
#else
  (void)features;
#endif
  return kNarrowPath;
}

HashPath hash_path() {
  const int path = chosen_path.load(std::memory_order_relaxed);
  return path == kNotChosen ? choose_path() : HashPath(path);
}

namespace testing {

void mask_cpu_features(unsigned kept) {
  kept_features.store(kept, std::memory_order_relaxed);
  choose_path();
}

HashPath hash_path_taken() { return path_taken.load(std::memory_order_relaxed); }

}  // namespace testing

ContentHash::ContentHash()
    : acc_{kP32_3, kP64_1, kP64_2, kP64_3, kP64_4, kP32_2, kP64_5, kP32_1}, pending_{}, last_{} {}

// Bytes gather in pending_ and go into the accumulators only once more input is known to follow,
// because value() treats the final stripe differently. pending_ must be a multiple of 64 bytes
// long and hold at least kMidSizeMax, as value() hashes short inputs straight from it.
void ContentHash::add(const void* bytes, size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  total_ += count;
  // An exact fill stays pending too: whether these are the last bytes is not known yet.
  if (pending_size_ + count <= sizeof pending_) {
    memcpy(pending_ + pending_size_, p, count);
    pending_size_ += count;
    return;
  }
  // More follows each stripe taken here: at least one byte stays pending.
  if (pending_size_) {
    // The test above failed, so `count` is larger than `take` and at least one byte remains after
    // the buffer is topped up and emptied.
    const size_t take = sizeof pending_ - pending_size_;
    memcpy(pending_ + pending_size_, p, take);
    p += take;
    count -= take;
    take_stripes(acc_, &stripes_, pending_, sizeof pending_ / kStripe);
    // value() may need the bytes just before the pending ones, and the buffer is about to be
    // overwritten.
    memcpy(last_, pending_ + sizeof pending_ - kStripe, kStripe);
    pending_size_ = 0;
  }
  if (count > kStripe) {
    // The -1 holds back a final full stripe: 128 bytes give one whole stripe and leave 64, 129
    // give two and leave 1. These stripes are read from the caller's memory without a copy.
    const size_t whole = (count - 1) / kStripe;
    take_stripes(acc_, &stripes_, p, whole);
    p += whole * kStripe;
    count -= whole * kStripe;
    memcpy(last_, p - kStripe, kStripe);
  }
  // Between 1 and 64 bytes are left here, and pending_ is empty, so they go to its start.
  memcpy(pending_, p, count);
  pending_size_ = count;
}

// Works on copies of the accumulators and the stripe count, so asking for the value changes
// nothing and more bytes may be added afterwards.
uint64_t ContentHash::value() const {
  if (total_ <= kMidSizeMax) return hash_short(pending_, pending_size_);
  alignas(16) uint64_t acc[8];
  memcpy(acc, acc_, sizeof acc);
  size_t stripes = stripes_;
  // More than 240 bytes have come in, so at least one is pending and the subtraction cannot wrap.
  // With 100 pending, one stripe is taken here and the last stripe is bytes 36 to 99, partly the
  // same bytes.
  take_stripes(acc, &stripes, pending_, (pending_size_ - 1) / kStripe);
  // The last stripe: the input's final 64 bytes, some maybe taken already.
  unsigned char last[kStripe];
  const unsigned char* tail = pending_ + pending_size_ - kStripe;
  if (pending_size_ < kStripe) {
    // Too few pending bytes for a stripe, so it is filled from the front with the end of last_.
    // With 10 pending, the 54 bytes before them come first. last_ is set by then, since such an
    // input has already had stripes taken.
    const size_t before = kStripe - pending_size_;
    memcpy(last, last_ + kStripe - before, before);
    memcpy(last + before, pending_, pending_size_);
    tail = last;
  }
  take_last_stripe(acc, tail);
  // Folds the eight accumulators in four pairs, each with 16 bytes of secret from offset 11 on,
  // into a sum that starts from the total length.
  uint64_t h = total_ * kP64_1;
  for (int i = 0; i < 4; ++i) h += mul_fold(acc[2 * i] ^ read64(kSecret + 11 + 16 * i), acc[2 * i + 1] ^ read64(kSecret + 11 + 16 * i + 8));
  return avalanche(h);
}

}  // namespace pc
