// Letters are text: in a UTF-8 terminal the accented letters whose numbers
// are also xterm's 8-bit meta form of the hot keys are typed, never keys,
// whether typed or pasted; Alt as an Escape prefix acts everywhere; without
// UTF-8 the meta bytes are the hot keys; and the terminal's Alt and paste
// modes are asked for at the start and put back at every way out.
#include <signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_session.h"

namespace {

using e2e::VtermSession;

// The locale's name alone decides; nothing inherited overrides it.
e2e::Launch in_locale(const std::string& directory, const std::string& lang) {
  e2e::Launch launch = e2e::program_in(RELKIT_BINARY, directory);
  launch.term = "xterm-256color";
  for (std::string& e : launch.env)
    if (e.rfind("LANG=", 0) == 0) e = "LANG=" + lang;
  return launch;
}

// Where the form shows the first item's fields (columns and rows from 1).
struct Field {
  int column, row, width;
};
constexpr Field kName{16, 3, 31}, kCost{16, 7, 10}, kUses{40, 7, 7}, kMaxUses{52, 7, 7};

std::string shown(VtermSession& s, Field f) {
  std::string text = s.text(f.column, f.row, f.width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool prompt_shown(VtermSession& s) {
  return s.find("Sell Item") || s.find("Unsaved Changes") || s.find("[Y/N]");
}

// The program started on a game folder whose slot 0 holds the typical tree,
// that slot loaded: the first item shows.
::testing::AssertionResult start_loaded(VtermSession& s) {
  if (!s.started()) return ::testing::AssertionFailure() << "not started";
  if (!s.wait_for_text(4, 47, "<none>"))
    return ::testing::AssertionFailure() << "no form\n" << s.screen_text();
  click(s, 73, 34);  // Load
  if (!s.wait_until([&] { return s.find("Load Daggerfall Save Game"); }))
    return ::testing::AssertionFailure() << "no slot chooser\n" << s.screen_text();
  click(s, 11, 14);  // Save0
  if (!s.wait_until([&] { return shown(s, kName) == "Silver %it"; }))
    return ::testing::AssertionFailure() << "not loaded\n" << s.screen_text();
  if (!s.wait_until_asleep()) return ::testing::AssertionFailure() << "never asleep";
  return ::testing::AssertionSuccess();
}

// Empties a field, clicked first unless it has the focus. Keys and the mouse
// are separate queues in the program: the keys wait until the field shows
// its cursor, or a late release would put the cursor back at the start.
::testing::AssertionResult empty_field(VtermSession& s, Field f) {
  auto focused = [&] { return s.cursor_visible() && s.cursor().row == f.row - 1; };
  if (!focused()) {
    click(s, f.column, f.row);
    if (!s.wait_until(focused))
      return ::testing::AssertionFailure() << "no cursor in the field\n" << s.screen_text();
  }
  s.key(VTERM_KEY_END);
  for (int i = 0; i < f.width; ++i) s.key(VTERM_KEY_BACKSPACE);
  if (!s.wait_until([&] { return shown(s, f).empty(); }))
    return ::testing::AssertionFailure() << "not emptied: cursor " << s.cursor().col << ","
                                         << s.cursor().row << " visible " << s.cursor_visible()
                                         << "\n" << s.screen_text();
  return ::testing::AssertionSuccess();
}

struct Word {
  const char* typed;
  const char* kept;  // what a text field keeps of it: characters 32 to 126
};

const Word kWords[] = {
    {"Anillo de \u00d3palo y Oro", "Anillo de palo y Oro"},  // O acute: Alt+S's number
    {"Sv\u00e6rd", "Svrd"},                                     // ae: Alt+F's
    {"M\u00f5\u00f5k", "Mk"},                                   // o tilde: Alt+U's
    {"\u00d8kse", "kse"},                                       // O slash: Alt+X's
    {"\u00f3\u00e6\u00f5\u00f8\u00d3\u00c6\u00d5\u00d8", ""},
};

struct Entry {
  const char* name;
  std::function<void(VtermSession&, const std::string&)> enter;
};
PRINTS_AS_ITS_NAME(Entry)

class LettersInUtf8 : public ::testing::TestWithParam<Entry> {};

// Each word goes into Name after an edit of Cost: nothing but the name's
// text changes. The item is not sold or fixed, the edit of Cost stays, no
// question opens and the program runs on.
TEST_P(LettersInUtf8, AreTextAndOnlyTextInAField) {
  ScratchDir dir;
  make_slot(dir.file("SAVE0"), typical_tree().bytes(), "Hero");
  VtermSession s(in_locale(dir.path(), "C.UTF-8"));
  ASSERT_TRUE(start_loaded(s));
  const std::string uses = shown(s, kUses);
  ASSERT_NE(uses, shown(s, kMaxUses)) << "a fix would show";
  ASSERT_TRUE(empty_field(s, kCost));
  s.type("777");
  ASSERT_TRUE(s.wait_until([&] { return shown(s, kCost) == "777"; })) << s.screen_text();

  for (const Word& w : kWords) {
    ASSERT_TRUE(empty_field(s, kName)) << w.typed;
    GetParam().enter(s, w.typed);
    ASSERT_TRUE(s.wait_until([&] { return shown(s, kName) == w.kept; }))
        << w.typed << ": \"" << shown(s, kName) << "\"\n" << s.screen_text();
    ASSERT_TRUE(s.wait_until_asleep()) << w.typed;
    EXPECT_EQ(shown(s, kName), w.kept) << w.typed;
    EXPECT_FALSE(prompt_shown(s)) << w.typed << "\n" << s.screen_text();
    EXPECT_FALSE(s.exited()) << w.typed;
    EXPECT_EQ(shown(s, kUses), uses) << w.typed << ": not fixed";
    EXPECT_EQ(shown(s, kCost), "777") << w.typed << ": the edit is kept";
    EXPECT_FALSE(s.find("Letter of Credit")) << w.typed << ": not sold";
  }
  EXPECT_TRUE(s.find("[+] Unsaved edits")) << s.screen_text();
  s.key(VTERM_KEY_ESCAPE);
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Unsaved Changes"); })) << s.screen_text();
  s.type("y");
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LettersInUtf8,
    ::testing::Values(
        Entry{"Typed", [](VtermSession& s, const std::string& word) { s.type(word); }},
        Entry{"Pasted", [](VtermSession& s, const std::string& word) { s.paste(word); }},
        // Keys in a paste are text too: the line end, the tab and the
        // Escape are dropped, the y answers nothing.
        Entry{"PastedWithKeysAround",
              [](VtermSession& s, const std::string& word) { s.paste("\r\t\x1b" + word + "\r"); }}),
    CaseName());

// The hot keys as a terminal may send them: Alt as an Escape prefix (in
// either locale), and the 8-bit meta bytes where they cannot be text (any
// byte above 0x7F without UTF-8; in UTF-8 a byte no valid sequence holds).
struct HotKeys {
  const char* name;
  const char* lang;
  const char* sell;
  const char* fix;
  const char* undo;
  const char* leave;
};
PRINTS_AS_ITS_NAME(HotKeys)

class AltKeys : public ::testing::TestWithParam<HotKeys> {};

TEST_P(AltKeys, SellFixUndoAndLeave) {
  const HotKeys& k = GetParam();
  ScratchDir dir;
  make_slot(dir.file("SAVE0"), typical_tree().bytes(), "Hero");
  VtermSession s(in_locale(dir.path(), k.lang));
  ASSERT_TRUE(start_loaded(s));
  const std::string uses = shown(s, kUses), max_uses = shown(s, kMaxUses);
  ASSERT_NE(uses, max_uses);

  s.send_bytes(k.sell);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Sell Item"); })) << s.screen_text();
  s.type("n");
  ASSERT_TRUE(s.wait_until([&] { return !s.find("Sell Item"); })) << s.screen_text();
  EXPECT_EQ(shown(s, kName), "Silver %it");

  s.send_bytes(k.fix);
  ASSERT_TRUE(s.wait_until([&] { return shown(s, kUses) == max_uses; })) << s.screen_text();
  s.send_bytes(k.undo);
  ASSERT_TRUE(s.wait_until([&] { return shown(s, kUses) == uses; })) << s.screen_text();
  s.send_bytes(k.leave);  // nothing is unsaved after the undo: no question
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AltKeys,
    ::testing::Values(
        HotKeys{"EscapePrefixInUtf8", "C.UTF-8", "\x1bs", "\x1b" "f", "\x1bu", "\x1bx"},
        HotKeys{"EscapePrefixWithoutUtf8", "C", "\x1bs", "\x1b" "f", "\x1bu", "\x1bx"},
        HotKeys{"MetaBytesWithoutUtf8", "C", "\xf3", "\xe6", "\xf5", "\xf8"},
        HotKeys{"MetaBytesNoUtf8SequenceHolds", "C.UTF-8", "\xf3", "\xe6", "\xf5", "\xf8"}),
    CaseName());

// The last of the terminal's "on" and "off" sequences of a mode says how the
// program left it; "" when neither came.
std::string last_of_mode(const std::string& received, const std::string& mode) {
  const std::string on = "\x1b[?" + mode + "h", off = "\x1b[?" + mode + "l";
  size_t last_on = received.rfind(on), last_off = received.rfind(off);
  if (last_on == std::string::npos && last_off == std::string::npos) return "";
  if (last_off == std::string::npos) return "on";
  if (last_on == std::string::npos) return "off";
  return last_on > last_off ? "on" : "off";
}

bool modes_are(const std::string& received, const std::string& state) {
  return last_of_mode(received, "1036") == state && last_of_mode(received, "2004") == state;
}

struct Ending {
  const char* name;
  std::function<void(VtermSession&, const std::string& received)> end;
  int status;
};
PRINTS_AS_ITS_NAME(Ending)

class TerminalModes : public ::testing::TestWithParam<Ending> {};

// Alt as an Escape prefix (1036) and bracketed paste (2004) are asked for
// once the screen is taken and put back at each way out.
TEST_P(TerminalModes, AreAskedForAtTheStartAndPutBackAtEveryEnd) {
  ScratchDir dir;
  VtermSession s(in_locale(dir.path(), "C.UTF-8"));
  std::string received;
  s.keep_output(&received);
  ASSERT_TRUE(s.wait_until([&] { return s.find("<none>") && modes_are(received, "on"); }))
      << "1036: " << last_of_mode(received, "1036") << ", 2004: " << last_of_mode(received, "2004");
  GetParam().end(s, received);
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), GetParam().status);
  s.settle();
  s.keep_output(nullptr);
  EXPECT_TRUE(modes_are(received, "off"))
      << "1036: " << last_of_mode(received, "1036") << ", 2004: " << last_of_mode(received, "2004");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TerminalModes,
    ::testing::Values(
        Ending{"AltX", [](VtermSession& s, const std::string&) { s.character('x', VTERM_MOD_ALT); }, 1},
        Ending{"Sighup", [](VtermSession& s, const std::string&) { s.send_signal(SIGHUP); }, 128 + SIGHUP},
        Ending{"Sigterm", [](VtermSession& s, const std::string&) { s.send_signal(SIGTERM); }, 128 + SIGTERM},
        Ending{"StoppedThenContinued",
               [](VtermSession& s, const std::string& received) {
                 s.send_signal(SIGTSTP);
                 ASSERT_TRUE(s.wait_for_stop());
                 ASSERT_TRUE(s.wait_until([&] { return modes_are(received, "off"); }))
                     << "given back while stopped";
                 s.send_signal(SIGCONT);
                 ASSERT_TRUE(s.wait_until([&] { return modes_are(received, "on"); }))
                     << "asked for again";
                 s.character('x', VTERM_MOD_ALT);
               },
               1}),
    CaseName());

}  // namespace
