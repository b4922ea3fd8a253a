// The file layer on a real Linux disk: planted links, FIFOs, devices and
// huge files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/fileutil.h"
#include "platform/pc.h"
#include "platform/seams.h"
#include "tests/support/scratch_dir.h"

namespace {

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

// A stream opened for writing over a planted link: the outside file stays
// byte for byte, the name becomes a file of its own.
TEST_F(HostFiles, AStreamOpenedForWritingOverAPlantedLinkLeavesTheOutsideFileAlone) {
  plant("slot/new.tmp");
  FILE* f = pc::file_open("slot\\new.tmp", "wb");
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  ASSERT_EQ(pc::file_close(f), 0);
  EXPECT_EQ(read_file("outside/victim"), "precious bytes");
  EXPECT_TRUE(S_ISREG(stat_of("slot/new.tmp").st_mode));
  EXPECT_EQ(read_file("slot/new.tmp"), "new");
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
}

}  // namespace
