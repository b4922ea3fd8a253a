#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    return std::vector<std::string>{
        "Relkit needs a terminal of at least " + size(needed_columns, needed_rows) + ".",
        "This one is " + size(columns, rows) + ": please make it larger.", "",
        "Make the window larger, or in xterm: resize -s " + r + " " + c,
        "in tmux: tmux resize-window -x " + c + " -y " + r,
        "on the Linux console: a smaller font (setfont)",
        "", "Alt+X ends the program (with unsaved edits, make it larger to answer)."};
  };
  too_small.key_word = pc::key_word(pc::scan::kX);
  too_small.key_flags = pc::kAlt | pc::kLeftAlt | pc::kRightAlt;
  return too_small;
}

constexpr int kUsageError = 2;

const char* const kUsage =
    "Usage: relkit [GAME_FOLDER]\n"
    "       relkit -h | --help\n"
    "       relkit -V | --version\n"
    "\n"
    "Edits the items of Daggerfall saved games (SAVETREE.DAT) in a full-screen\n"
    "text-mode editor of 80 columns by 50 rows.\n"
    "\n"
    "GAME_FOLDER is the game's folder, the one that holds the save slots SAVE0\n"
    "to SAVE5; the editor works in it as if started there. Without it, the\n"
    "current folder is used.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the name and version and exit\n"
    "\n"
    "Keys: Page Up / Page Down next / previous item, Up / Down next / previous\n"
    "enchanted item, Alt+S sell the item, Alt+F fix it, Alt+U put the item back\n"
    "as it was loaded or saved, Alt+X leave (asking first when edits are not\n"
    "saved); Tab, Shift+Tab and the mouse move through the form; Load and Save\n"
    "are buttons.\n"
    "\n"
    "The log is written to relkit.log in the game folder.\n"
    "\n"
    "Exit status: 1 after a normal exit, 2 when it cannot start or after a fatal\n"
    "error, 128+N when ended by signal N.\n";

enum class Request { kRun, kHelp, kVersion, kUsageError };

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
      line.request = Request::kUsageError;
      line.error = std::string("unknown option '") + a + "'";
      return line;
    } else if (line.folder) {
      line.request = Request::kUsageError;
      line.error = std::string("one game folder only, not also '") + a + "'";
      return line;
    } else {
      line.folder = a;
    }
  }
  return line;
}

// Help and version go to standard output, which may be a pipe or a file.
int print(const char* text) {
  fputs(text, stdout);
  return fflush(stdout) == 0 && !ferror(stdout) ? 0 : kUsageError;
}

int cannot_start(const std::string& reason) {
  fprintf(stderr, "relkit: cannot start: %s.\n", reason.c_str());
  return kUsageError;
}

}  // namespace

// Nothing touches the terminal, the log or the folder until the arguments
// are understood.
int main(int argc, char** argv) {
  CommandLine line = parse(argc, argv);
  switch (line.request) {
    case Request::kHelp:
      return print(kUsage);
    case Request::kVersion:
      return print((std::string("relkit ") + kRelkitVersion + "\n").c_str());
    case Request::kUsageError:
      fprintf(stderr, "relkit: %s\n%s", line.error.c_str(), kUsage);
      return kUsageError;
    case Request::kRun:
      break;
  }
  if (line.folder) {
    if (int error = pc::enter_folder(line.folder))
      return cannot_start(std::string(line.folder) + ": " + strerror(error));
  }
  std::string reason;
  if (!pc::terminal::install(too_small_notice(), &reason)) return cannot_start(reason);
  return relkit_main();
}
