#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/genutil.h"
#include "game/editor/commands.h"
#include "game/editor/relkit.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {

// A terminal too small for the form hides it; Alt+X still passes. With
// unsaved edits it opens the prompt, which only a larger terminal shows.
pc::terminal::TooSmall too_small_notice() {
  pc::terminal::TooSmall too_small;
  too_small.notice = [](int needed_columns, int needed_rows, int columns, int rows) {
    auto size = [](int c, int r) { return std::to_string(c) + " x " + std::to_string(r); };
    const std::string c = std::to_string(needed_columns), r = std::to_string(needed_rows);
    // Short enough to be read whole, wrapped, on a terminal of 30 x 10.
    return std::vector<std::string>{
        "Relkit needs a terminal of at least " + size(needed_columns, needed_rows) + ".",
        "This one is " + size(columns, rows) + ": please make it larger.", "",
        "In xterm: resize -s " + r + " " + c,
        "In tmux: tmux resize-window -x " + c + " -y " + r,
        "Linux console: setfont, a smaller font", "", "Alt+X ends the program."};
  };
  too_small.key_word = pc::key_word(pc::scan::kX);
  too_small.key_flags = pc::kAlt | pc::kLeftAlt | pc::kRightAlt;
  return too_small;
}

// Exit statuses, all 2 as is usual for a program refused its start: a
// command line not understood, a start refused (no folder, no slots), and
// help or version text that could not be written.
constexpr int kUsageStatus = 2;
constexpr int kCannotStartStatus = 2;
constexpr int kWriteErrorStatus = 2;

std::string usage() {
  return std::string("Usage: relkit [GAME_FOLDER]\n") + kCommandsUsage +
         "       relkit -h | --help\n"
         "       relkit -V | --version\n"
         "\n"
         "Edits the items of Daggerfall saved games (SAVETREE.DAT) in a full-screen\n"
         "text-mode editor of 80 columns by 50 rows, in GAME_FOLDER (the folder of the\n"
         "save slots SAVE0 to SAVE5) or else the current one; the log is relkit.log.\n"
         "Kept edits are offered at their slot's load; SAVETREE.DAT.relkit-orig keeps\n"
         "a slot's first tree.\n" +
         kCommandsHelp +
         "\n"
         "Options: -h, --help print this help; -V, --version the name and version.\n"
         "\n"
         "Keys: Page Up / Page Down next / previous item, Up / Down next / previous\n"
         "enchanted item, Alt+S sell the item, Alt+F fix it, Alt+U put the item back\n"
         "as it was loaded or saved, Alt+C the character sheet (name, gold,\n"
         "statistics), Alt+D the list of changes not saved, Ctrl+C / Ctrl+V copy an\n"
         "item and paste it over another (kept in $XDG_STATE_HOME/relkit, else\n"
         "~/.local/state/relkit), Alt+X leave (asking first when edits are not\n"
         "saved); Ctrl+S save, Ctrl+O load, Ctrl+Q or F10 leave as Alt+X, Ctrl+L\n"
         "draw the screen again; Tab, Shift+Tab and the mouse move through the form.\n"
         "F1 shows every key, button and mouse action.\n"
         "\n"
         "Exit status: 1 normal exit, 2 cannot start or fatal error, 128+N on signal N;\n"
         "the commands 0 done, 2 on trouble (nothing written), diff 1 if trees differ.\n";
}

enum class Request { kRun, kHelp, kVersion, kBadCommandLine };

struct CommandLine {
  Request request = Request::kRun;
  const char* folder = nullptr;
  std::string error;
};

// relkit [GAME_FOLDER]: read left to right, the first help or version
// option answers; "--" ends the options.
CommandLine parse(int argc, char** argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (options && strcmp(a, "--") == 0) {
      options = false;
    } else if (options && (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0)) {
      line.request = Request::kHelp;
      return line;
    } else if (options && (strcmp(a, "-V") == 0 || strcmp(a, "--version") == 0)) {
      line.request = Request::kVersion;
      return line;
    } else if (options && a[0] == '-' && a[1] != '\0') {
      line.request = Request::kBadCommandLine;
      line.error = "unknown option " + quoted(a);
      return line;
    } else if (line.folder) {
      line.request = Request::kBadCommandLine;
      line.error = "one game folder only, not also " + quoted(a);
      return line;
    } else {
      line.folder = a;
    }
  }
  return line;
}

// Help and version go to standard output, which may be a pipe, a file or
// a full disk.
int print(const char* text) {
  fputs(text, stdout);
  if (fflush(stdout) == 0 && !ferror(stdout)) return 0;
  fprintf(stderr, "relkit: write error: %s\n", strerror(errno ? errno : EIO));
  return kWriteErrorStatus;
}

int cannot_start(const std::string& reason) {
  fprintf(stderr, "relkit: cannot start: %s.\n", reason.c_str());
  return kCannotStartStatus;
}

// A game folder holds at least one slot folder, SAVE0 to SAVE5 in any case
// (a link to a folder counts, as the lookup of a slot follows it).
bool holds_slots(const std::string& folder) {
  for (const std::string& name : pc::folders_in(folder.c_str(), true)) {
    if (name.size() == 5 && strncasecmp(name.c_str(), "save", 4) == 0 && name[4] >= '0' &&
        name[4] <= '5')
      return true;
  }
  return false;
}

// The folders below the current one, at most three levels down and without
// following links, that hold slots; a bounded walk, so a folder as large as
// a whole disk answers at once.
std::vector<std::string> game_folders_below() {
  constexpr int kLevels = 3;
  constexpr int kMostFolders = 2000;
  std::vector<std::string> found;
  std::deque<std::pair<std::string, int>> waiting = {{"", 0}};
  for (int visited = 0; !waiting.empty() && visited < kMostFolders; ++visited) {
    const auto [folder, level] = waiting.front();
    waiting.pop_front();
    if (level > 0 && holds_slots(folder)) {
      found.push_back(folder);
      continue;
    }
    if (level == kLevels) continue;
    for (const std::string& name : pc::folders_in(folder.empty() ? "." : folder.c_str(), false))
      waiting.push_back({folder.empty() ? name : folder + "/" + name, level + 1});
  }
  return found;
}

// A folder named on the command line that holds no slot is the wrong one
// (the mount of a DOS emulator rather than the game in it): name it and
// where slots are below it, before the terminal or the folder is touched.
int no_slots(const std::string& folder) {
  fprintf(stderr, "relkit: cannot start: %s holds no save slot (SAVE0 to SAVE5).\n",
          quoted(folder).c_str());
  const std::vector<std::string> below = game_folders_below();
  if (below.empty()) return kCannotStartStatus;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  constexpr size_t kMostNamed = 5;
  std::string list;
  for (size_t i = 0; i < below.size() && i < kMostNamed; ++i)
    list += (i ? ", " : "") + quoted(prefix + below[i]);
  if (below.size() > kMostNamed) list += " and " + std::to_string(below.size() - kMostNamed) + " more";
  fprintf(stderr, "relkit: slots are in %s.\n", list.c_str());
  return kCannotStartStatus;
}

}  // namespace

// Nothing touches the terminal, the log or the folder until the arguments
// are understood.
int main(int argc, char** argv) {
  if (argc > 1 && is_command(argv[1])) return run_command(argc - 1, argv + 1);
  CommandLine line = parse(argc, argv);
  switch (line.request) {
    case Request::kHelp:
      return print(usage().c_str());
    case Request::kVersion:
      return print((std::string("relkit ") + kRelkitVersion + "\n").c_str());
    case Request::kBadCommandLine:
      fprintf(stderr, "relkit: %s\n%s", line.error.c_str(), kTryHelp);
      return kUsageStatus;
    case Request::kRun:
      break;
  }
  if (line.folder) {
    if (int error = pc::enter_folder(line.folder))
      return cannot_start(quoted(line.folder) + ": " + strerror(error));
    if (!holds_slots(".")) return no_slots(line.folder);
  }
  tell_of_kept_edits(line.folder);
  std::string reason;
  if (!pc::terminal::install(too_small_notice(), &reason)) return cannot_start(reason);
  return relkit_main();
}
