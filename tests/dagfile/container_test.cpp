// The save-tree container: layouts that must come back byte for byte, the
// failures of load and save with the state they leave, removal, and the log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "platform/pc.h"
#include "platform/seams.h"
#include "tests/dagfile/load_save.h"
#include "tests/support/child.h"
#include "tests/support/save_tree.h"
#include "tests/support/scratch_dir.h"

namespace {

using pc::testing::FileOp;
using pc::testing::fail_file_op;

// The directory is a member, so it exists before SetUp opens the log by its relative name. dagfile
// and df_err_code are globals, so a test loads its own tree before it checks them.
class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override { open_log_file("test.log"); }
  std::string log() { return read_file(dir.file("test.log")); }
  ScratchDir dir;
};

// The index must lie below dagfile.num_records: the slots from there on are null, and nothing is
// checked here.
BASE_RECORD& rec(int i) { return *dagfile.records[i]; }

// Large trees would flood the output with a plain comparison.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                       << ", first difference at offset " << i << " ("
                                       << got.substr(0, 40) << ")";
}

// Slots past the count must be null after a load or a removal, so no pointer to a freed record
// stays in the list. A failed ASSERT leaves this helper only; the calling test goes on.
void expect_no_stale_slots() {
  for (int i = dagfile.num_records; i < MAX_RECORDS; ++i) ASSERT_EQ(dagfile.records[i], nullptr) << i;
}

// One record more than the list holds. Each takes 6 bytes, four of length, the type and one of
// body, so the record left over becomes 6 extra bytes.
std::string two_thousand_and_one_records() {
  SaveTree t;
  for (int i = 0; i < 2001; ++i) t.record(1, "r");
  return t;
}

struct LayoutCase {
  const char* name;
  std::string bytes;
  int16_t records;
  uint16_t extra;
  std::function<void()> check;  // on the tree loaded with flags 6
};

// The builder's trees start with a 19-byte header. A record's file_offset is that of its body,
// past the length and the type byte, and its size counts the type byte but neither the length nor
// a zero prefix.
std::vector<LayoutCase> layout_cases() {
  return {
      {"header only", SaveTree(), 0, 0, nullptr},
      {"records up to the end of the file", SaveTree().record(1, "abcd").record(9, pattern(300)), 2, 0,
       [] {
         // The body abcd makes size 5. The first record takes 9 bytes with its length, so the
         // second body starts at 19 + 9 + 5 = 33.
         EXPECT_EQ(rec(0).size, 5u);
         EXPECT_EQ(rec(0).file_offset, 19 + 5);
         EXPECT_EQ(rec(1).file_offset, 19 + 9 + 5);
         EXPECT_EQ(rec(1).loaded, 0);
         EXPECT_EQ(rec(1).data, nullptr);
       }},
      {"zero prefix before a length", SaveTree().record(4, "xyz", true).record(2, item_body(), true), 2, 0,
       [] {
         EXPECT_EQ(rec(0).zero_count, 1);
         EXPECT_EQ(rec(0).size, 4u);
         EXPECT_EQ(rec(1).zero_count, 1);
         EXPECT_EQ(rec(1).loaded, 1);
       }},
      {"end marker, then extra bytes", SaveTree().record(1, "ab").end_marker().raw(std::string("EXTRA\0\x07", 7)),
       2, 7,
       [] {
         // The end marker takes a slot of its own, with type -1 and size 0, which is why two
         // records are expected for one with a body.
         EXPECT_EQ(rec(1).type, -1);
         EXPECT_EQ(rec(1).size, 0u);
         EXPECT_EQ(rec(1).zero_count, 1);
         EXPECT_EQ(rec(1).end_marker, 1);
       }},
      {"end marker at the end of the file: no extra bytes", SaveTree().record(1, "ab").end_marker(), 2, 0, nullptr},
      {"type-7 record ends the list, its type byte is extra", SaveTree().record(1, "ab").record(7, "tail").raw("more"),
       2, 9,
       [] {
         // The record keeps its length of 5, but its type byte, the 4 bytes of "tail" and the 4 of
         // "more" make up the 9 extra bytes.
         EXPECT_EQ(rec(1).type, 7);
         EXPECT_EQ(rec(1).size, 5u);
         EXPECT_EQ(dagfile.extra_data[0], 7);
       }},
      {"type-7 record as the last byte", SaveTree().record(7, ""), 1, 1, nullptr},
      {"after 2000 records the rest is extra", two_thousand_and_one_records(), 2000, 6,
       [] { EXPECT_EQ(rec(1999).type, 1); }},
      {"records of length 2 and 1", SaveTree().record(5, "Z").record(6, "").record(1, "after"), 3, 0,
       [] {
         EXPECT_EQ(rec(0).size, 2u);
         EXPECT_EQ(rec(1).size, 1u);
         EXPECT_EQ(rec(2).type, 1);
       }},
      {"65,534 extra bytes", SaveTree().end_marker().raw(pattern(65534)), 1, 65534, nullptr},
      {"a record's own type byte 0xFF is kept", SaveTree().record(0xFF, "body").record(1, "x"), 2, 0,
       [] {
         // Read as a signed byte, 0xFF is -1 as well, so end_marker is what sets this record apart
         // from a real end of the list.
         EXPECT_EQ(rec(0).type, -1);
         EXPECT_EQ(rec(0).end_marker, 0);
         EXPECT_EQ(rec(0).size, 5u);
         EXPECT_EQ(rec(1).type, 1);
       }},
      {"items and a character with remainders",
       SaveTree().record(3, char_body(40000)).record(2, item_body()).record(2, item_body(300)).record(2, item_body(65535)),
       4, 0,
       [] {
         // Past the fixed fields the rest of a body goes to data, with its length in data_size.
         // That count goes up to 65535, and with no remainder data stays null.
         for (int i = 0; i < 4; ++i) EXPECT_EQ(rec(i).loaded, 1) << i;
         EXPECT_EQ(rec(0).data_size, 40000);
         EXPECT_EQ(rec(1).data_size, 0);
         EXPECT_EQ(rec(1).data, nullptr);
         EXPECT_EQ(rec(2).data_size, 300);
         EXPECT_EQ(rec(3).data_size, 65535);
       }},
      {"short item and character stay undecoded, the next record intact",
       SaveTree().record(2, pattern(176)).record(3, pattern(206)).record(1, "after"), 3, 0,
       [] {
         // Both bodies are one byte too short for their fields: an item needs 177 and a character
         // 207.
         EXPECT_EQ(rec(0).loaded, 0);
         EXPECT_EQ(rec(1).loaded, 0);
         EXPECT_EQ(rec(2).type, 1);
         EXPECT_EQ(rec(2).size, 6u);
         // The cast relies on a record of type 2 being an ITEM_RECORD even when its fields were
         // not decoded; its cost then comes out as 0.
         EXPECT_EQ(static_cast<ITEM_RECORD&>(rec(0)).compute_cost(), 0);
       }},
      {"bodies of 64 KiB and more are copied whole", SaveTree().record(9, pattern(70000)).record(1, "x"), 2, 0,
       [] {
         // 70,000 bytes of body and the type byte: a size cut to 16 bits would be 4465, and the
         // next record would be sought inside this body.
         EXPECT_EQ(rec(0).size, 70001u);
         EXPECT_EQ(rec(1).type, 1);
       }},
  };
}

TEST_F(ContainerTest, LayoutsLoadAndComeBackByteForByte) {
  for (const LayoutCase& c : layout_cases()) {
    SCOPED_TRACE(c.name);
    // With flags 0 no body is decoded and all are copied from the source; with 6 items and
    // characters are decoded and written again from their fields.
    for (short flags : {0, 6}) {
      SCOPED_TRACE(flags);
      ASSERT_EQ(load_bytes(c.bytes, flags), 1) << "code " << df_err_code;
      EXPECT_EQ(df_err_code, 0);
      EXPECT_EQ(dagfile.num_records, c.records);
      ASSERT_EQ(dagfile.extra_size, c.extra);
      EXPECT_EQ(dagfile.extra_data == nullptr, c.extra == 0);
      if (c.extra) {
        EXPECT_TRUE(same_bytes(std::string(reinterpret_cast<char*>(dagfile.extra_data), c.extra),
                               c.bytes.substr(c.bytes.size() - c.extra)));
      }
      EXPECT_TRUE(memcmp(dagfile.header, c.bytes.data(), HEADER_SIZE) == 0);
      expect_no_stale_slots();
      // Some checks look at loaded and data_size, whose expected values hold only where items and
      // characters were decoded.
      if (flags == 6 && c.check) c.check();
      EXPECT_TRUE(same_bytes(save_bytes(flags), c.bytes));
    }
  }
}

// DF_LOAD_ALL decodes plain records as well, but leaves a type-7 record alone, since its bytes are
// kept as extra data.
TEST_F(ContainerTest, FlagsOneDecodesEveryRecordButTheLast) {
  std::string bytes = SaveTree().record(1, "abcd").record(2, item_body()).record(3, char_body()).record(7, "x");
  ASSERT_EQ(load_bytes(bytes, DF_LOAD_ALL), 1);
  EXPECT_EQ(rec(0).loaded, 1);
  EXPECT_EQ(rec(1).loaded, 1);
  EXPECT_EQ(rec(2).loaded, 1);
  EXPECT_EQ(rec(3).loaded, 0);
  ASSERT_EQ(rec(0).data_size, 4);
  EXPECT_EQ(memcmp(rec(0).data, "abcd", 4), 0);
  EXPECT_TRUE(same_bytes(save_bytes(DF_LOAD_ALL), bytes));

  rec(0).data[0] = 'Z';  // written from memory unless the save's flags are 0
  std::string changed = bytes;
  changed[19 + 5] = 'Z';
  EXPECT_TRUE(same_bytes(save_bytes(DF_LOAD_ALL), changed));
  EXPECT_TRUE(same_bytes(save_bytes(0), bytes));
}

// An edit to a field lives in memory until a save that writes decoded records; the loaded tree
// goes on pointing into the source file, so later saves can still copy from there.
TEST_F(ContainerTest, SaveWritesChangedItemsOnlyWithFlags) {
  std::string bytes = SaveTree().record(1, "ab").record(2, item_body(4)).end_marker().raw("tail");
  ASSERT_EQ(load_bytes(bytes, 6), 1);
  auto& item = static_cast<ITEM_RECORD&>(rec(1));
  const int32_t offset = item.file_offset;
  item.cost = 0x01020304;

  EXPECT_TRUE(same_bytes(save_bytes(0), bytes));
  std::string changed = bytes;
  // The cost lies 106 bytes into an item's body. le32 turns 0x01020304 into 04 03 02 01.
  changed.replace(size_t(offset + 106), 4, le32(0x01020304));
  EXPECT_TRUE(same_bytes(save_bytes(6), changed));
  // The container still describes the source file.
  EXPECT_EQ(item.file_offset, offset);
  EXPECT_EQ(dagfile.num_records, 3);
  EXPECT_TRUE(same_bytes(save_bytes(0), bytes));
}

struct FailureText {
  const char* name;
  std::function<short()> run;
  short result;
  const char* text;  // what the editor's error box says of it
};

TEST_F(ContainerTest, EachOutcomeReadsAsItsCause) {
  EXPECT_EQ(df_err_code, 0) << "before any operation";
  const std::vector<FailureText> cases = {
      {"a load that succeeds", [] { return load_bytes(SaveTree().record(1, "ab"), 6); }, 1, "No error"},
      {"a missing file", [] { return dagfile.load("missing.dat", 6); }, 0,
       "File not open or was not found"},
      {"a raw record shorter than 5 bytes", [] { return load_bytes(SaveTree().record(5, "Z"), DF_LOAD_ALL); },
       0, "Invalid record size received"},
      {"a file cut inside a record", [] { return load_bytes(SaveTree().raw(le32(10) + "\x01" + "abc"), 6); },
       0, "Read past End-of-File"},
      {"a cut item", [] { return load_bytes(SaveTree().raw(le32(178) + "\x02" + pattern(100)), 6); }, 0,
       "Read past End-of-File"},
      {"65,535 extra bytes", [] { return load_bytes(SaveTree().end_marker().raw(pattern(65535)), 6); }, 0,
       "Too much unknown data in file"},
      {"a save onto a full disk",
       [] {
         load_bytes(SaveTree().record(1, "ab"), 6);
         fail_file_op(FileOp::kWrite, "out.dat", 0);
         return dagfile.save("tree.dat", "out.dat", 6);
       },
       0, "Failed writing data to file"},
      {"removing a record that is not there",
       [] {
         load_bytes(SaveTree(), 6);
         return dagfile.del_record(0);
       },
       0, "Invalid record position received"},
  };
  for (const FailureText& c : cases) {
    SCOPED_TRACE(c.name);
    // No code is -1, so an operation that sets none is caught by the ASSERT_GE below instead of
    // passing on the code of the case before.
    df_err_code = -1;
    EXPECT_EQ(c.run(), c.result);
    // Cleared before the asserts, which may leave the test: a fault left set would reach whatever
    // runs next.
    pc::testing::clear_file_faults();
    ASSERT_GE(df_err_code, 0);
    ASSERT_LT(df_err_code, DF_NUM_ERRORS);
    EXPECT_STREQ(df_err_msg[df_err_code], c.text);
  }
}

// records_kept counts the whole records read before the failure, an end marker included; log_line
// is null where no line is looked for.
struct LoadFailure {
  const char* name;
  std::string bytes;
  short flags;
  int16_t code;
  int16_t records_kept;
  const char* log_line;
};

std::vector<LoadFailure> load_failures() {
  // This first record ends at 19 + 9 = 28, and the offsets in the log lines follow from it: past
  // an end marker's eight bytes is 36, past the length and type byte of the next record 33.
  SaveTree one = SaveTree().record(1, "abcd");
  // The cut cases give a length larger than what follows: 10 promises a type byte and nine of
  // body, and only three are there. The remainder and tail cases sit one above their limit: 65,535
  // is the largest remainder that loads, 65,534 the largest tail.
  return {
      {"header shorter than 19 bytes", SaveTree().bytes().substr(0, 10), 6, 3, 0, nullptr},
      {"file ends inside a length", SaveTree(one).raw(std::string("\x05\x00", 2)), 6, 3, 1, nullptr},
      {"file ends after a zero prefix", SaveTree(one).raw(le32(0)), 6, 3, 1, nullptr},
      {"file ends inside the length after a zero prefix", SaveTree(one).raw(le32(0) + "\x05"), 6, 3, 1, nullptr},
      {"file ends before a type byte", SaveTree(one).raw(le32(5)), 6, 3, 1, nullptr},
      {"file ends inside a skipped body", SaveTree(one).raw(le32(10) + "\x01" + "abc"), 6, 3, 1, nullptr},
      {"file ends inside a body, no record decoded", SaveTree(one).raw(le32(10) + "\x01" + "abc"), 0, 3, 1, nullptr},
      {"file ends inside an item", SaveTree(one).raw(le32(178) + "\x02" + pattern(100)), 6, 3, 1, nullptr},
      {"file ends inside an item's remainder", SaveTree(one).raw(le32(178 + 50) + "\x02" + item_body(10)), 6, 3, 1,
       nullptr},
      {"file ends inside a character", SaveTree(one).raw(le32(208) + "\x03" + pattern(150)), 6, 3, 1, nullptr},
      {"item remainder of 65,536 bytes", SaveTree(one).record(2, item_body(65536)), 6, 3, 1, nullptr},
      {"character remainder of 65,536 bytes", SaveTree(one).record(3, char_body(65536)), 6, 3, 1, nullptr},
      {"65,535 extra bytes", SaveTree(one).end_marker().raw(pattern(65535)), 6, 7, 2, nullptr},
      {"end marker decoded with flags 1", SaveTree(one).end_marker(), 1, 2, 1,
       "Invalid field size of 0 received (Offset = 36)!"},
      {"record of length 2 decoded with flags 1", SaveTree(one).record(5, "Z"), 1, 2, 1,
       "Invalid field size of 2 received (Offset = 33)!"},
      {"body read short with flags 1", SaveTree(one).raw(le32(10) + "\x01" + "abc"), 1, 3, 1, "Read past EOF"},
      {"body of 64 KiB with flags 1", SaveTree(one).record(9, pattern(65536)), 1, 3, 1, nullptr},
  };
}

TEST_F(ContainerTest, LoadFailuresSetTheirCodeAndKeepEarlierRecords) {
  for (const LoadFailure& c : load_failures()) {
    SCOPED_TRACE(c.name);
    // An old tree of another type is loaded first, so anything a failed load leaves of it shows as
    // a wrong count, a type 8 or a slot that is not null.
    ASSERT_EQ(load_bytes(SaveTree().record(8, "old tree"), 6), 1);
    EXPECT_EQ(load_bytes(c.bytes, c.flags), 0);
    EXPECT_EQ(df_err_code, c.code);
    EXPECT_EQ(dagfile.num_records, c.records_kept);
    if (c.records_kept > 0) {
      EXPECT_EQ(rec(0).type, 1);
    }
    EXPECT_EQ(dagfile.extra_size, 0);
    // A failed load holds no tail, even where the bytes after the list were what it refused.
    EXPECT_EQ(dagfile.extra_data, nullptr);
    expect_no_stale_slots();
    if (c.log_line) {
      EXPECT_NE(log().find(std::string(" - ") + c.log_line + "\n"), std::string::npos);
    }
  }
}

// The tree a load replaces is freed at the idle poll after it (the player
// waits for the new one, not for that), or at the next load: then the heap
// holds one tree again, the new one whole.
TEST_F(ContainerTest, TheTreeALoadReplacesIsFreedAtTheIdlePoll) {
  const std::string bytes = SaveTree().record(8, "first record").record(8, "second record").record(3, "third");
  ASSERT_EQ(load_bytes(bytes, 6), 1);
  // Lets go of whatever tree this load replaced, so one_tree is measured with just the new one
  // held.
  pc::bios_key_waiting();
  const long one_tree = pc::heap_free_bytes();
  for (int load = 0; load < 3; ++load) {
    ASSERT_EQ(load_bytes(bytes, 6), 1);
    pc::bios_key_waiting();
    EXPECT_EQ(pc::heap_free_bytes(), one_tree) << "load " << load;
  }
  // Loads that never reach an idle poll hold one tree beside theirs, never more.
  ASSERT_EQ(load_bytes(bytes, 6), 1);
  const long two_trees = pc::heap_free_bytes();
  EXPECT_LT(two_trees, one_tree);
  // Had each load kept its predecessor, free memory would fall round by round; instead it stays at
  // two_trees.
  for (int load = 0; load < 3; ++load) {
    ASSERT_EQ(load_bytes(bytes, 6), 1);
    EXPECT_EQ(pc::heap_free_bytes(), two_trees) << "load " << load << " without an idle poll";
  }
  pc::bios_key_waiting();
  EXPECT_EQ(pc::heap_free_bytes(), one_tree);
  EXPECT_EQ(dagfile.num_records, 3);
  expect_no_stale_slots();
  EXPECT_TRUE(same_bytes(save_bytes(6), bytes));
}

// A load gives up the old tree only once the new file is open, so a missing one changes just the
// error code and the log.
TEST_F(ContainerTest, MissingFileKeepsTheTreeLoadedBefore) {
  std::string bytes = SaveTree().record(1, "ab").record(2, item_body()).end_marker().raw("xyz");
  ASSERT_EQ(load_bytes(bytes, 6), 1);
  BASE_RECORD* item = dagfile.records[1];
  EXPECT_EQ(dagfile.load("missing.dat", 6), 0);
  EXPECT_EQ(df_err_code, 1);
  EXPECT_EQ(dagfile.num_records, 3);
  EXPECT_EQ(dagfile.records[1], item);
  EXPECT_EQ(dagfile.extra_size, 3);
  EXPECT_TRUE(same_bytes(save_bytes(6), bytes));
  EXPECT_NE(log().find("Attempting to open file 'missing.dat' in mode 'rb'"), std::string::npos);
}

TEST_F(ContainerTest, SaveThatCannotOpenAFileFailsWithCodeOne) {
  ASSERT_EQ(load_bytes(SaveTree().record(1, "ab"), 6), 1);
  EXPECT_EQ(dagfile.save("missing.dat", "out.dat", 6), 0);
  EXPECT_EQ(df_err_code, 1);
  struct stat st;
  EXPECT_NE(stat("out.dat", &st), 0) << "the target is not touched";
  // A directory of that name cannot be opened for writing, which makes the target the file that
  // fails.
  ASSERT_EQ(mkdir("folder.dat", 0755), 0);
  EXPECT_EQ(dagfile.save("tree.dat", "folder.dat", 6), 0);
  EXPECT_EQ(df_err_code, 1);
}

struct SaveFailure {
  const char* name;
  std::function<void(const std::string& tree)> arm;
};

TEST_F(ContainerTest, SaveFailuresAreReportedWithCodeFourAndChangeNothing) {
  // The file comes to 19 + 222 + 187 + 5005 + 8 + 100 = 5541 bytes. The 5000-byte body lies from
  // 433 to 5433, so the write fault at 2000 and the cut at 3000 fall inside it, and 50 bytes from
  // the end is in the tail.
  const std::string bytes =
      SaveTree().record(3, char_body(10)).record(2, item_body(5)).record(9, pattern(5000)).end_marker().raw(pattern(100));
  const std::vector<SaveFailure> cases = {
      {"disk full at the first byte", [](const std::string&) { fail_file_op(FileOp::kWrite, "out.dat", 0); }},
      {"disk full inside a copied body", [](const std::string&) { fail_file_op(FileOp::kWrite, "out.dat", 2000); }},
      {"disk full in the extra bytes",
       [](const std::string& t) { fail_file_op(FileOp::kWrite, "out.dat", long(t.size()) - 50); }},
      {"disk full at the last byte",
       [](const std::string& t) { fail_file_op(FileOp::kWrite, "out.dat", long(t.size()) - 1); }},
      {"flush to disk fails", [](const std::string&) { fail_file_op(FileOp::kSync, "out.dat"); }},
      {"close fails", [](const std::string&) { fail_file_op(FileOp::kClose, "out.dat"); }},
      {"source reads short", [](const std::string&) { fail_file_op(FileOp::kRead, "tree.dat", 1000); }},
      {"source cut short since the load", [](const std::string& t) { write_file("tree.dat", t.substr(0, 3000)); }},
  };
  for (const SaveFailure& c : cases) {
    for (short flags : {0, 6}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(flags);
      ASSERT_EQ(load_bytes(bytes, 6), 1);
      // Set after the load, which reads the same tree.dat and would otherwise fail itself.
      c.arm(bytes);
      EXPECT_EQ(dagfile.save("tree.dat", "out.dat", flags), 0);
      EXPECT_EQ(df_err_code, 4);
      pc::testing::clear_file_faults();
      // One case cuts the source short, and the save below copies from it again.
      write_file("tree.dat", bytes);
      EXPECT_EQ(dagfile.num_records, 4);
      EXPECT_EQ(dagfile.extra_size, 100);
      // The loaded tree survives a failed save: once the cause is gone, the same save without a
      // new load gives the whole file.
      EXPECT_TRUE(same_bytes(save_bytes(flags), bytes));
    }
  }
}

TEST_F(ContainerTest, RecordOperationsWithoutAStreamFail) {
  BASE_RECORD base;
  ITEM_RECORD item;
  CHAR_RECORD character;
  BASE_RECORD* records[] = {&base, &item, &character};
  for (BASE_RECORD* r : records) {
    // Long enough for an item's or a character's fields, so the missing stream is the cause of the
    // failure and not the size.
    r->size = 300;
    df_err_code = 0;
    EXPECT_EQ(r->load_record(nullptr, 0), 0);
    EXPECT_EQ(df_err_code, 1);
    df_err_code = 0;
    EXPECT_EQ(r->save_record(nullptr), 0);
    EXPECT_EQ(df_err_code, 1);
  }
}

TEST_F(ContainerTest, RawRecordWithNothingInMemorySavesNothingAndGoesOn) {
  FILE* f = fopen("raw.dat", "wb");
  ASSERT_NE(f, nullptr);
  BASE_RECORD empty;
  // Nothing in memory is no failure for the caller: the result is 1, and only the code, 5, tells
  // of it.
  EXPECT_EQ(empty.save_record(f), 1);
  EXPECT_EQ(df_err_code, 5);
  // Closed before the file is read, so bytes still in the stream's buffer would show.
  fclose(f);
  EXPECT_EQ(read_file("raw.dat"), "");
}

TEST_F(ContainerTest, DelRecordShiftsLaterRecordsDown) {
  std::string bytes = SaveTree().record(1, "a").record(2, item_body()).record(4, "c").record(5, "d").end_marker();
  ASSERT_EQ(load_bytes(bytes, 6), 1);
  // Kept as pointers, because a removal moves the later pointers down one slot and leaves the
  // records themselves in place.
  BASE_RECORD* second = dagfile.records[1];
  BASE_RECORD* fourth = dagfile.records[3];

  EXPECT_EQ(dagfile.del_record(0), 1);
  EXPECT_EQ(df_err_code, 0);
  EXPECT_EQ(dagfile.num_records, 4);
  EXPECT_EQ(dagfile.records[0], second);
  EXPECT_EQ(dagfile.records[2], fourth);
  expect_no_stale_slots();

  EXPECT_EQ(dagfile.del_record(3), 1);  // the end marker, last
  EXPECT_EQ(dagfile.num_records, 3);
  expect_no_stale_slots();

  // One below the list, the first index past it and the size of the array; the count of 3 must
  // stand after each.
  for (short bad : {short(-1), short(3), short(MAX_RECORDS)}) {
    df_err_code = 0;
    EXPECT_EQ(dagfile.del_record(bad), 0) << bad;
    EXPECT_EQ(df_err_code, 6);
    EXPECT_EQ(dagfile.num_records, 3);
  }
  // The tree without them: the bodies still come from the source file.
  EXPECT_TRUE(same_bytes(save_bytes(0), SaveTree().record(2, item_body()).record(4, "c").record(5, "d")));
}

// Records copied from the file go out in runs of neighbours: a run must end
// at a record taken out, a decoded one, a body of 64 KiB and more and the
// end marker, whether the bodies come from a path or from the held tree.
TEST_F(ContainerTest, UndecodedNeighboursAreCopiedAsRunsThatStopWhereTheFileDiffers) {
  struct RunCase {
    const char* name;
    std::string bytes;
    std::function<void()> edit;
    std::string expected;
  };
  const std::string big = pattern(300000, 7);
  const RunCase cases[] = {
      {"a run of undecoded records with a zero prefix among them",
       SaveTree().record(9, "aa").record(10, "bbb", true).record(11, pattern(5000)).end_marker().raw("tail"), [] {},
       SaveTree().record(9, "aa").record(10, "bbb", true).record(11, pattern(5000)).end_marker().raw("tail")},
      {"a record taken out of the middle of a run",
       SaveTree().record(9, "aa").record(10, "bbb").record(11, "cccc").record(9, "d").end_marker(),
       [] { dagfile.del_record(1); },
       SaveTree().record(9, "aa").record(11, "cccc").record(9, "d").end_marker()},
      {"the first and the last record of a run taken out",
       SaveTree().record(9, "aa").record(10, "bbb").record(11, "cccc").record(9, "d").end_marker().raw("xy"),
       [] {
         // The later record goes first: taking out record 0 would move d from 3 to 2.
         dagfile.del_record(3);
         dagfile.del_record(0);
       },
       SaveTree().record(10, "bbb").record(11, "cccc").end_marker().raw("xy")},
      {"an edited item between two runs",
       SaveTree().record(9, "aa").record(10, "bb").record(2, item_body(20)).record(11, "cc").record(9, pattern(70000)),
       [] { static_cast<ITEM_RECORD*>(dagfile.records[2])->cost = 0x0A0B0C0D; },
       ""},
      {"a run larger than the copy block, with records after it",
       SaveTree().record(9, big).record(10, big).record(2, item_body()).record(11, "tail record"), [] {},
       SaveTree().record(9, big).record(10, big).record(2, item_body()).record(11, "tail record")},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(load_bytes(c.bytes, 6), 1) << "code " << df_err_code;
    std::string expected = c.expected;
    if (expected.empty()) {  // the edit written where the item's cost lies
      expected = c.bytes;
      // Taken from the loaded tree: the item's body starts here in the source, and with no record
      // removed it starts at the same place in the saved file.
      const int32_t offset = dagfile.records[2]->file_offset;
      c.edit();
      expected.replace(size_t(offset + kItemCostAt), 4, std::string("\x0D\x0C\x0B\x0A", 4));
    } else {
      c.edit();
    }
    EXPECT_TRUE(same_bytes(save_bytes(6), expected)) << "from the path";
    std::remove("beside.dat");
    ASSERT_EQ(dagfile.save_beside("beside.dat", 6), 1) << "code " << df_err_code;
    EXPECT_TRUE(same_bytes(read_file("beside.dat"), expected)) << "from the held tree";
    std::remove("beside.dat");
  }
}

TEST_F(ContainerTest, DelRecordOfAFullList) {
  ASSERT_EQ(load_bytes(two_thousand_and_one_records(), 0), 1);
  ASSERT_EQ(dagfile.num_records, MAX_RECORDS);
  // Removal from a full list is the edge case: the last pointer, at 1999, has to move to 1998 with
  // no slot after it to shift down into its place.
  BASE_RECORD* last = dagfile.records[MAX_RECORDS - 1];
  EXPECT_EQ(dagfile.del_record(0), 1);
  EXPECT_EQ(dagfile.records[MAX_RECORDS - 2], last);
  expect_no_stale_slots();
  EXPECT_EQ(dagfile.del_record(MAX_RECORDS - 2), 1);
  EXPECT_EQ(dagfile.num_records, MAX_RECORDS - 2);
  expect_no_stale_slots();
}

TEST_F(ContainerTest, EveryRecordIsLogged) {
  std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 bytes, no terminator
  std::string character = char_body();
  // The name starts 70 bytes into the body and fills its 32 bytes with no end mark, so the log has
  // to stop by width. The last four bytes, from 203, are the gold.
  character.replace(70, 32, name);
  character.replace(203, 4, le32(uint32_t(-5)));
  // Type 0x80 is held as a signed byte and widened for the log, which is why it is printed as
  // 0xFF80.
  std::string bytes = SaveTree().record(1, "ab").record(2, item_body()).record(0x80, "x").record(3, character)
                          .end_marker().raw("xyz");
  ASSERT_EQ(load_bytes(bytes, 6), 1);
  std::string text = log();
  // The offsets are those of the length fields: 19 is 0x13, 7 bytes on is 0x1A, 182 more give
  // 0xD0, then 6 to 0xD6 and 212 to 0x1AA. The character's line comes before its record's line.
  const char* const lines[] = {
      "  Record   0 (0x000013) :Type = 0x01,  Size =    3\n",
      "  Record   1 (0x00001A) :Type = 0x02,  Size =  178\n",
      "  Record   2 (0x0000D0) :Type = 0xFF80,  Size =    2\n",
      "Found Character 'ABCDEFGHIJKLMNOPQRSTUVWXYZ012345', Gold = -5\n",
      "  Record   3 (0x0000D6) :Type = 0x03,  Size =  208\n",
      "  Record   4 (0x0001AA) :Type = 0xFFFF,  Size =    0\n",
      "3 bytes left in file\n",
  };
  size_t at = 0;
  for (const char* line : lines) {
    // Searching from the last hit makes the order count, while other lines may stand between.
    size_t found = text.find(std::string(" - ") + line, at);
    EXPECT_NE(found, std::string::npos) << line << "in\n" << text;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(ContainerTest, RecordThatCannotBeAllocatedEndsTheProgram) {
  const struct {
    uint8_t type;
    std::string body;
    std::string detail;
  } cases[] = {
      {2, item_body(), "DAG_FILE::load() - records[] (*ITEM_RECORD = " + std::to_string(sizeof(ITEM_RECORD)) + ")"},
      {3, char_body(), "DAG_FILE::load() - records[] (*CHAR_RECORD = " + std::to_string(sizeof(CHAR_RECORD)) + ")"},
      {9, "ab", "DAG_FILE::load() - records[] (*BASE_RECORD = " + std::to_string(sizeof(BASE_RECORD)) + ")"},
  };
  for (const auto& c : cases) {
    write_file("tree.dat", SaveTree().record(c.type, c.body));
    // A child, because a failed allocation ends the whole process. The tree file is written before
    // it starts, so the failing allocations do not touch that step.
    ChildResult r = run_in_child([] {
      pc::testing::fail_allocations_after(0);
      dagfile.load("tree.dat", 6);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, kFatalExitStatus);
    EXPECT_NE(r.out.find("BUG: Could not allocate memory for pointer!\n    " + c.detail), std::string::npos)
        << r.out;
  }
}

}  // namespace

namespace {

// A tail of 4 GiB, sparse so that it costs no disk: a 32-bit size would see
// only the 300 bytes beyond the last 4 GiB and cut the rest at a save.
TEST_F(ContainerTest, AHugeTailIsRefusedAsTooMuchUnknownData) {
  const std::string tree = SaveTree().record(1, "ab").record(2, item_body()).end_marker();
  write_file("tree.dat", tree);
  // truncate lengthens the file; the new bytes read as zeros. The end marker before them makes all
  // of them tail, not further records.
  ASSERT_EQ(truncate("tree.dat", off_t(tree.size()) + (4LL << 30) + 300), 0);
  EXPECT_EQ(dagfile.load("tree.dat", 6), 0);
  EXPECT_EQ(df_err_code, 7);
  EXPECT_EQ(dagfile.extra_size, 0);
}

// The load stamps the file from the descriptor it reads through, before the
// first byte and after the last: a file rewritten in place while it is read
// (size and time put back) is no loaded tree.
TEST_F(ContainerTest, ATreeChangedWhileItIsReadFailsToLoad) {
  const std::string tree = SaveTree().record(1, "ab").record(2, item_body()).record(9, pattern(40));
  write_file("tree.dat", tree);
  ASSERT_EQ(dagfile.load("tree.dat", 6), 1);
  struct stat on_disk;
  ASSERT_EQ(stat("tree.dat", &on_disk), 0);
  EXPECT_EQ(dagfile.stamp.inode, on_disk.st_ino);
  EXPECT_EQ(dagfile.stamp.size, on_disk.st_size);
  EXPECT_EQ(dagfile.stamp.ctime_ns, on_disk.st_ctim.tv_sec * 1000000000LL + on_disk.st_ctim.tv_nsec);

  pc::testing::run_after_reading("tree.dat", 1, [] {
    // The old times are taken before the rewrite, so that the modification time can be put back
    // after it.
    struct stat st;
    stat("tree.dat", &st);
    // Without the wait the rewrite could get the same change time as the stamp, and nothing would
    // tell the two files apart.
    wait_for_clock_past("tree.dat");
    std::string changed = read_file("tree.dat");
    changed.back() = char(changed.back() ^ 0x55);
    write_file("tree.dat", changed);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // utimensat puts back the access and modification times but cannot set the change time, so
    // that one still betrays the rewrite.
    utimensat(AT_FDCWD, "tree.dat", times, 0);
  });
  EXPECT_EQ(dagfile.load("tree.dat", 6), 0);
  EXPECT_EQ(df_err_code, 11);
  EXPECT_STREQ(df_err_msg[11], "File changed on disk while it was read");
  pc::testing::clear_file_faults();
}

// Names are the player's text: control bytes must neither forge log lines
// nor act on the terminal that shows the log.
TEST_F(ContainerTest, ControlBytesOfANameAreEscapedInTheLog) {
  std::string character = char_body();
  // 21 bytes of text and 11 zeros fill the name's 32 bytes exactly, so the replacement does not
  // move the fields after it.
  character.replace(70, 32, std::string("Hero\x1B]0;owned\x07\nFake\x9B\x7F", 21) + std::string(11, '\0'));
  ASSERT_EQ(load_bytes(SaveTree().record(3, character), 6), 1);
  const std::string text = log();
  // Each control byte becomes \x and two hex digits, 0x7F and the high 0x9B as well as those below
  // 0x20.
  EXPECT_NE(text.find(" - Found Character 'Hero\\x1B]0;owned\\x07\\x0AFake\\x9B\\x7F', Gold = "),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  // Every line is an entry of its own: a time stamp, then the message.
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    EXPECT_EQ(text.substr(at + 11, 3), " - ") << text.substr(at, 40);
}

}  // namespace
