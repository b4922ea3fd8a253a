// The real binary in a pseudo-terminal ended by a signal or by the terminal
// going while an edit is not saved: the edit kept in a rescue file beside the
// slot's tree, that file a tree the editor loads, the slot's own files and
// the terminal as they were.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/case_name.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_session.h"

namespace {

using e2e::VtermSession;

constexpr int kButtonColumn = 73, kLoadRow = 34;
constexpr int kSlot0Column = 11, kSlot0Row = 14;
constexpr int kNameColumn = 16, kNameRow = 3;
const std::string kOldBackup = "an older tree kept by the last save";

// The empty form, Load, slot 0: the slot's tree on the form. A box that
// says `refused` (a file under a rescue name refused) is closed on the way.
::testing::AssertionResult load_slot0(VtermSession& s, const char* refused = nullptr) {
  if (!s.wait_for_text(4, 47, "<none>"))
    return ::testing::AssertionFailure() << "no empty form\n" << s.screen_text();
  click(s, kButtonColumn, kLoadRow);
  if (!s.wait_until([&] { return s.find("Load Daggerfall Save Game"); }))
    return ::testing::AssertionFailure() << "no slot chooser\n" << s.screen_text();
  click(s, kSlot0Column, kSlot0Row);
  if (refused) {
    if (!s.wait_until([&] { return s.find(refused); }))
      return ::testing::AssertionFailure() << "not refused\n" << s.screen_text();
    s.key(VTERM_KEY_ENTER);
  }
  if (!s.wait_for_text(4, 47, "save0\\savetree.dat"))
    return ::testing::AssertionFailure() << "not loaded\n" << s.screen_text();
  return ::testing::AssertionSuccess();
}

// Clicks the name field, takes back its text and types `text`; waits until
// the field shows it.
::testing::AssertionResult rename_item(VtermSession& s, const std::string& text) {
  click(s, kNameColumn, kNameRow);
  if (!s.wait_until([&] { return s.cursor_visible() && s.cursor().row == kNameRow - 1; }))
    return ::testing::AssertionFailure() << "no cursor in the name\n" << s.screen_text();
  s.key(VTERM_KEY_END);
  for (int i = 0; i < 32; ++i) s.key(VTERM_KEY_BACKSPACE);
  s.type(text);
  if (!s.wait_for_text(kNameColumn, kNameRow, text))
    return ::testing::AssertionFailure() << "not typed\n" << s.screen_text();
  return ::testing::AssertionSuccess();
}

// The screen's rows with a line that wrapped at the right edge joined again.
std::string unwrapped_screen(VtermSession& s) {
  std::string text;
  for (int row = 1; row <= s.rows(); ++row) {
    std::string line = s.row_text(row);
    text += line;
    if (int(line.size()) < s.columns()) text += '\n';
  }
  return text;
}


// kThenTerminate: a second, other signal right after the first (one signal
// sent twice is one signal pending), before the program has woken.
enum class End { kSignal, kThenTerminate, kTerminalGone };

struct EndCase {
  const char* name;
  End end;
  int signal_number;  // what ends it: sent, or sent by the hangup
  bool edited;
  bool name_taken;  // a file of the player's has the first rescue name
};
PRINTS_AS_ITS_NAME(EndCase)

class EndedInATerminal : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndedInATerminal, KeepsTheEditInARescueFileAndTheSlotAsItWas) {
  const EndCase& c = GetParam();
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original, "Slot zero");
  write_file(dir.file("save0/SAVETREE.BAK"), kOldBackup);
  const std::string players = "the player's own notes";
  if (c.name_taken) write_file(dir.file("save0/SAVETREE.DAT.relkit-rescue"), players);

  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(load_slot0(s, c.name_taken ? "SAVETREE.DAT.relkit-rescue is not offered:" : nullptr));
  if (c.edited) {
    ASSERT_TRUE(rename_item(s, "Edited"));
  }
  // Asleep again: the edit is in the field, the program waits for input.
  ASSERT_TRUE(s.wait_until_asleep());
  switch (c.end) {
    case End::kSignal: s.send_signal(c.signal_number); break;
    case End::kThenTerminate:
      s.send_signal(c.signal_number);
      s.send_signal(SIGTERM);
      break;
    case End::kTerminalGone: s.hang_up(); break;
  }
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  // Of two signals pending at once the later one's handler may run first.
  const int status = s.exit_status();
  const bool later_first = c.end == End::kThenTerminate && status == 128 + SIGTERM;
  EXPECT_TRUE(status == 128 + c.signal_number || later_first) << status;

  EXPECT_EQ(read_file(dir.file("save0/SAVETREE.DAT")), original);
  EXPECT_EQ(read_file(dir.file("save0/SAVETREE.BAK")), kOldBackup);
  if (c.name_taken) {
    EXPECT_EQ(read_file(dir.file("save0/SAVETREE.DAT.relkit-rescue")), players);
  }
  const std::string rescue_name =
      c.name_taken ? "SAVETREE.DAT.relkit-rescue-2" : "SAVETREE.DAT.relkit-rescue";
  std::vector<std::string> expected = {"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"};
  if (c.name_taken) expected.push_back("SAVETREE.DAT.relkit-rescue");
  if (c.edited) expected.push_back(rescue_name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_listing(dir.file("save0")), expected);
  const std::string rescue = dir.file("save0/" + rescue_name);
  if (c.edited) {
    EXPECT_EQ(item_name_in(rescue, 1), "Edited");
  }

  if (c.end == End::kTerminalGone) return;  // nothing more reaches the screen
  ASSERT_TRUE(s.wait_until([&] { return !s.alt_screen() && s.cursor_visible(); }));
  EXPECT_TRUE(e2e::same_settings(s.settings(), s.initial_settings()));
  EXPECT_EQ(s.mouse_mode(), VTERM_PROP_MOUSE_NONE);
  const std::string line = "relkit: the unsaved edits are kept in " + rescue +
                           " (copy it over SAVETREE.DAT with the game closed)\n";
  if (c.edited) {
    ASSERT_TRUE(s.wait_until([&] { return unwrapped_screen(s).find(line) != std::string::npos; }))
        << s.screen_text();
  } else {
    s.settle();
    EXPECT_EQ(unwrapped_screen(s).find("relkit:"), std::string::npos) << s.screen_text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndedInATerminal,
    ::testing::Values(EndCase{"Hangup", End::kSignal, SIGHUP, true, false},
                      EndCase{"Terminate", End::kSignal, SIGTERM, true, false},
                      EndCase{"Interrupt", End::kSignal, SIGINT, true, false},
                      EndCase{"HangupThenTerminateAtOnce", End::kThenTerminate, SIGHUP, true, false},
                      EndCase{"TerminalClosed", End::kTerminalGone, SIGHUP, true, false},
                      EndCase{"HangupWithTheNameTaken", End::kSignal, SIGHUP, true, true},
                      EndCase{"HangupWithoutEdits", End::kSignal, SIGHUP, false, false},
                      EndCase{"TerminalClosedWithoutEdits", End::kTerminalGone, SIGHUP, false,
                              false}),
    CaseName());

// A first run in `dir`: slot 0 loaded, its first item renamed to `name`,
// then a hangup, which keeps the edit in SAVETREE.DAT.relkit-rescue.
void hang_up_with_edit(const ScratchDir& dir, const std::string& name) {
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(load_slot0(s));
  ASSERT_TRUE(rename_item(s, name));
  ASSERT_TRUE(s.wait_until_asleep());
  s.send_signal(SIGHUP);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 128 + SIGHUP);
}

// What the manual page tells the player to do by hand: the rescue copied
// over the slot's tree (and then removed) is loaded by the next run and
// shows the edit.
TEST(Rescue, CopiedOverTheTreeItLoadsWithTheEdit) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Slot zero");
  hang_up_with_edit(dir, "Kept Through A Hangup");
  write_file(dir.file("save0/SAVETREE.DAT"), read_file(dir.file("save0/SAVETREE.DAT.relkit-rescue")));
  ASSERT_EQ(unlink(dir.file("save0/SAVETREE.DAT.relkit-rescue").c_str()), 0);
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(load_slot0(s));
  EXPECT_TRUE(s.wait_for_text(kNameColumn, kNameRow, "Kept Through A Hangup")) << s.screen_text();
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 1) << "nothing edited in the second run";
}

// What a player meets after a hangup: the next start names the kept file
// on standard error before the screen is taken, the load of its slot offers
// it, and Y then Save puts the edit in the slot's tree, the old tree in the
// backup, and removes the file.
TEST(Rescue, TheNextStartNamesItAndTheLoadOffersIt) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original, "Slot zero");
  hang_up_with_edit(dir, "Kept Through A Hangup");
  const std::string rescue = read_file(dir.file("save0/SAVETREE.DAT.relkit-rescue"));
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text(4, 47, "<none>")) << s.screen_text();
  click(s, kButtonColumn, kLoadRow);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Load Daggerfall Save Game"); })) << s.screen_text();
  click(s, kSlot0Column, kSlot0Row);
  // The whole prompt, drawn: a frame may be caught half sent.
  ASSERT_TRUE(s.wait_until([&] {
    return s.find("Unsaved edits from an earlier run were kept in") &&
           s.find("SAVETREE.DAT.relkit-rescue (kept ") && s.find("Load them? [Y/N]");
  })) << s.screen_text();
  s.type("y");
  ASSERT_TRUE(s.wait_for_text(kNameColumn, kNameRow, "Kept Through A Hangup")) << s.screen_text();
  EXPECT_TRUE(s.wait_until([&] { return s.find("[+] Unsaved edits"); })) << s.screen_text();
  click(s, kButtonColumn, 38);  // Save
  ASSERT_TRUE(s.wait_until([&] { return s.find("Successfully saved file 'save0\\savetree.dat'"); }))
      << s.screen_text();
  s.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.wait_until([&] { return !s.find("Saved File"); })) << s.screen_text();
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
  EXPECT_TRUE(read_file(dir.file("save0/SAVETREE.DAT")) == rescue);
  EXPECT_TRUE(read_file(dir.file("save0/SAVETREE.BAK")) == original);
  EXPECT_EQ(folder_listing(dir.file("save0")),
            (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"}));
  // The line written before the screen was taken shows again once it is given back.
  const std::string line =
      "relkit: unsaved edits from an earlier run are kept in save0/SAVETREE.DAT.relkit-rescue; load the slot "
      "to be offered them.\n";
  EXPECT_TRUE(s.wait_until([&] { return !s.alt_screen() && unwrapped_screen(s).find(line) != std::string::npos; }))
      << s.screen_text();
}

}  // namespace
