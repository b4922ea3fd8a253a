// The file layer on a real Linux disk: planted links, FIFOs, huge files,
// modes, hard-link backups, folder syncs and the counts of bytes written.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "common/fileutil.h"
#include "platform/pc.h"
#include "platform/seams.h"
#include "tests/support/scratch_dir.h"

namespace {

using pc::testing::FileOp;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir("slot", 0755);
    mkdir("outside", 0755);
    write_file("outside/victim", "precious bytes");
    write_file("slot/tree.dat", "the old tree");
  }
  void TearDown() override { pc::testing::clear_file_faults(); }
  void plant(const char* name) { ASSERT_EQ(symlink(dir.file("outside/victim").c_str(), name), 0); }
  ScratchDir dir;
};

// Each way the layer makes a file, with a link planted under the name it
// creates: the outside file stays byte for byte, the name becomes a file.
TEST_F(HostFiles, APlantedLinkUnderEveryNameMadeLeavesTheOutsideFileAlone) {
  const struct {
    const char* name;
    const char* planted;  // the name the layer creates
    std::function<bool()> make;
    const char* result;  // the file that must hold the new bytes
    const char* bytes;
  } cases[] = {
      {"a stream opened for writing", "slot/new.tmp",
       [] {
         FILE* f = pc::file_open("slot\\new.tmp", "wb");
         if (!f) return false;
         fputs("new", f);
         return pc::file_close(f) == 0;
       },
       "slot/new.tmp", "new"},
      {"the temporary name of a copy", "slot/tree.bak.relkit-copy",
       [] { return pc::file_copy("slot\\tree.dat", "slot\\tree.bak") == 0; }, "slot/tree.bak", "the old tree"},
      {"the temporary name of a backup link", "slot/tree.bak.relkit-link",
       [] { return pc::file_backup("slot\\tree.dat", "slot\\tree.bak") == 0; }, "slot/tree.bak",
       "the old tree"},
      {"a backup whose name is a link", "slot/tree.bak",
       [] { return pc::file_backup("slot\\tree.dat", "slot\\tree.bak") == 0; }, "slot/tree.bak",
       "the old tree"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink("slot/tree.bak");
    plant(c.planted);
    ASSERT_TRUE(c.make());
    EXPECT_EQ(read_file("outside/victim"), "precious bytes");
    EXPECT_TRUE(S_ISREG(stat_of(c.result).st_mode));
    EXPECT_EQ(read_file(c.result), c.bytes);
    struct stat st;
    EXPECT_TRUE(lstat(c.planted, &st) != 0 || S_ISREG(st.st_mode)) << "the planted link is gone";
  }
}

TEST_F(HostFiles, AFolderWhereAFileWouldBeMadeStaysAndTheOpenFails) {
  mkdir("slot/new.tmp", 0755);
  errno = 0;
  EXPECT_EQ(pc::file_open("slot\\new.tmp", "wb"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(S_ISDIR(stat_of("slot/new.tmp").st_mode));
}

// Removing what stands under a name must not reach a device: run as root,
// a log opened as /dev/null once replaced the system's null device.
TEST_F(HostFiles, ADeviceWhereAFileWouldBeMadeStaysAndTheOpenFails) {
  if (mknod("slot/new.tmp", S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root";
  errno = 0;
  EXPECT_EQ(pc::file_open("slot\\new.tmp", "wb"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(S_ISCHR(stat_of("slot/new.tmp").st_mode));
}

// A FIFO has no writer: a blocking open would wait for ever.
TEST_F(HostFiles, OnlyRegularFilesAreOpenedForReadingAndNothingBlocks) {
  ASSERT_EQ(mkfifo("slot/fifo.dat", 0644), 0);
  ASSERT_EQ(symlink("/dev/null", "slot/device.dat"), 0);
  ASSERT_EQ(symlink("tree.dat", "slot/link.dat"), 0);
  for (const char* name : {"slot\\fifo.dat", "slot\\device.dat"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(pc::file_open(name, "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT) << "answered as a missing file";
    EXPECT_EQ(fileexists(name), 0);
  }
  // Appending neither blocks on the FIFO nor writes through a link.
  for (const char* name : {"slot\\fifo.dat", "slot\\link.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(pc::file_open(name, "ab"), nullptr);
  }
  EXPECT_EQ(read_file("slot/tree.dat"), "the old tree");
  FILE* appended = pc::file_open("slot\\new.log", "ab");
  ASSERT_NE(appended, nullptr) << "a missing file is made for appending";
  pc::file_close(appended);
  FILE* f = pc::file_open("slot\\link.dat", "rb");
  ASSERT_NE(f, nullptr) << "a link to a regular file is read";
  char text[32] = "";
  EXPECT_EQ(fread(text, 1, sizeof text, f), 12u);
  pc::file_close(f);
}

// A sparse file: 5 GiB that take no room on the disk.
TEST_F(HostFiles, SizesAndPositionsAreSixtyFourBit) {
  const long long huge = 5LL << 30;
  int fd = open("slot/huge.dat", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, huge), 0);
  close(fd);
  FILE* f = pc::file_open("slot\\huge.dat", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(get_filesize(f), huge);
  pc::file_close(f);
  pc::FileStamp stamp;
  ASSERT_EQ(pc::file_stamp("slot\\huge.dat", &stamp), 0);
  EXPECT_EQ(stamp.size, huge);
}

TEST_F(HostFiles, StampsTellARewriteWithSizeAndTimeRestoredAndARenameOverTheFile) {
  pc::FileStamp loaded;
  ASSERT_EQ(pc::file_stamp("slot\\tree.dat", &loaded), 0);
  const struct stat before = stat_of("slot/tree.dat");
  wait_for_clock_past("slot/tree.dat");
  write_file("slot/tree.dat", "the new tree");  // same size
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "slot/tree.dat", times, 0), 0);
  pc::FileStamp now;
  ASSERT_EQ(pc::file_stamp("slot\\tree.dat", &now), 0);
  EXPECT_EQ(now.size, loaded.size);
  EXPECT_EQ(now.mtime_ns, loaded.mtime_ns);
  EXPECT_NE(now, loaded) << "the change time cannot be put back";

  write_file("slot/other.dat", "the old tree");
  ASSERT_EQ(utimensat(AT_FDCWD, "slot/other.dat", times, 0), 0);
  ASSERT_EQ(rename("slot/other.dat", "slot/tree.dat"), 0);
  ASSERT_EQ(pc::file_stamp("slot\\tree.dat", &now), 0);
  EXPECT_FALSE(now.same_content_as(loaded)) << "another inode";
}

// Root passes every permission check: the bits themselves are read.
TEST_F(HostFiles, WriteProtectionIsReadFromThePermissionBits) {
  const struct {
    mode_t mode;
    bool protected_;
  } cases[] = {{0444, true}, {0400, true}, {0555, true}, {0644, false}, {0200, false}};
  for (const auto& c : cases) {
    chmod("slot/tree.dat", c.mode);
    EXPECT_EQ(pc::file_write_protected("slot\\tree.dat"), c.protected_) << std::oct << c.mode;
  }
  EXPECT_FALSE(pc::file_write_protected("slot\\missing.dat"));
}

TEST_F(HostFiles, ALinkedFileIsSavedWhereTheLinkPoints) {
  ASSERT_EQ(symlink(dir.file("outside/victim").c_str(), "slot/link.dat"), 0);
  char target[4096];
  pc::file_target("slot\\LINK.DAT", target, sizeof target);
  EXPECT_EQ(std::string(target), dir.file("outside/victim"));
  pc::file_target("slot\\TREE.DAT", target, sizeof target);
  EXPECT_EQ(std::string(target), "slot/tree.dat") << "a file is its own target";
  // A backup of a link is a second name of the file it points to, never a
  // second link that would follow the file to its next contents.
  ASSERT_EQ(pc::file_backup("slot\\link.dat", "slot\\link.bak"), 0);
  EXPECT_TRUE(S_ISREG(stat_of("slot/link.bak").st_mode));
  EXPECT_EQ(stat_of("slot/link.bak").st_ino, stat_of("outside/victim").st_ino);
}

TEST_F(HostFiles, ABackupIsASecondNameOfTheOldFileWithACopyWhereLinksAreRefused) {
  chmod("slot/tree.dat", 0640);
  const struct stat tree = stat_of("slot/tree.dat");
  write_file("slot/tree.bak", "an older backup");
  ASSERT_EQ(pc::file_backup("slot\\tree.dat", "slot\\tree.bak"), 0);
  EXPECT_EQ(stat_of("slot/tree.bak").st_ino, tree.st_ino);
  EXPECT_EQ(pc::testing::bytes_written_into("slot"), 0) << "nothing copied";

  pc::testing::fail_file_op(FileOp::kLink, "tree.bak");
  ASSERT_EQ(pc::file_backup("slot\\tree.dat", "slot\\tree.bak"), 0);
  const struct stat copy = stat_of("slot/tree.bak");
  EXPECT_NE(copy.st_ino, tree.st_ino);
  EXPECT_EQ(copy.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file("slot/tree.bak"), "the old tree");
  EXPECT_EQ(pc::testing::bytes_written_into("SLOT\\"), 12);

  pc::testing::fail_file_op(FileOp::kCopy, "tree.bak");
  EXPECT_NE(pc::file_backup("slot\\tree.dat", "slot\\tree.bak"), 0);
  EXPECT_EQ(read_file("slot/tree.bak"), "the old tree") << "the old backup stays";
}

TEST_F(HostFiles, AReplacedFileKeepsTheOldModeAndTheFolderSyncsThroughTheSeam) {
  for (mode_t mode : {0600, 0640, 0755, 0444}) {
    chmod("slot/tree.dat", mode);
    write_file("slot/tree.tmp", "the new tree");
    chmod("slot/tree.tmp", 0666);
    ASSERT_EQ(pc::file_replace("slot\\tree.tmp", "slot\\tree.dat"), 0);
    EXPECT_EQ(stat_of("slot/tree.dat").st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(read_file("slot/tree.dat"), "the new tree");
  }
  EXPECT_EQ(pc::folder_sync("slot\\tree.dat"), 0);
  pc::testing::fail_file_op(FileOp::kFolderSync, "slot");
  EXPECT_NE(pc::folder_sync("SLOT\\tree.dat"), 0);
  EXPECT_EQ(pc::folder_sync("outside\\victim"), 0);
}

// The load's spans over a file larger than its window, taken as a load
// takes them (forward, some far apart, some across the window's end, the
// longest, one cut by the file's end): each holds the file's bytes, one
// before the last is refused, and the hash still covers every byte, those
// between the spans and after the last among them.
TEST_F(HostFiles, LoadSpansHoldTheFilesBytesAndTheHashCoversThemAll) {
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
