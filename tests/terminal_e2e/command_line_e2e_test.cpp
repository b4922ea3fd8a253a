// The command line of the real binary: help, version and mistakes answered
// without a terminal and without leaving a file; a game folder named on the
// command line is where the editor works.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_session.h"

namespace {

using e2e::VtermSession;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The binary with standard input from /dev/null and its output in pipes
// (standard output in the file `out_path` when one is named): no terminal
// anywhere.
Outcome run_without_terminal(const std::vector<std::string>& args, const char* out_path = nullptr) {
  int out[2], err[2];
  Outcome r;
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_path ? open(out_path, O_WRONLY) : out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> argv{const_cast<char*>(RELKIT_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(RELKIT_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // Both pipes at once, so neither can fill while the other is read.
  int fds[2] = {out[0], err[0]};
  std::string* texts[2] = {&r.out, &r.err};
  for (int open_count = 2; open_count > 0;) {
    fd_set set;
    FD_ZERO(&set);
    for (int fd : fds)
      if (fd >= 0) FD_SET(fd, &set);
    if (select(std::max(fds[0], fds[1]) + 1, &set, nullptr, nullptr, nullptr) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || !FD_ISSET(fds[i], &set)) continue;
      char buffer[4096];
      ssize_t n = read(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, size_t(n));
      } else {
        close(fds[i]);
        fds[i] = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Every name under a folder, recursively, sorted.
void list_into(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string name = prefix + e->d_name;
    out.push_back(name);
    struct stat st;
    if (stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      list_into(folder + "/" + e->d_name, name + "/", out);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
}

std::vector<std::string> everything_under(const std::string& folder) {
  std::vector<std::string> names;
  list_into(folder, "", names);
  return names;
}

// A game folder with slots 0 and 3, named "<label> SAVE0" and so on.
void make_game(const std::string& folder, const std::string& label = "Slot") {
  mkdir(folder.c_str(), 0755);
  for (const char* slot : {"SAVE0", "SAVE3"}) {
    const std::string dir = folder + "/" + slot;
    mkdir(dir.c_str(), 0755);
    write_file(dir + "/SAVETREE.DAT", std::string(64, '\0'));
    write_file(dir + "/SAVENAME.TXT", label + " " + slot);
  }
}

const char* const kUsageStart = "Usage: relkit [GAME_FOLDER]\n";
const std::string kTryHelp = "Try 'relkit --help' for more information.\n";
const std::string kNoTerminal = "relkit: cannot start: standard input and output must be a terminal.\n";

// Folders that are not game folders, as a player may name them: empty, a
// DOS emulator's mount with the games below it, slots a few levels down,
// slots too deep to be looked for, and a link to a game (not followed).
void make_wrong_folders(const ScratchDir& dir) {
  for (const char* folder : {"empty", "mount", "mount/games", "mount/backup", "mount/notes", "deep",
                             "deep/a", "deep/a/b", "deep/a/b/c", "deep/a/b/c/d", "lower", "lower/save2",
                             "linked", "many"})
    mkdir(dir.file(folder).c_str(), 0755);
  make_game(dir.file("mount/games/DAGGER"));
  make_game(dir.file("mount/backup/DAGGER"));
  make_game(dir.file("deep/a/b/DAGGER"));
  make_game(dir.file("deep/a/b/c/d/OLD"));
  write_file(dir.file("mount/SAVE0"), "a file, not a slot folder");
  symlink("../game", dir.file("linked/game").c_str());
  for (int k = 1; k <= 7; ++k) make_game(dir.file("many/game" + std::to_string(k)));
}

std::string no_slots(const std::string& quoted_folder) {
  return "relkit: cannot start: " + quoted_folder + " holds no save slot (SAVE0 to SAVE5).\n";
}

struct LineCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // "=help": the usage
  std::string err;
  const char* out_path = nullptr;  // standard output into this file, not a pipe
};
PRINTS_AS_ITS_NAME(LineCase)

const LineCase kLineCases[] = {
    {"LongHelp", {"--help"}, 0, "=help", ""},
    {"ShortHelp", {"-h"}, 0, "=help", ""},
    {"HelpBeforeAFolderStillHelps", {"--help", "game"}, 0, "=help", ""},
    {"LongVersion", {"--version"}, 0, "relkit 0.1b\n", ""},
    {"ShortVersion", {"-V"}, 0, "relkit 0.1b\n", ""},
    {"HelpOnAFullDiskSaysSo", {"--help"}, 2, "", "relkit: write error: No space left on device\n",
     "/dev/full"},
    {"VersionOnAFullDiskSaysSo", {"--version"}, 2, "", "relkit: write error: No space left on device\n",
     "/dev/full"},
    {"UnknownShortOption", {"-x"}, 2, "", "relkit: unknown option '-x'\n" + kTryHelp},
    {"UnknownLongOption", {"--frobnicate"}, 2, "", "relkit: unknown option '--frobnicate'\n" + kTryHelp},
    {"AnOptionAfterTheFolder", {"game", "-q"}, 2, "", "relkit: unknown option '-q'\n" + kTryHelp},
    {"AnOptionWithAnEscapeSequence", {"-\x1b[2J"}, 2, "",
     "relkit: unknown option $'-\\e[2J'\n" + kTryHelp},
    {"TwoFolders", {"game", "other"}, 2, "", "relkit: one game folder only, not also 'other'\n" + kTryHelp},
    {"MissingFolder", {"no/such/folder"}, 2, "",
     "relkit: cannot start: 'no/such/folder': No such file or directory.\n"},
    {"AFileForAFolder", {"afile"}, 2, "", "relkit: cannot start: 'afile': Not a directory.\n"},
    {"AnEmptyFolderName", {""}, 2, "", "relkit: cannot start: '': No such file or directory.\n"},
    {"AfterTwoDashesADashIsAFolder", {"--", "-V"}, 2, "",
     "relkit: cannot start: '-V': No such file or directory.\n"},
    {"AQuoteInAFolderName", {"it's"}, 2, "",
     "relkit: cannot start: 'it'\\''s': No such file or directory.\n"},
    {"AFolderNameThatSetsTheTitle", {"\x1b]0;X\a"}, 2, "",
     "relkit: cannot start: $'\\e]0;X\\a': No such file or directory.\n"},
    {"ControlBytesNewlinesAndStrayBytesEscaped", {"a\tb\nc\x01\x7f\xff"}, 2, "",
     "relkit: cannot start: $'a\\tb\\nc\\x01\\x7F\\xFF': No such file or directory.\n"},
    {"AnEncodedC1ControlEscapedPlainUtf8Kept", {"\xc3\xa9\xc2\x9b"}, 2, "",
     "relkit: cannot start: $'\xc3\xa9\\xC2\\x9B': No such file or directory.\n"},
    {"ARightToLeftOverrideEscaped", {"evil\xe2\x80\xaetxt.sh"}, 2, "",
     "relkit: cannot start: $'evil\\xE2\\x80\\xAEtxt.sh': No such file or directory.\n"},
    {"AnIsolateInAnOptionEscaped", {"--\xe2\x81\xa7x"}, 2, "",
     "relkit: unknown option $'--\\xE2\\x81\\xA7x'\n" + kTryHelp},
    {"PlainUtf8IsShownAsItIs", {"caf\xc3\xa9"}, 2, "",
     "relkit: cannot start: 'caf\xc3\xa9': No such file or directory.\n"},
    {"AFolderWithoutSlots", {"empty"}, 2, "", no_slots("'empty'")},
    {"SlotsTwoLevelsDownAreNamed", {"mount"}, 2, "",
     no_slots("'mount'") + "relkit: slots are in 'mount/backup/DAGGER', 'mount/games/DAGGER'.\n"},
    {"ATrailingSlashIsNotDoubled", {"mount/"}, 2, "",
     no_slots("'mount/'") + "relkit: slots are in 'mount/backup/DAGGER', 'mount/games/DAGGER'.\n"},
    {"SlotsThreeLevelsDownAreFoundDeeperNot", {"deep"}, 2, "",
     no_slots("'deep'") + "relkit: slots are in 'deep/a/b/DAGGER'.\n"},
    {"ALinkToAGameIsNotFollowed", {"linked"}, 2, "", no_slots("'linked'")},
    {"ManyGamesBelowAreCut", {"many"}, 2, "",
     no_slots("'many'") + "relkit: slots are in 'many/game1', 'many/game2', 'many/game3', "
                          "'many/game4', 'many/game5' and 2 more.\n"},
    {"ASlotInLowerCaseIsASlot", {"lower"}, 2, "", kNoTerminal},
    {"AGoodFolderStillNeedsATerminal", {"game"}, 2, "", kNoTerminal},
    {"WithoutAFolderNoSlotsAreAsked", {}, 2, "", kNoTerminal},
};

class CommandLine : public ::testing::TestWithParam<LineCase> {};

// Arguments -> standard output, standard error, exit status; the terminal
// is never touched (no control sequence is written) and no file is made.
TEST_P(CommandLine, AnsweredWithoutATerminal) {
  const LineCase& c = GetParam();
  ScratchDir dir;
  make_game(dir.file("game"));
  write_file(dir.file("afile"), "not a folder");
  make_wrong_folders(dir);
  const std::vector<std::string> before = everything_under(dir.path());

  const std::string usage = run_without_terminal({"--help"}).out;
  Outcome r = run_without_terminal(c.args, c.out_path);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out == "=help" ? usage : c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "a control sequence on standard output";
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control sequence on standard error";
  EXPECT_EQ(everything_under(dir.path()), before) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(kLineCases),
                         CaseName());

// The usage says what a user of the command needs, in a few lines.
TEST(CommandLineHelp, NamesTheFolderTheKeysTheLogAndTheStatuses) {
  const std::string usage = run_without_terminal({"-h"}).out;
  EXPECT_EQ(usage.rfind(kUsageStart, 0), 0u) << usage;
  for (const char* part : {"relkit -h | --help", "relkit -V | --version", "GAME_FOLDER", "SAVE0",
                           "Page Up", "Alt+X", "Alt+S", "Alt+U", "relkit.log", "Exit status",
                           "128+N", "SAVETREE.DAT.relkit-orig"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  int lines = int(std::count(usage.begin(), usage.end(), '\n'));
  EXPECT_LE(lines, 30) << "a short usage";
  for (size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
}

// ---- Kept edits named at the start -------------------------------------------------

struct KeptCase {
  const char* name;
  std::vector<std::string> files;  // in the game folder, each made with a later time
  std::vector<std::string> links;  // links under a rescue name, to a tree
  std::vector<std::string> theirs; // files under a rescue name of another user (as root)
  bool folder_argument;            // named on the command line, else the current folder
  const char* game;                // the game folder's name
  std::string err;                 // the start line, if any, before the terminal is refused
};
PRINTS_AS_ITS_NAME(KeptCase)

const KeptCase kKeptCases[] = {
    {"NoneNoLine", {}, {}, {}, false, "game", kNoTerminal},
    {"OneInTheCurrentFolder", {"SAVE0/SAVETREE.DAT.relkit-rescue"}, {}, {}, false, "game",
     "relkit: unsaved edits from an earlier run are kept in SAVE0/SAVETREE.DAT.relkit-rescue; load "
     "the slot to be offered them.\n" + kNoTerminal},
    {"SeveralInTheNamedFolderNewestFirst",
     {"SAVE3/SAVETREE.DAT.relkit-rescue", "SAVE0/SAVETREE.DAT.relkit-rescue",
      "SAVE3/SAVETREE.DAT.relkit-rescue-2"},
     {}, {}, true, "game",
     "relkit: unsaved edits from an earlier run are kept in game/SAVE0/SAVETREE.DAT.relkit-rescue, "
     "game/SAVE3/SAVETREE.DAT.relkit-rescue-2 and game/SAVE3/SAVETREE.DAT.relkit-rescue; load the "
     "slot to be offered them.\n" + kNoTerminal},
    // A stray of ours stays too: a start only lists.
    {"ALinkOrAnotherNameIsNotNamed",
     {"SAVE0/SAVETREE.DAT.relkit-rescue-tmp-7", "SAVE0/SAVETREE.DAT.orig",
      "SAVE0/SAVETREE.DAT.relkit-new-0123456789abcdef", "SAVE1/SAVETREE.DAT.relkit-rescue"},
     {"SAVE3/SAVETREE.DAT.relkit-rescue"}, {"SAVE0/SAVETREE.DAT.relkit-rescue-5"}, true, "game", kNoTerminal},
    {"AFolderNameThatSetsTheTitleIsQuoted", {"SAVE0/SAVETREE.DAT.relkit-rescue"}, {}, {}, true,
     "\x1b]0;X\a",
     "relkit: unsaved edits from an earlier run are kept in $'\\e]0;X\\a/SAVE0/SAVETREE.DAT.relkit-rescue'; "
     "load the slot to be offered them.\n" + kNoTerminal},
};

class KeptEditsAtTheStart : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptEditsAtTheStart, AreNamedOnStandardErrorBeforeTheTerminalIsTaken) {
  const KeptCase& c = GetParam();
  ScratchDir dir;
  make_game(dir.file(c.game));
  for (size_t i = 0; i < c.files.size(); ++i) {
    const std::string path = dir.file(std::string(c.game) + "/" + c.files[i]);
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);  // SAVE1: a slot folder without a tree
    write_file(path, "kept");
    const struct timespec times[2] = {{1798758600 + time_t(i), 0}, {1798758600 + time_t(i), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  for (const std::string& file : c.theirs) {
    const std::string path = dir.file(std::string(c.game) + "/" + file);
    write_file(path, "kept");
    if (geteuid() == 0) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(unlink(path.c_str()), 0);  // no other user's file can be made here
    }
  }
  for (const std::string& link : c.links)
    ASSERT_EQ(symlink("SAVETREE.DAT", dir.file(std::string(c.game) + "/" + link).c_str()), 0);
  if (!c.folder_argument) {
    ASSERT_EQ(chdir(c.game), 0);
  }
  const std::vector<std::string> before = everything_under(dir.path());
  Outcome r = run_without_terminal(c.folder_argument ? std::vector<std::string>{c.game} : std::vector<std::string>{});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(everything_under(dir.path()), before) << "a file was made or removed";
}

INSTANTIATE_TEST_SUITE_P(Folders, KeptEditsAtTheStart, ::testing::ValuesIn(kKeptCases), CaseName());

struct FolderCase {
  const char* name;
  bool absolute;
};
PRINTS_AS_ITS_NAME(FolderCase)

class GameFolderArgument : public ::testing::TestWithParam<FolderCase> {};

// Started elsewhere, the editor works in the folder named: its chooser shows
// that folder's slots and the log is written there, nothing in the folder
// it was started from.
TEST_P(GameFolderArgument, IsWhereTheSlotsAndTheLogAre) {
  ScratchDir dir;
  mkdir(dir.file("elsewhere").c_str(), 0755);
  make_game(dir.file("games"), "Outer");
  make_game(dir.file("games/DAGGER"), "Dagger");
  const std::string folder = GetParam().absolute ? dir.file("games/DAGGER") : "../games/DAGGER";
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.file("elsewhere"), {folder}));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text(4, 47, "<none>")) << s.screen_text();
  click(s, 73, 34);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Load Daggerfall Save Game"); })) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text(18, 14, "Dagger SAVE0")) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text(50, 14, "Dagger SAVE3")) << s.screen_text();
  s.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.wait_until([&] { return !s.find("Load Daggerfall Save Game"); }, 5000));
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
  EXPECT_NE(read_file(dir.file("games/DAGGER/relkit.log")).find("Closing log file..."),
            std::string::npos);
  EXPECT_EQ(everything_under(dir.file("elsewhere")), std::vector<std::string>{});
  EXPECT_FALSE(std::ifstream(dir.file("games/relkit.log")).good()) << "only the named folder has a log";
}

INSTANTIATE_TEST_SUITE_P(Paths, GameFolderArgument,
                         ::testing::Values(FolderCase{"Absolute", true}, FolderCase{"Relative", false}),
                         CaseName());

// A folder that cannot be entered: one line, status 2, and the terminal
// exactly as it was (not even a control sequence was sent).
TEST(GameFolderArgument, ThatCannotBeEnteredLeavesTheTerminalUntouched) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path(), {"missing"}));
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 2);
  const std::string line = "relkit: cannot start: 'missing': No such file or directory.";
  ASSERT_TRUE(s.wait_until([&] { return s.row_text(1) == line; })) << s.screen_text();
  s.settle();
  EXPECT_EQ(s.row_text(2), "");
  EXPECT_EQ(s.bytes_received(), line.size() + 2) << "the line and its line end, nothing else";
  EXPECT_FALSE(s.alt_screen());
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_TRUE(e2e::same_settings(s.settings(), s.initial_settings()));
  EXPECT_EQ(everything_under(dir.path()), std::vector<std::string>{});
}

}  // namespace
