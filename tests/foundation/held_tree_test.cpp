// The held save tree on a real disk, through its own calls: the load's
// spans and hash.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/seams.h"
#include "tests/support/scratch_dir.h"

namespace {

class HeldTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { mkdir("slot", 0755); }
  void TearDown() override { pc::testing::clear_file_faults(); }
  ScratchDir dir;
};

// The load's spans over a file larger than its window, taken as a load
// takes them (forward, some far apart, some across the window's end, the
// longest, one cut by the file's end): each holds the file's bytes, one
// before the last is refused, and the hash still covers every byte, those
// between the spans and after the last among them.
TEST_F(HeldTreeTest, LoadSpansHoldTheFilesBytesAndTheHashCoversThemAll) {
  constexpr size_t kSize = 700000;
  std::string bytes(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) bytes[i] = char(i * 7 + i / 251);
  struct Span {
    long long offset;
    size_t count;
  };
  const struct {
    const char* name;
    std::vector<Span> spans;
  } cases[] = {
      {"heads every thousand bytes", {{0, 9}, {1000, 9}, {262140, 9}, {263000, 9}, {524280, 9}}},
      {"a jump past whole windows", {{0, 64}, {600000, 4096}}},
      {"across the window's end", {{262144 - 5, 100}, {262144 + 95, 200}}},
      {"the longest", {{10, 1}, {200000, pc::kTreeSpanLimit}, {200000 + pc::kTreeSpanLimit, 3}}},
      {"cut by the file's end", {{kSize - 10, 100}}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("slot/span.dat", bytes);
    pc::HeldTree* tree = pc::tree_hold("slot\\span.dat");
    ASSERT_NE(tree, nullptr);
    FILE* stream = pc::tree_load_stream(tree);
    ASSERT_NE(stream, nullptr);
    long long last = 0;
    for (const Span& span : c.spans) {
      size_t got = 99;
      const unsigned char* p = pc::tree_load_span(stream, span.offset, span.count, &got);
      const size_t there = std::min(span.count, size_t(kSize - span.offset));
      ASSERT_NE(p, nullptr) << span.offset;
      ASSERT_EQ(got, there) << span.offset;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), got), bytes.substr(size_t(span.offset), got))
          << span.offset;
      last = span.offset;
    }
    size_t got = 99;
    EXPECT_EQ(pc::tree_load_span(stream, kSize, 1, &got), nullptr) << "nothing past the end";
    EXPECT_EQ(got, 0u);
    if (last > 0) {
      errno = 0;
      EXPECT_EQ(pc::tree_load_span(stream, 0, 1, &got), nullptr) << "no step back";
      EXPECT_EQ(errno, EINVAL);
    }
    ASSERT_EQ(pc::tree_loaded(tree, stream), 0);
    pc::file_close(stream);
    // New times, same bytes: the hash tells them the same.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "slot/span.dat", later, 0), 0);
    EXPECT_EQ(pc::tree_state(tree), pc::TreeState::kWritable);
    // One byte no span held, changed: the hash tells it.
    std::string changed = bytes;
    changed[400001] ^= 1;
    write_file("slot/span.dat", changed);
    EXPECT_EQ(pc::tree_state(tree), pc::TreeState::kChanged);
    pc::tree_release(tree);
  }
}

}  // namespace
