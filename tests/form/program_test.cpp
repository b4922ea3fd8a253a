// The whole program headless: Alt+X ends it with the report, the log closed
// and status one; only a held Alt makes a hot key.
#include <gtest/gtest.h>

#include "common/keyboard.h"
#include "game/editor/form.h"
#include "game/editor/relkit.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/support/child.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hl = pc::headless;

TEST(Program, AltXEndsWithTheReportAndStatusOne) {
  ScratchDir dir;
  ChildResult r = run_in_child([] {
    hl::install();
    hl::Script s;
    s.check([] { CHILD_CHECK_EQ(pc::screen_rows(), 50); })
        .key(hl::char_key('x'))
        .key(hl::alt_key('x'), pc::kAlt | pc::kLeftAlt);
    hl::run(s);
    exit(relkit_main());
  });
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  std::string report = r.out;
  EXPECT_NE(report.find("   Initial / Final Memory = "), std::string::npos) << report;
  EXPECT_NE(report.find(" bytes\n   FarHeapCheck() Returns "), std::string::npos) << report;
  EXPECT_NE(report.find("\n   Total Cost of Items Sold = 0\n\n"), std::string::npos) << report;
  std::string log = read_file("relkit.log");
  EXPECT_EQ(log.rfind(" 9:05:03.07 - Opened Log File relkit.log on 22/12/2026\n", 0), 0u) << log;
  ASSERT_GE(log.size(), 20u);
  EXPECT_EQ(log.substr(log.size() - 20), "Closing log file...\n");
}

TEST(Program, AltReleasedBeforeTheTestIsNoHotKey) {
  ChildResult r = run_in_child([] {
    ScratchDir dir;
    hl::install();
    hl::Script s;
    s.key(hl::alt_key('x'));  // the scan code of X with no Alt held
    hl::run(s);
    exit(relkit_main());
  });
  EXPECT_EQ(r.status, 86) << "the loop kept polling until the script ran out";
}

// A press on the main window's frame with no release, then Escape, then
// Alt+X: the window stays where it was and the program leaves.
TEST(Program, AKeyEndsADragWhoseReleaseNeverCame) {
  ScratchDir dir;
  ChildResult r = run_in_child([] {
    hl::install();
    hl::Script s;
    s.press(1, 1).key(hl::kEsc).check([] {
      CHILD_CHECK_EQ(main_window.x, 1);
      CHILD_CHECK_EQ(main_window.y, 1);
      CHILD_CHECK_EQ(keyboard.key_code, 0);  // the Escape was the drag's
    });
    s.key(hl::alt_key('x'), pc::kAlt | pc::kLeftAlt);
    hl::run(s);
    exit(relkit_main());
  });
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

}  // namespace
