// The real relkit binary in a pseudo-terminal: taking the terminal, giving
// it back on Alt+X and on signals, the size notice, and starting without a
// terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/case_name.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_session.h"

namespace {

using e2e::Launch;
using e2e::VtermSession;

// Put on the terminal through `screen_before`, ahead of the program's own output. It fills three
// rows and ends in a line break, so text that follows it starts on row 4.
constexpr const char* kUserScreen = "user@host:~/game$ ls\r\nsave0  save1\r\nuser@host:~/game$ relkit\r\n";

// What one value of TERM should lead to. The indexes are those of the terminal's own palette, so
// the same program colour has a different number per type: blue is 19 on the 256-colour types and
// 4 on linux, where grey and white both show as 7.
struct TerminalType {
  const char* term;
  bool alternate_screen;
  int grey_index;   // what light grey (7), black (0), white (15) and blue (1) show as
  int black_index;
  int white_index;
  int blue_index;
};

const TerminalType kTerminalTypes[] = {
    {"xterm-256color", true, 248, 16, 231, 19},
    {"screen-256color", true, 248, 16, 231, 19},
    {"tmux-256color", true, 248, 16, 231, 19},
    {"linux", false, 7, 0, 7, 4},
};
// For the tests that leave `launch.term` at its default. It must stay equal to the blue_index of
// the 256-colour rows above.
constexpr int kXtermBlue = 19;

// GoogleTest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the same namespace as the type.
void PrintTo(const TerminalType& t, std::ostream* os) { *os << t.term; }

// Matches `pattern`, where '#' stands for one or more digits and '@' for
// one digit or space.
bool matches(const std::string& text, const std::string& pattern) {
  size_t t = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] == '#') {
      // Takes as many digits as there are, with no backing up, so a pattern must not follow '#'
      // with another digit, '#' or '@'. The pair "@#" reads both " 9" and "12": '@' takes the
      // first character, '#' the rest.
      size_t start = t;
      while (t < text.size() && isdigit(uint8_t(text[t]))) ++t;
      if (t == start) return false;
    } else if (pattern[p] == '@') {
      if (t >= text.size() || !(isdigit(uint8_t(text[t])) || text[t] == ' ')) return false;
      ++t;
    } else {
      if (t >= text.size() || text[t] != pattern[p]) return false;
      ++t;
    }
  }
  // The whole text has to be used up; anything left over after the pattern is a mismatch.
  return t == text.size();
}

// A line break at the very end adds no empty line, so `back()` of the result is the last line with
// its text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The log holds its first and last entries, with time stamps.
void expect_log_opened_and_closed(const std::string& path) {
  std::vector<std::string> log = lines_of(read_file(path));
  // Guards `front()` and `back()` against an empty log. A failed ASSERT leaves only this helper,
  // and the calling test runs on.
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(matches(log.front(), "@#:#:#.# - Opened Log File relkit.log on #/#/#")) << log.front();
  EXPECT_TRUE(matches(log.back(), "@#:#:#.# - Closing log file...")) << log.back();
}

// The editor's window fills the screen: its frame corners, white on blue.
bool program_screen_shown(VtermSession& s, int blue) {
  // Meant to be polled: opposite corners together with the mouse mode and hidden cursor keep a
  // partly drawn screen from passing. The blue is a parameter because its index depends on the
  // terminal type.
  return s.mouse_mode() == VTERM_PROP_MOUSE_MOVE && !s.cursor_visible() &&
         s.cell(1, 1).text == "╔" && s.cell(1, 1).background.index == blue &&
         s.cell(80, 50).text == "╝" && s.cell(80, 50).background.index == blue;
}

// Looks once and does not wait. Where output may still be on its way, wait for the expected screen
// change before calling this.
void expect_terminal_given_back(VtermSession& s) {
  EXPECT_FALSE(s.alt_screen());
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(e2e::same_settings(s.settings(), s.initial_settings()))
      << "the terminal's settings were not put back";
}

class EveryTerminalType : public ::testing::TestWithParam<TerminalType> {};

TEST_P(EveryTerminalType, AltXGivesTheTerminalBackWithTheReportBelowTheUsersScreen) {
  const TerminalType& t = GetParam();
  ScratchDir dir;
  Launch launch = e2e::program_in(RELKIT_BINARY, dir.path());
  launch.term = t.term;
  launch.screen_before = kUserScreen;
  VtermSession s(launch);
  ASSERT_TRUE(s.started());

  ASSERT_TRUE(s.wait_until([&] { return program_screen_shown(s, t.blue_index); }))
      << s.screen_text();
  // On linux this expects no alternate screen, so there the program draws over the user's text.
  EXPECT_EQ(s.alt_screen(), t.alternate_screen);
  struct Expected {
    int column, row;
    const char* text;
    int foreground, background;
  };
  // The frame's corners, and a cell of an empty entry field.
  for (const Expected& e : {Expected{1, 1, "╔", t.white_index, t.blue_index},
                            Expected{80, 1, "╗", t.white_index, t.blue_index},
                            Expected{40, 25, " ", t.grey_index, t.black_index},
                            Expected{1, 50, "╚", t.white_index, t.blue_index},
                            Expected{80, 50, "╝", t.white_index, t.blue_index}}) {
    e2e::CellView c = s.cell(e.column, e.row);
    EXPECT_EQ(c.text, e.text) << e.column << "," << e.row;
    EXPECT_EQ(c.foreground.index, e.foreground) << e.column << "," << e.row;
    EXPECT_EQ(c.background.index, e.background) << e.column << "," << e.row;
  }

  // Raw input: Ctrl+C and Ctrl+Z are keys like any other, not signals.
  s.character('c', VTERM_MOD_CTRL);
  s.character('z', VTERM_MOD_CTRL);
  s.character('x', VTERM_MOD_ALT);
  // Had Ctrl+Z acted as a signal, the program would be stopped here and never exit.
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  // An end by Alt+X gives status 1. Had Ctrl+C arrived as SIGINT, the status would be 128 + 2 =
  // 130.
  EXPECT_EQ(s.exit_status(), 1);
  // The process can be gone before its last output has been read from the pseudo-terminal. This is
  // the last of the three report lines, so once it shows, the two above it are there too.
  ASSERT_TRUE(s.wait_until([&] { return s.find("   Total Cost of Items Sold = 0"); }))
      << s.screen_text();
  expect_terminal_given_back(s);

  // Without an alternate screen the user's rows are not brought back and the report starts at the
  // top. With one, the three rows of kUserScreen return and the report follows on row 4.
  int report_row = 1;
  if (t.alternate_screen) {
    EXPECT_EQ(s.row_text(1), "user@host:~/game$ ls");
    EXPECT_EQ(s.row_text(2), "save0  save1");
    EXPECT_EQ(s.row_text(3), "user@host:~/game$ relkit");
    report_row = 4;
  }
  EXPECT_TRUE(matches(s.row_text(report_row), "   Initial / Final Memory = # / # bytes"))
      << s.screen_text();
  // The widgets still hold their texts: a sound heap in use.
  EXPECT_EQ(s.row_text(report_row + 1), "   FarHeapCheck() Returns 2");
  EXPECT_EQ(s.row_text(report_row + 2), "   Total Cost of Items Sold = 0");
  expect_log_opened_and_closed(dir.file("relkit.log"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, EveryTerminalType, ::testing::ValuesIn(kTerminalTypes),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name, so "xterm-256color" becomes "xterm_256color".
                           std::string name = info.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(Relkit, ASmallTerminalShowsTheNoticeUntilItIsResized) {
  ScratchDir dir;
  Launch launch = e2e::program_in(RELKIT_BINARY, dir.path());
  launch.rows = 24;
  VtermSession s(launch);
  ASSERT_TRUE(s.started());
  const std::string needs = "Relkit needs a terminal of at least 80 x 50.";
  const std::string size = "This one is 80 x 24: please make it larger.";
  int column = 0, row = 0;
  ASSERT_TRUE(s.wait_until([&] { return s.find(needs, &column, &row); })) << s.screen_text();
  // The notice has 44 characters, so (80 - 44) / 2 = 18 blank columns precede it and it starts in
  // column 19.
  EXPECT_EQ(column, 1 + (80 - int(needs.size())) / 2);  // centred
  // A range around the upper middle of the 24 rows, so that the exact vertical placing is not
  // fixed by the test.
  EXPECT_GE(row, 9);
  EXPECT_LE(row, 12);
  EXPECT_TRUE(s.find(size)) << s.screen_text();

  s.resize(80, 50);
  // Both halves matter: the notice must be gone and the full screen drawn, with no key pressed in
  // between.
  ASSERT_TRUE(s.wait_until([&] { return !s.find(needs) && program_screen_shown(s, kXtermBlue); }))
      << s.screen_text();
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 1);
}

TEST(Relkit, AltXStillEndsTheProgramWhileTheNoticeShows) {
  ScratchDir dir;
  Launch launch = e2e::program_in(RELKIT_BINARY, dir.path());
  // Only the width is too small here, the height being the full 50, so one short dimension is
  // enough to bring up the notice.
  launch.columns = 60;
  VtermSession s(launch);
  ASSERT_TRUE(s.wait_until([&] { return s.find("This one is 60 x 50"); })) << s.screen_text();
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 1);
  ASSERT_TRUE(s.wait_until([&] { return s.find("   Total Cost of Items Sold = 0"); }));
  expect_terminal_given_back(s);
}

TEST(Relkit, ALargerTerminalShowsTheScreenAtItsTopLeft) {
  ScratchDir dir;
  Launch launch = e2e::program_in(RELKIT_BINARY, dir.path());
  launch.columns = 100;
  launch.rows = 60;
  VtermSession s(launch);
  ASSERT_TRUE(s.wait_until([&] { return program_screen_shown(s, kXtermBlue); })) << s.screen_text();
  // Column 81 and row 51 are the first cells outside the 80 x 50 screen. A default background
  // there shows that the blue was not stretched or spilled over.
  EXPECT_TRUE(s.cell(81, 1).background.is_default);
  EXPECT_TRUE(s.cell(1, 51).background.is_default);
  EXPECT_TRUE(s.cell(100, 60).background.is_default);
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
}

// Shared by the two signal suites below, which differ in how the program must end.
struct EndingSignal {
  int signal_number;
  const char* name;
};

PRINTS_AS_ITS_NAME(EndingSignal)

class EndingSignals : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignals, RestoreTheTerminalAndEndThroughTheNormalExit) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  // The signal must come only after the terminal has been taken, or there would be nothing to give
  // back and the checks would prove nothing.
  ASSERT_TRUE(s.wait_until([&] { return program_screen_shown(s, kXtermBlue) && s.alt_screen(); }))
      << s.screen_text();
  s.send_signal(GetParam().signal_number);
  ASSERT_TRUE(s.wait_for_exit());
  // The program exits by itself with the shell's convention for signals, such as 128 + 15 = 143
  // for SIGTERM. The closing log entry checked below confirms that the normal shutdown ran.
  EXPECT_EQ(s.exit_status(), 128 + GetParam().signal_number);
  ASSERT_TRUE(s.wait_until([&] { return !s.alt_screen() && s.cursor_visible(); }));
  expect_terminal_given_back(s);
  expect_log_opened_and_closed(dir.file("relkit.log"));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         ::testing::Values(EndingSignal{SIGTERM, "SIGTERM"},
                                           EndingSignal{SIGINT, "SIGINT"},
                                           EndingSignal{SIGHUP, "SIGHUP"}),
                         CaseName());

class CrashSignals : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(CrashSignals, RestoreTheTerminalFromTheHandlerAndStillEndTheProgram) {
  ScratchDir dir;
  Launch launch = e2e::program_in(RELKIT_BINARY, dir.path());
  // The sanitizers' own handlers would answer these signals instead.
  launch.env.push_back(
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
      "detect_leaks=0");
  VtermSession s(launch);
  ASSERT_TRUE(s.wait_until([&] { return program_screen_shown(s, kXtermBlue) && s.alt_screen(); }))
      << s.screen_text();
  s.send_signal(GetParam().signal_number);
  ASSERT_TRUE(s.wait_for_exit());
  // Here the process must die of the signal itself, not exit with a status. The signal is sent
  // from outside, so no faulting instruction would raise it again if the handler merely returned.
  EXPECT_EQ(s.exit_signal(), GetParam().signal_number);
  ASSERT_TRUE(s.wait_until([&] { return !s.alt_screen() && s.cursor_visible(); }));
  expect_terminal_given_back(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignals,
                         ::testing::Values(EndingSignal{SIGSEGV, "SIGSEGV"},
                                           EndingSignal{SIGBUS, "SIGBUS"},
                                           EndingSignal{SIGFPE, "SIGFPE"},
                                           EndingSignal{SIGABRT, "SIGABRT"}),
                         CaseName());

TEST(Relkit, StoppedItGivesTheTerminalBackAndContinuedItRedrawsTheWholeScreen) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.wait_until([&] { return program_screen_shown(s, kXtermBlue) && s.alt_screen(); }));
  // Sent directly, because in raw input Ctrl+Z is just a key and would not stop the program.
  s.send_signal(SIGTSTP);
  ASSERT_TRUE(s.wait_for_stop());
  ASSERT_TRUE(s.wait_until([&] { return !s.alt_screen() && s.cursor_visible(); }));
  expect_terminal_given_back(s);

  // Meanwhile another program used the alternate screen.
  s.inject("\x1b[?1049h\x1b[H\x1b[2Jother program\x1b[?1049l");
  s.send_signal(SIGCONT);
  // The other program's output wiped the alternate screen, so repainting only changed cells would
  // leave gaps. The black entry field at 40,25 lies far from the corners and shows that the inside
  // was redrawn as well.
  ASSERT_TRUE(s.wait_until([&] {
    return s.alt_screen() && program_screen_shown(s, kXtermBlue) && !s.find("other program") &&
           s.cell(40, 25).background.index == 16;
  })) << s.screen_text();
  EXPECT_FALSE(e2e::same_settings(s.settings(), s.initial_settings())) << "raw again";
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 1);
  expect_terminal_given_back(s);
}

// ---- Without a terminal ------------------------------------------------------------

struct NoTerminal {
  const char* name;
  const char* term;  // "" for unset
  const char* reason;
};

void PrintTo(const NoTerminal& t, std::ostream* os) { *os << "TERM=" << t.term; }

class WithoutAUsableTerminal : public ::testing::TestWithParam<NoTerminal> {};

TEST_P(WithoutAUsableTerminal, OneLineOnStderrAndAFailureStatus) {
  ScratchDir dir;
  Launch launch = e2e::program_in(RELKIT_BINARY, dir.path());
  launch.term = GetParam().term;
  VtermSession s(launch);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_NE(s.exit_status(), 0);
  // Status 1 is what a normal Alt+X end returns, so a failed start has to be told apart from it.
  EXPECT_NE(s.exit_status(), 1);
  ASSERT_TRUE(s.wait_until([&] { return s.find(GetParam().reason); })) << s.screen_text();
  // `rfind` with position 0 can match only at the start of the row, which makes this a "starts
  // with" test.
  EXPECT_EQ(s.row_text(1).rfind("relkit: cannot start: ", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.row_text(2), "") << "one line";
  EXPECT_FALSE(s.alt_screen());
  EXPECT_TRUE(e2e::same_settings(s.settings(), s.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Types, WithoutAUsableTerminal,
    ::testing::Values(NoTerminal{"Dumb", "dumb", "a dumb terminal cannot show the full screen"},
                      NoTerminal{"Unset", "", "TERM is not set"},
                      NoTerminal{"Unknown", "no-such-terminal", "'no-such-terminal' is not known"}),
    CaseName());

TEST(Relkit, NotATerminalGivesOneLineOnStderrAndAFailureStatus) {
  ScratchDir dir;
  // Pipes instead of a pseudo-terminal, and one for each stream, so the test can tell standard
  // output from standard error.
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execl(RELKIT_BINARY, RELKIT_BINARY, static_cast<char*>(nullptr));
    // Reached only if `execl` fails. `_exit` skips the exit handlers and stdio buffers copied from
    // the test process; the empty stderr then fails the text check below.
    _exit(127);
  }
  // The parent's write ends must be closed before draining, or `read` would never see the end of
  // the pipe and the test would hang.
  close(out[1]);
  close(err[1]);
  auto drain = [](int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fd);
    return text;
  };
  // Read one after the other, which relies on the stderr text being short enough to fit in its
  // pipe while stdout is drained. Reading before `waitpid` keeps the child from blocking on a full
  // stdout pipe.
  std::string stdout_text = drain(out[0]);
  std::string stderr_text = drain(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, so this has to be settled first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(WEXITSTATUS(status), 1);
  EXPECT_EQ(stdout_text, "");
  EXPECT_EQ(stderr_text,
            "relkit: cannot start: standard input and output must be a terminal.\n");
  EXPECT_FALSE(std::ifstream(dir.file("relkit.log")).good()) << "no log without a start";
}

}  // namespace
