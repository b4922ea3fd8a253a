// Keys and mouse through a real pseudo-terminal into the machine: libvterm
// encodes them for the modes the back end set, the probe shows what the
// BIOS keyboard and the mouse driver then deliver.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_session.h"

namespace {

using e2e::Launch;
using e2e::VtermSession;

// Runs the probe program in a pseudo-terminal, sends it keys and mouse actions as a terminal
// would, and reads back the events it shows or logs. Row 1 of the probe's screen holds "#" and the
// number of events so far, and the events are listed from row 2 on. A test first waits for "#0 "
// or for the mouse mode, since input sent earlier could meet a terminal that is not set up yet.
// Alt+X ends the probe, and probe.log is read only after it has exited.
Launch probe(const std::string& directory, const std::string& term, int columns = 80,
             int rows = 50) {
  Launch l = e2e::program_in(PROBE_BINARY, directory);
  l.term = term;
  l.columns = columns;
  l.rows = rows;
  return l;
}

// Waits for event number `n` and returns how the probe showed it.
std::string event(VtermSession& s, int n) {
  // The counter is awaited first, so that the row is not read before its event is there. The space
  // after the number keeps "#1 " from matching "#10 ". On a time-out the returned text fails the
  // caller's comparison and names the event.
  if (!s.wait_for_text(1, 1, "#" + std::to_string(n) + " ")) return "no event " + std::to_string(n);
  // Events fill rows 2 to 49 and then start again at the top: event 48 is on row 49, event 49 on
  // row 2.
  return s.row_text(2 + (n - 1) % 48);
}

VTermKey function_key(int n) { return VTermKey(VTERM_KEY_FUNCTION_0 + n); }

// One key press and the single event it must cause. In the word, the high byte is the scan code
// and the low byte the character: 1E61 is the A key with 'a' (0x61). In this table Shift gives
// flags 0002, Ctrl 0104 and Alt 0208.
struct KeyCase {
  const char* name;
  std::function<void(VtermSession&)> press;
  const char* shown;  // "K word flags"
};

// Each entry must cause exactly one event, because the test counts them; an extra one would shift
// the results of those after it. "capital" and "shifted symbol" are sent without a modifier, so
// Shift has to be worked out from the character. The accented letter has no key of its own and
// arrives with scan code 0. Alt+X cannot be listed, as it ends the probe.
const KeyCase kKeys[] = {
    {"letter", [](VtermSession& s) { s.character('a'); }, "K 1E61 0000"},
    {"capital", [](VtermSession& s) { s.character('A'); }, "K 1E41 0002"},
    {"shifted symbol", [](VtermSession& s) { s.character('!'); }, "K 0221 0002"},
    {"space", [](VtermSession& s) { s.character(' '); }, "K 3920 0000"},
    {"e acute (code page 437)", [](VtermSession& s) { s.character(0xE9); }, "K 0082 0000"},
    {"Enter", [](VtermSession& s) { s.key(VTERM_KEY_ENTER); }, "K 1C0D 0000"},
    {"Tab", [](VtermSession& s) { s.key(VTERM_KEY_TAB); }, "K 0F09 0000"},
    {"Shift+Tab", [](VtermSession& s) { s.key(VTERM_KEY_TAB, VTERM_MOD_SHIFT); }, "K 0F00 0002"},
    {"Backspace", [](VtermSession& s) { s.key(VTERM_KEY_BACKSPACE); }, "K 0E08 0000"},
    {"Escape", [](VtermSession& s) { s.key(VTERM_KEY_ESCAPE); }, "K 011B 0000"},
    {"Up", [](VtermSession& s) { s.key(VTERM_KEY_UP); }, "K 4800 0000"},
    {"Down", [](VtermSession& s) { s.key(VTERM_KEY_DOWN); }, "K 5000 0000"},
    {"Left", [](VtermSession& s) { s.key(VTERM_KEY_LEFT); }, "K 4B00 0000"},
    {"Right", [](VtermSession& s) { s.key(VTERM_KEY_RIGHT); }, "K 4D00 0000"},
    {"Home", [](VtermSession& s) { s.key(VTERM_KEY_HOME); }, "K 4700 0000"},
    {"End", [](VtermSession& s) { s.key(VTERM_KEY_END); }, "K 4F00 0000"},
    {"Page Up", [](VtermSession& s) { s.key(VTERM_KEY_PAGEUP); }, "K 4900 0000"},
    {"Page Down", [](VtermSession& s) { s.key(VTERM_KEY_PAGEDOWN); }, "K 5100 0000"},
    {"Insert", [](VtermSession& s) { s.key(VTERM_KEY_INS); }, "K 5200 0000"},
    {"Delete", [](VtermSession& s) { s.key(VTERM_KEY_DEL); }, "K 5300 0000"},
    {"F1", [](VtermSession& s) { s.key(function_key(1)); }, "K 3B00 0000"},
    {"F4", [](VtermSession& s) { s.key(function_key(4)); }, "K 3E00 0000"},
    {"F5", [](VtermSession& s) { s.key(function_key(5)); }, "K 3F00 0000"},
    {"F10", [](VtermSession& s) { s.key(function_key(10)); }, "K 4400 0000"},
    {"F11", [](VtermSession& s) { s.key(function_key(11)); }, "K 8500 0000"},
    {"F12", [](VtermSession& s) { s.key(function_key(12)); }, "K 8600 0000"},
    {"Shift+F1", [](VtermSession& s) { s.key(function_key(1), VTERM_MOD_SHIFT); }, "K 5400 0002"},
    {"Ctrl+Home", [](VtermSession& s) { s.key(VTERM_KEY_HOME, VTERM_MOD_CTRL); }, "K 7700 0104"},
    {"Ctrl+End", [](VtermSession& s) { s.key(VTERM_KEY_END, VTERM_MOD_CTRL); }, "K 7500 0104"},
    {"Ctrl+Left", [](VtermSession& s) { s.key(VTERM_KEY_LEFT, VTERM_MOD_CTRL); }, "K 7300 0104"},
    {"Shift+Up", [](VtermSession& s) { s.key(VTERM_KEY_UP, VTERM_MOD_SHIFT); }, "K 4800 0002"},
    {"Alt+Up", [](VtermSession& s) { s.key(VTERM_KEY_UP, VTERM_MOD_ALT); }, "K 9800 0208"},
    {"keypad Enter", [](VtermSession& s) { s.key(VTERM_KEY_KP_ENTER); }, "K 1C0D 0000"},
    {"Alt+S", [](VtermSession& s) { s.character('s', VTERM_MOD_ALT); }, "K 1F00 0208"},
    {"Alt+F", [](VtermSession& s) { s.character('f', VTERM_MOD_ALT); }, "K 2100 0208"},
    {"Alt+1", [](VtermSession& s) { s.character('1', VTERM_MOD_ALT); }, "K 7800 0208"},
    {"Alt+0", [](VtermSession& s) { s.character('0', VTERM_MOD_ALT); }, "K 8100 0208"},
    {"Ctrl+C", [](VtermSession& s) { s.character('c', VTERM_MOD_CTRL); }, "K 2E03 0104"},
    {"Ctrl+Z", [](VtermSession& s) { s.character('z', VTERM_MOD_CTRL); }, "K 2C1A 0104"},
};

class KeysOnEveryTerminalType : public ::testing::TestWithParam<const char*> {};

// The terminal types may use different sequences for the same key, yet the expected words are the
// same for all of them.
TEST_P(KeysOnEveryTerminalType, ArriveAsTheirBiosKeyWords) {
  ScratchDir dir;
  VtermSession s(probe(dir.path(), GetParam()));
  ASSERT_TRUE(s.wait_for_text(1, 1, "#0 ")) << s.screen_text();
  int n = 0;
  for (const KeyCase& k : kKeys) {
    k.press(s);
    // Waiting for each event before the next key also keeps Escape apart from the key after it;
    // sent together, they could be read as Alt with that key.
    EXPECT_EQ(event(s, ++n), k.shown) << k.name;
  }
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit()) << "Alt+X ends the probe";
  EXPECT_EQ(s.exit_status(), 0);
  // The probe's screen is gone by now, so the last key is checked in the log. "K 2D00 0208" and
  // its line end are 12 characters.
  std::string log = read_file(dir.file("probe.log"));
  EXPECT_EQ(log.substr(log.size() - 12), "K 2D00 0208\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysOnEveryTerminalType,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color",
                                           "linux"),
                         [](const auto& info) {
                           // GoogleTest does not accept a dash in a test name, so "xterm-256color"
                           // becomes "xterm_256color".
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(Probe, TheMouseArrivesAsDriverEventsAtCellsAndOnlyInsideTheScreen) {
  ScratchDir dir;
  // The terminal is larger than the 80 x 50 screen, so that there are cells outside it to point
  // at.
  VtermSession s(probe(dir.path(), "xterm-256color", 100, 60));
  // libvterm reports the mouse only in the mode the program has asked for; a move made before this
  // would send nothing.
  ASSERT_TRUE(s.wait_until([&] { return s.mouse_mode() == VTERM_PROP_MOUSE_MOVE; }));
  ASSERT_TRUE(s.wait_for_text(1, 1, "#0 "));
  // libvterm numbers the left button 1 and the right one 3, while the probe shows them as 0 and 1.
  // A button step gives no position, so its event is expected at the cell of the last move.
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* shown;
  };
  const Step steps[] = {
      {"move without a button", [&] { s.mouse_move(10, 5); }, "M 10 5"},
      {"left press", [&] { s.mouse_button(1, true); }, "P 0 10 5"},
      {"move with the button held", [&] { s.mouse_move(12, 7); }, "M 12 7"},
      {"left release", [&] { s.mouse_button(1, false); }, "R 0 12 7"},
      {"outside the 80 x 50 screen, then back in",
       [&] {
         // The move to 90,55 must cause no event. If it did, it would take number 5, which belongs
         // to the move to 80,50, the last cell inside the screen.
         s.mouse_move(90, 55);
         s.mouse_move(80, 50);
       },
       "M 80 50"},
      {"right press", [&] { s.mouse_button(3, true); }, "P 1 80 50"},
      {"right release", [&] { s.mouse_button(3, false); }, "R 1 80 50"},
      {"first cell", [&] { s.mouse_move(1, 1); }, "M 1 1"},
  };
  int n = 0;
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(event(s, ++n), step.shown) << step.name;
  }
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
}

TEST(Probe, WhileTheNoticeShowsOnlyAltXGetsThrough) {
  ScratchDir dir;
  // 24 rows are too few for the 50-row screen, so the notice appears in its place.
  VtermSession s(probe(dir.path(), "xterm-256color", 80, 24));
  // The mouse mode is awaited as well as the notice; otherwise the mouse actions below might never
  // be sent, and the test would prove nothing about them.
  ASSERT_TRUE(s.wait_until([&] { return s.find("80 x 50") && s.mouse_mode() == VTERM_PROP_MOUSE_MOVE; }))
      << s.screen_text();
  s.type("ab");
  s.key(VTERM_KEY_UP);
  s.mouse_move(5, 5);
  s.mouse_button(1, true);
  s.mouse_button(1, false);
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 0);
  // The whole log is compared, not just its end, so a key or mouse event that got through before
  // Alt+X would show.
  EXPECT_EQ(read_file(dir.file("probe.log")), "K 2D00 0208\n");
}

TEST(Probe, TheFatalReportAppearsOnTheRestoredScreenBelowTheUsersContent) {
  ScratchDir dir;
  Launch launch = probe(dir.path(), "xterm-256color");
  // Stands on the normal screen before the probe starts, to show later that leaving the alternate
  // screen brings it back.
  launch.screen_before = "user@host:~$ probe\r\n";
  VtermSession s(launch);
  ASSERT_TRUE(s.wait_until([&] { return s.alt_screen() && s.find("#0"); }));
  // Ctrl+B makes the probe fail on purpose.
  s.character('b', VTERM_MOD_CTRL);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 2);
  // The exit can be noticed before the last output has been read, so the report is awaited too.
  ASSERT_TRUE(s.wait_until([&] { return s.find("BUG: The probe was asked to fail"); }))
      << s.screen_text();
  EXPECT_FALSE(s.alt_screen());
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(e2e::same_settings(s.settings(), s.initial_settings()));
  EXPECT_EQ(s.row_text(1), "user@host:~$ probe");
  // The held-back text comes before the report, directly under the user's own line.
  EXPECT_EQ(s.row_text(2), "held back while the program has the screen");
  EXPECT_EQ(s.row_text(3), "An error has occured.  You should record this information along with");
  int row = 0;
  // The report's line is looked up rather than assumed to be on a fixed row; the detail must
  // follow on the very next one.
  ASSERT_TRUE(s.find("BUG: The probe", nullptr, &row));
  EXPECT_EQ(s.row_text(row + 1), "    detail 5");
}

TEST(Probe, AnEscapeFollowedQuicklyByALetterIsAltButAfterAPauseTwoKeys) {
  ScratchDir dir;
  VtermSession s(probe(dir.path(), "xterm-256color"));
  ASSERT_TRUE(s.wait_for_text(1, 1, "#0 "));
  // A terminal sends Alt with a key as Escape and then the key. Both events have scan code 10, but
  // only the plain key carries the character 71, 'q'.
  s.send_bytes("\x1b" "q");  // one write: the Alt prefix
  EXPECT_EQ(event(s, 1), "K 1000 0208");
  s.send_bytes("\x1b");
  // Waiting here lets the time-out pass before 'q' is sent; without it the two could join into
  // Alt+Q again.
  EXPECT_EQ(event(s, 2), "K 011B 0000") << "a lone Escape after the time-out";
  s.send_bytes("q");
  EXPECT_EQ(event(s, 3), "K 1071 0000");
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
}

}  // namespace
