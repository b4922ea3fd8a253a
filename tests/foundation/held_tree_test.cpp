// The held save tree on a real disk, through its own calls: the load's
// spans and hash, the descriptors of failed holds, the folder's path
// without /proc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/content_hash.h"
#include "platform/pc.h"
#include "tests/support/case_name.h"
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
    pc::ContentHash whole;
    whole.add(bytes.data(), bytes.size());
    EXPECT_EQ(pc::tree_content_hash(tree), whole.value());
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

// A load leaves its hash for the idle poll: taken there (or when first
// asked for), it tells a file whose times moved but whose bytes are the
// loaded ones; a file whose stamp moved before the hash was taken counts as
// changed, whatever its bytes, and the next load of it is writable again.
struct PendingHashCase {
  const char* name;
  bool idle_first;  // an idle poll between the load and the change
  bool asked_first;  // the hash asked for between them
  bool same_bytes;   // the change moves only the times
  pc::TreeState state;
};
PRINTS_AS_ITS_NAME(PendingHashCase)

class PendingHash : public HeldTreeTest, public ::testing::WithParamInterface<PendingHashCase> {};

TEST_P(PendingHash, IsTakenWhenIdleAndOnlyWhileTheStampIsTheLoads) {
  const PendingHashCase& c = GetParam();
  std::string bytes(2000000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + i / 509);
  pc::ContentHash loaded;
  loaded.add(bytes.data(), bytes.size());
  write_file("slot/tree.dat", bytes);
  auto load = [] {
    pc::HeldTree* tree = pc::tree_hold("slot\\tree.dat");
    FILE* stream = tree ? pc::tree_load_stream(tree) : nullptr;
    EXPECT_NE(stream, nullptr);
    size_t got = 0;
    if (stream) {
      EXPECT_NE(pc::tree_load_span(stream, 0, 64, &got), nullptr);
      EXPECT_EQ(pc::tree_loaded(tree, stream), 0);
      pc::file_close(stream);
    }
    return tree;
  };
  pc::HeldTree* tree = load();
  ASSERT_NE(tree, nullptr);
  if (c.idle_first) pc::bios_key_waiting();  // an idle poll: the program may sleep after it
  if (c.asked_first) {
    EXPECT_EQ(pc::tree_content_hash(tree), loaded.value());
  }
  if (c.same_bytes) {
    const struct timespec later[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "slot/tree.dat", later, 0), 0);
  } else {
    std::string changed = bytes;
    changed[1999999] ^= 1;
    int fd = open("slot/tree.dat", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, changed.data() + 1999999, 1, 1999999), 1);
    close(fd);
  }
  EXPECT_EQ(pc::tree_state(tree), c.state);
  // Taken at the idle poll, the hash is of the loaded bytes, not the file's now.
  if (c.idle_first || c.asked_first) {
    EXPECT_EQ(pc::tree_content_hash(tree), loaded.value());
  }
  pc::tree_release(tree);
  // Loaded again, the file as it is now is the loaded state.
  tree = load();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(pc::tree_state(tree), pc::TreeState::kWritable);
  pc::tree_release(tree);
}

const PendingHashCase kPendingHashCases[] = {
    {"TimesMovedAfterTheIdlePoll", true, false, true, pc::TreeState::kWritable},
    {"TimesMovedAfterTheHashWasAskedFor", false, true, true, pc::TreeState::kWritable},
    {"TimesMovedBeforeEither", false, false, true, pc::TreeState::kChanged},
    {"ByteChangedAfterTheIdlePoll", true, false, false, pc::TreeState::kChanged},
    {"ByteChangedBeforeTheIdlePoll", false, false, false, pc::TreeState::kChanged},
};
INSTANTIATE_TEST_SUITE_P(HeldTree, PendingHash, ::testing::ValuesIn(kPendingHashCases), CaseName());

// The open descriptors of the process, counted without /proc.
int open_descriptors() {
  int n = 0;
  for (int fd = 0; fd < 4096; ++fd)
    if (fcntl(fd, F_GETFD) != -1) ++n;
  return n;
}

struct FailedHold {
  const char* name;
  const char* path;
  int error;
};
PRINTS_AS_ITS_NAME(FailedHold)

class HeldTreeHoldFails : public ::testing::TestWithParam<FailedHold> {};

// A thousand holds that fail, each way a slot's tree can be missing, leave
// the process with the descriptors it had; the hold made then works.
TEST_P(HeldTreeHoldFails, ClosesWhatItOpened) {
  ScratchDir dir;
  mkdir("slot", 0755);
  ASSERT_EQ(symlink("nothing", "slot/dangling"), 0);
  ASSERT_EQ(symlink("loop", "slot/loop"), 0);
  mkdir("slot/folder", 0755);
  mkdir("shared", 0755);
  chmod("shared", 01777);
  ASSERT_EQ(symlink("../slot/tree", "shared/theirs"), 0);
  ASSERT_EQ(lchown("shared/theirs", 65534, 65534), 0);
  const FailedHold& c = GetParam();
  const int before = open_descriptors();
  for (int i = 0; i < 1000; ++i) {
    errno = 0;
    ASSERT_EQ(pc::tree_hold(c.path), nullptr) << i;
    ASSERT_EQ(errno, c.error) << i;
  }
  EXPECT_EQ(open_descriptors(), before);
  write_file("slot/tree", "a tree");
  pc::HeldTree* tree = pc::tree_hold("slot\\tree");
  ASSERT_NE(tree, nullptr);
  pc::tree_release(tree);
  EXPECT_EQ(open_descriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HeldTreeHoldFails,
    ::testing::Values(FailedHold{"MissingName", "slot\\missing", ENOENT},
                      FailedHold{"MissingFolder", "gone\\tree", ENOENT},
                      FailedHold{"DanglingLink", "slot\\dangling", ENOENT},
                      FailedHold{"LinkLoop", "slot\\loop", ELOOP},
                      FailedHold{"AFolder", "slot\\folder", EISDIR},
                      FailedHold{"AnotherUsersLinkInASharedFolder", "shared\\theirs", EACCES}),
    CaseName());

// Without /proc the slot folder's path is found by walking up to the root:
// absolute, every name as it is spelt on disk.
TEST_F(HeldTreeTest, TheSlotFoldersPathIsAbsoluteAndSpeltAsOnDiskWithOrWithoutProc) {
  mkdir("Game Folder", 0755);
  mkdir("Game Folder/Save0", 0755);
  write_file("Game Folder/Save0/SAVETREE.DAT", "a tree");
  char real[4096];
  ASSERT_NE(realpath("Game Folder/Save0", real), nullptr);
  for (bool proc : {true, false}) {
    SCOPED_TRACE(proc ? "with /proc" : "without /proc");
    if (!proc) pc::testing::refuse_feature(pc::testing::Feature::kProc);
    pc::HeldTree* tree = pc::tree_hold("game folder\\save0\\savetree.dat");
    ASSERT_NE(tree, nullptr);
    char folder[4096];
    pc::tree_slot_folder(tree, folder, sizeof folder);
    EXPECT_EQ(std::string(folder), std::string(real));
    pc::tree_release(tree);
  }
}

// ---- A file held beside the tree --------------------------------------------------

struct BesideCase {
  const char* name;
  const char* entry;  // in the slot folder
  int error;          // of tree_hold_beside
};
PRINTS_AS_ITS_NAME(BesideCase)

class HeldBeside : public ::testing::TestWithParam<BesideCase> {};

// Beside a held tree only a regular file of this user's or the tree's
// owner's is held, never through a link; a thousand refusals leave the
// descriptors as they were, and the file then held is removed by its name
// only while that name still names it.
TEST_P(HeldBeside, OnlyARegularFileOfOursIsHeldAndTheRefusalsCloseWhatTheyOpened) {
  ScratchDir dir;
  const BesideCase& c = GetParam();
  mkdir("slot", 0755);
  write_file("slot/tree", "a tree");
  write_file("slot/kept", "kept edits");
  write_file("outside", "not the slot's");
  ASSERT_EQ(symlink("../outside", "slot/link"), 0);
  mkdir("slot/folder", 0755);
  ASSERT_EQ(mkfifo("slot/fifo", 0644), 0);
  write_file("slot/theirs", "another user's");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("slot/theirs", 65534, 65534), 0);
  }
  if (std::string(c.entry) == "theirs" && !root) GTEST_SKIP() << "needs root to give a file another owner";
  pc::HeldTree* tree = pc::tree_hold("slot\\tree");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(pc::tree_names_beside(tree), (std::vector<std::string>{"kept", "theirs", "tree"}))
      << "regular files only";
  const int before = open_descriptors();
  for (int i = 0; i < 1000; ++i) {
    errno = 0;
    ASSERT_EQ(pc::tree_hold_beside(tree, c.entry), nullptr) << i;
    ASSERT_EQ(errno, c.error) << i;
  }
  EXPECT_EQ(open_descriptors(), before);

  pc::HeldTree* kept = pc::tree_hold_beside(tree, "kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(pc::tree_stamp(kept).size, 10);
  // Renamed over by another file: that file is not ours to remove.
  write_file("slot/other", "another file");
  ASSERT_EQ(rename("slot/other", "slot/kept"), 0);
  EXPECT_EQ(pc::tree_remove_held(kept), -1);
  EXPECT_EQ(errno, ESTALE);
  EXPECT_EQ(read_file("slot/kept"), "another file");
  pc::tree_release(kept);
  kept = pc::tree_hold_beside(tree, "kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(pc::tree_remove_held(kept), 0);
  struct stat st;
  EXPECT_NE(lstat("slot/kept", &st), 0);
  pc::tree_release(kept);
  pc::tree_release(tree);
  EXPECT_EQ(read_file("outside"), "not the slot's");
}

INSTANTIATE_TEST_SUITE_P(Entries, HeldBeside,
                         ::testing::Values(BesideCase{"Missing", "missing", ENOENT},
                                           BesideCase{"ALink", "link", ELOOP},
                                           BesideCase{"AFolder", "folder", ENOENT},
                                           BesideCase{"AFifo", "fifo", ENOENT},
                                           BesideCase{"AnotherUsersFile", "theirs", EACCES},
                                           BesideCase{"APath", "../outside", EINVAL}),
                         CaseName());

// The held file read to its end through the load's spans, as a load
// leaves it; whether it held `expected` and was stamped.
bool load_whole(pc::HeldTree* tree, FILE* stream, const std::string& expected) {
  std::string read;
  for (;;) {
    size_t got = 0;
    const unsigned char* span = pc::tree_load_span(stream, (long long)read.size(), 4096, &got);
    if (!span || got == 0) break;
    read.append(reinterpret_cast<const char*>(span), got);
  }
  return read == expected && pc::tree_loaded(tree, stream) == 0;
}

// A save at the file layer: the new file written and sealed, read back by
// its own load stream while its sync runs, then put in the tree's place. A
// new file whose sync failed never takes the tree's name; once syncs work
// again a new one does, and what its reload read is the held file's state.
TEST_F(HeldTreeTest, OnlyASyncedNewFileReplacesTheTreeAndItsReloadIsTheLoadedState) {
  const std::string old_bytes(5000, 'o'), new_bytes(7000, 'n');
  write_file("slot/tree.dat", old_bytes);
  pc::HeldTree* tree = pc::tree_hold("slot\\tree.dat");
  ASSERT_NE(tree, nullptr);
  FILE* stream = pc::tree_load_stream(tree);
  ASSERT_TRUE(load_whole(tree, stream, old_bytes));
  pc::file_close(stream);
  for (const bool sync_refused : {true, false}) {
    SCOPED_TRACE(sync_refused ? "sync refused" : "synced");
    if (sync_refused) pc::testing::fail_file_op(pc::testing::FileOp::kSync, "slot/tree.dat.relkit-new");
    FILE* out = pc::tree_new_file(tree);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fwrite(new_bytes.data(), 1, new_bytes.size(), out), new_bytes.size());
    ASSERT_EQ(pc::tree_seal_new_file(tree, out), 0);
    FILE* reload = pc::tree_new_file_load_stream(tree);
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(load_whole(tree, reload, new_bytes));
    pc::file_close(reload);
    EXPECT_EQ(pc::tree_new_file_synced(tree), sync_refused ? -1 : 0);
    EXPECT_EQ(pc::tree_replace(tree), sync_refused ? -1 : 0);
    if (sync_refused) {
      EXPECT_EQ(read_file("slot/tree.dat"), old_bytes);
      EXPECT_EQ(pc::tree_state(tree), pc::TreeState::kWritable) << "the old load still holds";
      pc::tree_discard_new_file(tree);
      pc::testing::clear_file_faults();
      continue;
    }
    EXPECT_EQ(read_file("slot/tree.dat"), new_bytes);
    EXPECT_EQ(pc::tree_state(tree), pc::TreeState::kWritable);
    // The bytes the reload hashed are the held file's: new times over the
    // same bytes are no change, one byte changed under the old times is.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "slot/tree.dat", later, 0), 0);
    EXPECT_EQ(pc::tree_state(tree), pc::TreeState::kWritable);
    std::string changed = new_bytes;
    changed[3000] = 'x';
    struct stat before;
    ASSERT_EQ(stat("slot/tree.dat", &before), 0);
    write_file("slot/tree.dat", changed);
    const struct timespec same[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "slot/tree.dat", same, 0), 0);
    EXPECT_EQ(pc::tree_state(tree), pc::TreeState::kChanged);
  }
  pc::tree_release(tree);
}

}  // namespace
