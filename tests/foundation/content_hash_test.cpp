// The content hash against its algorithm's known answers, the same bytes
// fed in any pieces. Built twice: with the SSE2 accumulators where the
// compiler has them, and once more with the plain C++ ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/content_hash.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"

#ifdef RELKIT_PLAIN_HASH
#define HASH_SUITE ContentHashPlain
#elif defined(RELKIT_SSE2_HASH)
#define HASH_SUITE ContentHashSse2
#elif defined(RELKIT_AVX2_HASH_ONLY)
#define HASH_SUITE ContentHashAvx2
#else
#define HASH_SUITE ContentHash
#endif

namespace {

// Known answers of XXH3-64 (seed 0, the default secret): texts, and bytes
// i * 7 + i / 251 of every length where the algorithm changes its path (the
// short forms, the stripes, the blocks of 1024 bytes). The same bytes fed
// in any pieces give the same value.
std::string pattern_bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = char(i * 7 + i / 251);
  return bytes;
}

void expect_known_answers() {
  const struct {
    size_t size;
    uint64_t value;
  } patterns[] = {
      {0, 0x2D06800538D394C2ULL},
      {1, 0xC44BDFF4074EECDBULL},
      {2, 0x9093381C8763D62EULL},
      {3, 0xC3489259E968AD9EULL},
      {4, 0xD3D60C1519014E89ULL},
      {5, 0x559935C0F3F7327FULL},
      {8, 0xB88DEE77F6BF6980ULL},
      {9, 0x03688DCAD730D826ULL},
      {16, 0x9DA23836ADF2BE1EULL},
      {17, 0xF34C3C9CF5A112D1ULL},
      {32, 0x99CB9AD0F1A11FBEULL},
      {33, 0xC077B45492D29CDEULL},
      {64, 0x6EFB76FF16F37561ULL},
      {65, 0x2640848E9137156BULL},
      {96, 0x764D2D5DB92942DFULL},
      {97, 0x077ACB7E5F4FD940ULL},
      {128, 0x65F3C2C00FA93185ULL},
      {129, 0x28065C6EC25F5B25ULL},
      {200, 0x7C64F3B17285E96AULL},
      {240, 0x4917A75C0EF8EED7ULL},
      {241, 0x541B19226F0052E8ULL},
      {255, 0xD7B24287B3DCF385ULL},
      {256, 0xF2331523B74CF0A4ULL},
      {257, 0x33074291CF400551ULL},
      {1023, 0x4E4C866306F8B848ULL},
      {1024, 0xBA464919C6BB3CCDULL},
      {1025, 0x2AA0034E7827EE42ULL},
      {2048, 0x956F98BEA3210C05ULL},
      {4097, 0x82428610E00365C5ULL},
      {100000, 0x4E16D63E05FAC6EDULL},
      {1000003, 0x06DE9CB24F0C50DEULL},
  };
  struct Case {
    std::string bytes;
    uint64_t value;
  };
  std::vector<Case> cases = {
      {"", 0x2D06800538D394C2ULL},
      {"a", 0xE6C632B61E964E1FULL},
      {"abc", 0x78AF5F94892F3950ULL},
      {"Nobody inspects the spammish repetition", 0x6CB00603B5CC47E9ULL},
  };
  for (const auto& p : patterns) cases.push_back({pattern_bytes(p.size), p.value});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const size_t n = c.bytes.size();
    // Two pieces split anywhere (near the ends and the pending buffer's
    // edge for the long ones), and many pieces of several sizes.
    for (size_t split = 0; split <= n; split += (n < 600 || split < 300 || split + 300 > n) ? 1 : n / 7 + 1) {
      pc::ContentHash hash;
      hash.add(c.bytes.data(), split);
      hash.add(c.bytes.data() + split, n - split);
      ASSERT_EQ(hash.value(), c.value) << "split at " << split;
    }
    for (size_t piece : {1, 7, 63, 64, 65, 255, 256, 257, 4096}) {
      pc::ContentHash hash;
      for (size_t at = 0; at < n; at += piece) hash.add(c.bytes.data() + at, std::min(piece, n - at));
      EXPECT_EQ(hash.value(), c.value) << "pieces of " << piece;
    }
  }
  std::string one(100, 'x'), other = one;
  other[99] = 'y';
  pc::ContentHash a, b;
  a.add(one.data(), one.size());
  b.add(other.data(), other.size());
  EXPECT_NE(a.value(), b.value()) << "the last byte counts";
}

TEST(HASH_SUITE, MatchesTheKnownAnswersHoweverTheBytesArrive) { expect_known_answers(); }

#if defined(__x86_64__) && !defined(RELKIT_PLAIN_HASH) && !defined(RELKIT_SSE2_HASH) && \
    !defined(RELKIT_AVX2_HASH_ONLY)
// The processor's features as the compiler's runtime sees them, apart from
// the code under test.
unsigned processor_features() {
  __builtin_cpu_init();
  return (__builtin_cpu_supports("avx2") ? pc::kCpuAvx2 : 0u) |
         (__builtin_cpu_supports("avx512f") ? pc::kCpuAvx512f : 0u);
}

const char* path_name(pc::HashPath path) {
  switch (path) {
    case pc::HashPath::kPlain: return "plain";
    case pc::HashPath::kSse2: return "SSE2";
    case pc::HashPath::kAvx2: return "AVX2";
    case pc::HashPath::kAvx512: return "AVX-512";
  }
  return "?";
}

struct DispatchCase {
  const char* name;
  unsigned features;
  pc::HashPath path;
};
PRINTS_AS_ITS_NAME(DispatchCase)

class HashDispatch : public ::testing::TestWithParam<DispatchCase> {
 protected:
  void TearDown() override { pc::testing::mask_cpu_features(~0u); }
};

// Each set of features gets a path whose instructions it has (the AVX-512
// code is compiled for AVX2 as well), and the stripes really go through that
// path and give the known answers. A set this processor lacks is checked
// only for its choice.
TEST_P(HashDispatch, TakesAPathTheProcessorCanRun) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(path_name(pc::hash_path_for(c.features)), std::string(path_name(c.path)));
  if ((processor_features() & c.features) != c.features) GTEST_SKIP() << "skipped: the processor lacks some of the features";
  pc::testing::mask_cpu_features(c.features);
  EXPECT_EQ(path_name(pc::hash_path()), std::string(path_name(c.path)));
  expect_known_answers();
  EXPECT_EQ(path_name(pc::testing::hash_path_taken()), std::string(path_name(c.path)));
}

INSTANTIATE_TEST_SUITE_P(
    FeatureSets, HashDispatch,
    ::testing::Values(DispatchCase{"NoVectorExtensions", 0, pc::HashPath::kSse2},
                      DispatchCase{"Avx2Alone", pc::kCpuAvx2, pc::HashPath::kAvx2},
                      DispatchCase{"Avx512WithAvx2", pc::kCpuAvx2 | pc::kCpuAvx512f, pc::HashPath::kAvx512},
                      DispatchCase{"Avx512WithoutAvx2", pc::kCpuAvx512f, pc::HashPath::kSse2}),
    CaseName());

// Unmasked, the processor's own features decide.
TEST(HashDispatchUnmasked, TakesTheWidestPathOfTheProcessor) {
  pc::testing::mask_cpu_features(~0u);
  EXPECT_EQ(path_name(pc::hash_path()), std::string(path_name(pc::hash_path_for(processor_features()))));
}
#endif

}  // namespace
