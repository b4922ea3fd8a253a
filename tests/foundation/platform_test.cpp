#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"
#include "tests/support/child.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hl = pc::headless;

std::string resolved(const char* dos) {
  char out[512];
  pc::resolve_path(dos, out, sizeof out);
  return out;
}

TEST(DosPaths, ComponentsAreFoundWhateverTheirCase) {
  ScratchDir dir;
  mkdir("SAVE0", 0755);
  write_file("SAVE0/SAVETREE.DAT", "tree");
  mkdir("save1", 0755);
  EXPECT_EQ(resolved("save0\\savetree.dat"), "SAVE0/SAVETREE.DAT");
  EXPECT_EQ(resolved("Save0\\SaveTree.Dat"), "SAVE0/SAVETREE.DAT");
  EXPECT_EQ(resolved("save0\\savetree.tmp"), "SAVE0/savetree.tmp") << "new files keep the given name";
  // SAVE1 is found as save1; x and y do not exist and stay as given, with the separators turned.
  EXPECT_EQ(resolved("SAVE1\\x\\y"), "save1/x/y");
  FILE* f = pc::file_open("save0\\savetree.dat", "rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 4u);
  EXPECT_STREQ(buf, "tree");
  pc::file_close(f);
  EXPECT_EQ(pc::file_open("save1", "rb"), nullptr) << "a folder is no file";
}

TEST(FileSeam, WritesFailWhenTheDiskIsFull) {
  ScratchDir dir;
  pc::testing::fail_file_op(pc::testing::FileOp::kWrite, "full.dat", 10);
  FILE* f = pc::file_open("full.dat", "wb");
  ASSERT_NE(f, nullptr);
  char data[64] = {};
  size_t written = fwrite(data, 1, sizeof data, f);  // buffered: may look fine
  // The 64 bytes may all sit in the stream's buffer, so the failure can show first at the flush.
  // Ten of them reach the disk.
  bool failed = written != sizeof data || fflush(f) != 0;
  EXPECT_TRUE(failed);
  pc::file_close(f);
  EXPECT_EQ(read_file("full.dat").size(), 10u);
  pc::testing::clear_file_faults();
}

// Writes past stdio keep the seam's rules: a full disk takes only what fits,
// the folder's count follows, and once the disk has room a new stream takes
// every byte; a stream the file layer did not open is written through stdio.
TEST(FileSeam, UnbufferedWritesKeepTheSeam) {
  ScratchDir dir;
  mkdir("SAVE0", 0755);
  const std::string text = "line one\nline two\n";
  struct Case {
    const char* name;
    long budget;  // < 0: no fault
    size_t expected;
  } cases[] = {
      {"a full disk", 5, 5},
      {"an empty disk", 0, 0},
      {"room again", -1, text.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.budget >= 0) pc::testing::fail_file_op(pc::testing::FileOp::kWrite, "log.txt", c.budget);
    // The count is a running total over the rows, so the difference is what this row wrote: 5, 0
    // and 18.
    const long long before = pc::testing::bytes_written_into("SAVE0");
    FILE* f = pc::file_open("SAVE0\\LOG.TXT", "wt");
    ASSERT_NE(f, nullptr);
    setvbuf(f, nullptr, _IONBF, 0);
    EXPECT_EQ(pc::file_write_unbuffered(f, text.data(), text.size()), c.expected);
    pc::file_close(f);
    pc::testing::clear_file_faults();
    EXPECT_EQ(read_file("SAVE0/LOG.TXT"), text.substr(0, c.expected));
    EXPECT_EQ(pc::testing::bytes_written_into("SAVE0") - before, (long long)c.expected);
  }
  FILE* plain = fopen("plain.txt", "w");
  ASSERT_NE(plain, nullptr);
  setvbuf(plain, nullptr, _IONBF, 0);
  EXPECT_EQ(pc::file_write_unbuffered(plain, text.data(), text.size()), text.size());
  // Read before fclose: an unbuffered stream leaves nothing waiting in memory.
  EXPECT_EQ(read_file("plain.txt"), text);
  fclose(plain);
}

TEST(FileSeam, EachOperationCanBeMadeToFail) {
  ScratchDir dir;
  using pc::testing::FileOp;
  write_file("a.dat", "a");
  pc::testing::fail_file_op(FileOp::kOpen, "A.DAT");
  EXPECT_EQ(pc::file_open("a.dat", "rb"), nullptr);
  pc::testing::clear_file_faults();

  pc::testing::fail_file_op(FileOp::kSync, "d.dat");
  pc::testing::fail_file_op(FileOp::kClose, "d.dat");
  FILE* f = pc::file_open("d.dat", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(pc::file_sync(f), 0);
  EXPECT_NE(pc::file_close(f), 0);
  pc::testing::clear_file_faults();

  pc::testing::fail_file_op(FileOp::kRead, "e.dat", 3);
  write_file("e.dat", "123456");
  f = pc::file_open("e.dat", "rb");
  char buf[8];
  EXPECT_EQ(fread(buf, 1, 6, f), 3u);
  pc::file_close(f);
  pc::testing::clear_file_faults();
}

TEST(Clock, TicksAreWallTimeFarFromZero) {
  hl::install();
  uint32_t start = pc::bios_ticks();
  EXPECT_GT(start, 100000u);
  hl::advance_ms(1000);
  EXPECT_EQ(pc::bios_ticks() - start, 18u);
  pc::delay_ms(10000);
  EXPECT_EQ(pc::bios_ticks() - start, 200u);  // 11 s at 18.2 a second
  pc::DosTime t;
  pc::get_time(&t);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 14);
  EXPECT_EQ(t.hundredths, 7);
}

TEST(Clock, RealTicksFollowTheWallClock) {
  ChildResult r = run_in_child([] {
    auto monotonic_ms = [] {
      timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    };
    const uint64_t before = monotonic_ms();
    uint32_t a = pc::bios_ticks();
    pc::DosDate d;
    pc::get_date(&d);
    child_check(d.year >= 2024, "a real year");
    usleep(300000);
    uint32_t b = pc::bios_ticks();
    // 18.2 a second of the time that passed, however much longer than the
    // 0.3 s asked for the sleep took on a loaded machine.
    const uint64_t took = monotonic_ms() - before;
    const uint32_t most = uint32_t(took * 182 / 10000) + 1;
    child_check(b - a >= 4 && b - a <= most, "0.3 s is at least 4 ticks, and " +
                                                 std::to_string(took) + " ms at most " +
                                                 std::to_string(most) + ": " +
                                                 std::to_string(b - a));
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Script, StepsArriveOnePerPassAndCheckpointsSeeTheResult) {
  hl::install();
  int passes = 0;
  std::string seen;
  hl::Script s;
  // The checkpoint runs while the third pass polls, before passes is raised, so it sees 2 and the
  // effects of both letters.
  s.type("ab").check([&] { seen += "check@" + std::to_string(passes); }).click(4, 4).idle();
  hl::run(s);
  std::string events;
  while (!hl::script_finished()) {
    keyboard.check();
    mouse.check(0);
    ++passes;
    if (keyboard.key_char) events += char(keyboard.key_char);
    if (mouse.event != MOUSE_NO_EVENT) events += char('0' + mouse.event);
  }
  // The click's release comes on the next poll, before the idle step.
  EXPECT_EQ(events, "ab12");
  EXPECT_EQ(seen, "check@2");
  EXPECT_EQ(passes, 5);
}

// Only a poll that begins a pass may wait for input (a back end sleeps
// there): a key test, or a pointer read after another with no key test
// between (a loop of the mouse alone). A lone pointer read before any loop,
// or the one after a key test in the same pass, must not.
TEST(Script, OnlyPollsThatBeginAPassWaitForInput) {
  hl::install();
  hl::Script s;
  s.move(5, 5).move(6, 6).move(7, 7).move(8, 8);
  hl::run(s);
  int x = 0, y = 0, b = 0;
  auto column = [&] {
    pc::mouse_position(&x, &y, &b);
    return x / 8 + 1;
  };
  // Before any pass the pointer still reads 0, column 1, and no step is taken. The second read,
  // with no key test between, takes the first move: column 5 is 4 * 8 units, and 32 / 8 + 1 = 5.
  EXPECT_EQ(column(), 1) << "a first pointer read waited";
  EXPECT_EQ(column(), 5) << "a loop of pointer reads: each one is a pass";
  EXPECT_EQ(column(), 6);
  pc::bios_key_waiting();  // brings the third move
  int px, py;
  // These two reads and the pointer read after them belong to the pass the key test began, so none
  // takes a step; the next pointer read begins a new pass.
  pc::mouse_press_info(0, &px, &py);
  pc::mouse_release_info(0, &px, &py);
  EXPECT_EQ(column(), 7) << "driver event reads, or the pointer read of the pass, waited";
  EXPECT_EQ(column(), 8);
}

TEST(Script, RunningOutEndsTheProcessClearly) {
  // Run in a child because the script ends the process: the first check() takes Enter and a later
  // one finds no step left, so the endless loop is left with status 86.
  ChildResult r = run_in_child([] {
    hl::install();
    hl::Script s;
    s.key(hl::kEnter);
    hl::run(s);
    for (;;) keyboard.check();
  });
  EXPECT_EQ(r.status, 86);
  EXPECT_NE(r.err.find("the input script ran out"), std::string::npos);
}

TEST(Heap, FreeFigureFollowsAllocations) {
  long before = pc::heap_free_bytes();
  EXPECT_GT(before, 0);
  void* block = pc::heap_alloc(100000);
  // The figure drops by exactly the size asked for, with no overhead counted, and comes back in
  // full.
  EXPECT_EQ(before - pc::heap_free_bytes(), 100000);
  pc::heap_free(block);
  EXPECT_EQ(pc::heap_free_bytes(), before);
}

// ---- Work done when idle -------------------------------------------------------

// A back end that notes what the machine asks of it; a blocking read gets
// Enter.
std::string g_notes;
struct NotingBackend : pc::Backend {
  void mode_changed(int) override {}
  void present() override { g_notes += "present "; }
  void pump(bool idle_poll) override { g_notes += idle_poll ? "idle " : "busy "; }
  void wait_for_key() override {
    g_notes += "wait ";
    pc::push_key(0x1C0D, 0);
  }
  void pause(unsigned) override {}
  void console_output(const char*, size_t) override {}
  void shutdown() override {}
};

void work() { g_notes += "work "; }
void work_asking_again() {
  g_notes += "again ";
  pc::when_idle(work_asking_again);
}

struct IdleCase {
  const char* name;
  std::function<void()> steps;
  const char* notes;  // what the back end and the work saw, in order
};
PRINTS_AS_ITS_NAME(IdleCase)

const IdleCase kIdleCases[] = {
    {"NothingAskedNothingExtraShown", [] { pc::bios_key_waiting(); }, "idle "},
    {"ShownThenDoneBeforeTheSleep",
     [] {
       pc::when_idle(work);
       pc::bios_key_waiting();
       pc::bios_key_waiting();
     },
     "present work idle idle "},
    {"NotWhileKeysAreQueued",
     [] {
       pc::push_key(0x1E61, 0);
       pc::when_idle(work);
       pc::bios_key_waiting();
       pc::bios_read_key();
       pc::bios_key_waiting();
     },
     "busy present work idle "},
    {"AskedTwiceDoneOnce",
     [] {
       pc::when_idle(work);
       pc::when_idle(work);
       pc::bios_key_waiting();
     },
     "present work idle "},
    {"AskedWhileItRunsDoneAtTheNextIdlePoll",
     [] {
       pc::when_idle(work_asking_again);
       pc::bios_key_waiting();
       pc::bios_key_waiting();
     },
     "present again idle present again idle "},
    {"BeforeABlockingReadWaits",
     [] {
       pc::when_idle(work);
       pc::bios_read_key();
     },
     "present work wait "},
};

class IdleWork : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleWork, RunsOnceTheScreenIsShownBeforeTheProgramMaySleep) {
  static NotingBackend* backend = new NotingBackend;  // the machine keeps it for ever
  pc::install_backend(backend);
  g_notes.clear();
  GetParam().steps();
  EXPECT_EQ(g_notes, GetParam().notes);
}
INSTANTIATE_TEST_SUITE_P(Machine, IdleWork, ::testing::ValuesIn(kIdleCases), CaseName());

// The headless back end tells where the screen is presented (the terminal's
// frame), before the idle work; an idle poll with no work presents nothing.
TEST(Headless, TellsWhereTheScreenIsPresentedBeforeTheIdleWork) {
  pc::headless::install();
  std::string notes;
  pc::headless::on_present([&notes] { notes += "present "; });
  static std::string* seen = nullptr;
  seen = &notes;
  pc::when_idle([] { *seen += "work "; });
  pc::bios_key_waiting();
  pc::bios_key_waiting();
  pc::headless::on_present(nullptr);
  pc::when_idle([] { *seen += "work "; });
  pc::bios_key_waiting();
  EXPECT_EQ(notes, "present work work ");
}

}  // namespace
