// The demo game generator: every slot it writes loads, decodes and comes back
// byte for byte, and holds what the editor is to be tried on.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "tests/support/case_name.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// Totals over all six slots: `survey` adds to them after each load, and the test checks them once
// at the end.
struct Seen {
  int items = 0, characters = 0, undecoded_items = 0, unknown_kinds = 0, unknown_pictures = 0,
      unknown_enchantments = 0, enchanted = 0, negative_bytes = 0;
};

// Reads the global `dagfile`, so it has to run after a slot is loaded and before the next load
// replaces the tree.
void survey(Seen& seen) {
  for (int i = 0; i < dagfile.num_records; ++i) {
    BASE_RECORD* r = dagfile.records[i];
    if (r->type == RECORD_CHARACTER && r->loaded) ++seen.characters;
    if (r->type != RECORD_ITEM) continue;
    // Fields of an item that was not decoded mean nothing, so it is counted and left before any
    // field is read.
    if (!r->loaded) {
      ++seen.undecoded_items;
      continue;
    }
    auto* item = static_cast<ITEM_RECORD*>(r);
    ++seen.items;
    if (find_item(item->group, item->subgroup) < 0) ++seen.unknown_kinds;
    if (find_picture(item) < 0) ++seen.unknown_pictures;
    if (item->weight < 0 || item->material < 0 || item->color < 0) ++seen.negative_bytes;
    bool enchanted = false;
    for (int32_t e : item->enchantments) {
      // An empty slot must be skipped before the flag is set, or every item would count as
      // enchanted.
      if (e == EMPTY_ENCHANTMENT) continue;
      enchanted = true;
      if (find_enchantment(e) < 0) ++seen.unknown_enchantments;
    }
    // Adds one per item, however many of its slots are filled.
    seen.enchanted += enchanted;
  }
}

TEST(MakeDemoTest, EverySlotLoadsAndComesBackByteForByte) {
  ScratchDir dir;
  std::string command = std::string(MAKEDEMO_PATH) + " game --big > /dev/null";
  // Nothing below can work without the generated folder, so a failure here ends the test.
  ASSERT_EQ(std::system(command.c_str()), 0);
  open_log_file("test.log");

  Seen seen;
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE(slot);
    // The folders are written in upper case; the program asks in lower case.
    std::string tree = "game\\save" + std::to_string(slot) + "\\savetree.dat";
    ASSERT_EQ(dagfile.load(tree.c_str(), 6), 1) << df_err_msg[df_err_code];
    survey(seen);
    if (slot == 5) {
      // With `--big` the last slot is filled to the record limit, and its file must pass 4 *
      // 1048576 = 4194304 bytes.
      EXPECT_EQ(dagfile.num_records, MAX_RECORDS);
      EXPECT_GT(read_file(dir.file("game/save5/SAVETREE.DAT")).size(), 4u << 20);
    }
    ASSERT_EQ(dagfile.save(tree.c_str(), "copy.dat", 6), 1);
    // Comparing inside `EXPECT_TRUE` keeps a mismatch from printing both files, which run to
    // megabytes in the last slot.
    EXPECT_TRUE(read_file(dir.file("copy.dat")) == read_file(dir.file("game/save" + std::to_string(slot) + "/SAVETREE.DAT")));
    EXPECT_GE(read_file(dir.file("game/save" + std::to_string(slot) + "/SAVENAME.TXT")).size(), 20u);
  }
  // Most of these are lower bounds, so the demo may grow freely; the count of characters is exact.
  // The bounds of zero only demand that each odd case turns up at least once in some slot.
  EXPECT_GT(seen.items, 300);
  EXPECT_EQ(seen.characters, 6);
  EXPECT_GT(seen.enchanted, 50);
  EXPECT_GT(seen.undecoded_items, 0);
  EXPECT_GT(seen.unknown_kinds, 0);
  EXPECT_GT(seen.unknown_pictures, 0);
  EXPECT_GT(seen.unknown_enchantments, 0);
  EXPECT_GT(seen.negative_bytes, 0);
}

TEST(MakeDemoTest, NeedsAFolder) {
  ScratchDir dir;
  std::string command = std::string(MAKEDEMO_PATH) + " > /dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
}

struct DemoLine {
  const char* name;
  const char* args;  // as a shell reads them
  int status;
  const char* out_starts;   // the start of standard output
  const char* err_starts;   // the start of standard error
  // Compared whole with the folder's listing, so an empty list means that nothing may be created.
  std::vector<std::string> made;  // what stands in the folder afterwards
};
PRINTS_AS_ITS_NAME(DemoLine)

const DemoLine kDemoLines[] = {
    {"LongHelp", "--help", 0, "Usage: makedemo [--big] DIR\n", "", {}},
    {"ShortHelp", "-h", 0, "Usage: makedemo [--big] DIR\n", "", {}},
    {"HelpAfterAFolderStillHelps", "game -h", 0, "Usage: makedemo", "", {}},
    {"UnknownOption", "--frobnicate", 2, "", "makedemo: unknown option '--frobnicate'\nTry ", {}},
    {"TwoFolders", "one two", 2, "", "makedemo: one folder only\nTry ", {}},
    {"NoFolder", "--big", 2, "", "makedemo: no folder named\nTry ", {}},
    {"AnEmptyFolderName", "''", 2, "", "makedemo: no folder named\nTry ", {}},
    {"AfterTwoDashesADashIsAFolder", "-- -h", 0, "Demo game written to -h", "", {"-h"}},
    {"AFolder", "game", 0, "Demo game written to game", "", {"game"}},
};

class MakeDemoLine : public ::testing::TestWithParam<DemoLine> {};

// Options are answered, mistakes named, and nothing but the folder asked for
// is ever made.
TEST_P(MakeDemoLine, AnswersAndMakesOnlyTheFolderNamed) {
  const DemoLine& c = GetParam();
  ScratchDir dir;
  // The program runs one level down, so the two output files land beside `work` and do not show up
  // in its listing.
  mkdir(dir.file("work").c_str(), 0755);
  // `args` goes to the shell unescaped, which is how `''` reaches the program as one empty
  // argument and `one two` as two.
  const std::string command = "cd work && " + std::string(MAKEDEMO_PATH) + " " + c.args +
                              " > ../out.txt 2> ../err.txt";
  const int status = std::system(command.c_str());
  // The exit code can be read from the status only if the process ended by itself and not by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.status);
  // `rfind` from position 0 can match only at the start, so this is a prefix test. An empty prefix
  // matches any text.
  EXPECT_EQ(read_file(dir.file("out.txt")).rfind(c.out_starts, 0), 0u) << read_file(dir.file("out.txt"));
  EXPECT_EQ(read_file(dir.file("err.txt")).rfind(c.err_starts, 0), 0u) << read_file(dir.file("err.txt"));
  // Since an empty prefix proves nothing, a case that expects no error text needs this check that
  // the stream stayed empty.
  if (!*c.err_starts) {
    EXPECT_EQ(read_file(dir.file("err.txt")), "");
  }
  EXPECT_EQ(folder_listing(dir.file("work")), c.made);
}

INSTANTIATE_TEST_SUITE_P(Arguments, MakeDemoLine, ::testing::ValuesIn(kDemoLines),
                         CaseName());

}  // namespace
