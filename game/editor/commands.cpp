// relkit export, import and diff: the command lines, the slot or tree file
// each names, and what each says. A tree file anywhere may be read; an
// import writes only through the editor's own save, which keeps to the
// tree's own folder (a slot's, or the named file's).
#include "game/editor/commands.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fileutil.h"
#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/tree_json.h"
#include "platform/pc.h"

const char* const kCommandsUsage =
    "       relkit export [GAME_FOLDER] SLOT [-o FILE]\n"
    "       relkit import [GAME_FOLDER] SLOT FILE [--dry-run] [--force]\n"
    "       relkit diff [--json] A B\n";

const char* const kCommandsHelp =
    "For scripts: export prints a slot's tree as JSON, import puts such a file's\n"
    "numbers back (- reads standard input), diff lists what differs between two\n"
    "trees; SLOT is 0 to 5, SAVE0 to SAVE5, or a tree file's path.\n";

namespace {

constexpr int kDone = 0;
constexpr int kDiffer = 1;
constexpr int kTrouble = 2;

// Messages go out a line at a time, each starting with the command's name.
std::string command_name;

void say(const std::string& line) {
  fprintf(stderr, "relkit: %s: %s\n", command_name.c_str(), line.c_str());
}

int usage_error(const std::string& what) {
  say(what);
  fputs(kTryHelp, stderr);
  return kTrouble;
}

bool flushed_stdout();

// The commands' part of --help.
int print_help() {
  printf("Usage:\n%s\n%s%s", kCommandsUsage, kCommandsHelp, kTryHelp);
  return flushed_stdout() ? kDone : kTrouble;
}

// Lines for standard output, in the terminal's character set.
bool print_line(const std::string& cp437_line) {
  const std::string text = pc::cp437_to_utf8(cp437_line) + "\n";
  return fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

bool flushed_stdout() {
  if (fflush(stdout) == 0 && !ferror(stdout)) return true;
  say(std::string("write error: ") + strerror(errno ? errno : EIO));
  return false;
}

// Arguments and options of one command line, options anywhere before "--".
struct Arguments {
  std::vector<std::string> words;
  std::string output;
  bool has_output = false, dry_run = false, force = false, json = false, help = false;
  std::string error;
};

Arguments read_arguments(int argc, char** argv, bool output, bool import_options, bool json) {
  Arguments a;
  bool options = true;
  for (int i = 1; i < argc && a.error.empty(); ++i) {
    const std::string w = argv[i];
    if (options && w == "--") {
      options = false;
    } else if (options && output && (w == "-o" || w == "--output")) {
      if (i + 1 == argc) a.error = "option " + quoted(w) + " needs a file name";
      else a.output = argv[++i], a.has_output = true;
    } else if (options && output && w.rfind("--output=", 0) == 0) {
      a.output = w.substr(9), a.has_output = true;
    } else if (options && output && w.size() > 2 && w.rfind("-o", 0) == 0) {
      a.output = w.substr(2), a.has_output = true;
    } else if (options && import_options && w == "--dry-run") {
      a.dry_run = true;
    } else if (options && import_options && w == "--force") {
      a.force = true;
    } else if (options && json && w == "--json") {
      a.json = true;
    } else if (options && (w == "-h" || w == "--help")) {
      a.help = true;
    } else if (options && w.size() > 1 && w[0] == '-') {
      a.error = "unknown option " + quoted(w);
    } else {
      a.words.push_back(w);
    }
  }
  if (a.has_output && a.output.empty()) a.error = "an empty output file name";
  return a;
}

// A slot named by its number or its folder's name: 0 to 5, else -1.
int slot_number(const std::string& word) {
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '5') return word[0] - '0';
  if (word.size() == 5 && strncasecmp(word.c_str(), "save", 4) == 0 && word[4] >= '0' &&
      word[4] <= '5')
    return word[4] - '0';
  return -1;
}

// The tree a command works on: a slot of a game folder, or a tree file.
struct Tree {
  std::string path;       // as the file layer takes it
  std::string name_file;  // its SAVENAME.TXT
  bool slot = false;
};

// `folder` null: the current one. A path of a tree file takes no folder.
bool find_tree(const char* folder, const std::string& word, Tree* tree) {
  const int k = slot_number(word);
  if (k < 0) {
    if (folder) {
      say("a tree file's path takes no game folder: " + quoted(word));
      return false;
    }
    // A slot folder named by its path stands for the tree in it.
    const std::string folder_tree = word + "/SAVETREE.DAT";
    const bool slot_folder = !fileexists(word.c_str()) && fileexists(folder_tree.c_str());
    tree->path = slot_folder ? folder_tree : word;
    const size_t slash = tree->path.find_last_of('/');
    tree->name_file = (slash == std::string::npos ? "" : tree->path.substr(0, slash + 1)) + "SAVENAME.TXT";
    return true;
  }
  // The slot below the folder, which is never entered: every other path of
  // the command line (the JSON, -o) is the user's, from the current folder.
  std::string in = folder ? folder : "";
  if (!in.empty() && in.back() != '/') in += '/';
  char path[32];
  snprintf(path, sizeof path, "save%d\\savetree.dat", k);
  tree->path = in + path;
  snprintf(path, sizeof path, "save%d\\savename.txt", k);
  tree->name_file = in + path;
  tree->slot = true;
  return true;
}

// The path as the disk spells it, for messages.
std::string shown_path(const std::string& path) {
  char host[4096];
  pc::resolve_path(path.c_str(), host, sizeof host);
  return quoted(host);
}

// Why a load failed, from the code it left and the errno of a file that
// could not be held.
void say_not_loaded(const Tree& tree, int error) {
  const char* why = df_err_code == DF_ERR_NOT_OPEN && error ? strerror(error)
                    : df_err_code >= 0 && df_err_code < DF_NUM_ERRORS ? df_err_msg[df_err_code]
                                                                     : "Unknown error";
  say("cannot load " + shown_path(tree.path) + ": " + why);
}

// Loads `tree` into `into` with items and characters decoded; says why not.
bool load_tree(DAG_FILE& into, const Tree& tree) {
  errno = 0;
  if (into.load(tree.path.c_str(), DF_LOAD_ITEMS_AND_CHARACTERS)) return true;
  say_not_loaded(tree, errno);
  return false;
}

// ---- export ----------------------------------------------------------------------

int run_export(int argc, char** argv) {
  const Arguments a = read_arguments(argc, argv, true, false, false);
  if (!a.error.empty()) return usage_error(a.error);
  if (a.help) return print_help();
  if (a.words.empty() || a.words.size() > 2)
    return usage_error("export takes [GAME_FOLDER] SLOT");
  Tree tree;
  if (!find_tree(a.words.size() == 2 ? a.words[0].c_str() : nullptr, a.words.back(), &tree))
    return kTrouble;
  if (!load_tree(dagfile, tree)) return kTrouble;

  std::string slot_name;
  const bool named = read_slot_name(tree.name_file.c_str(), &slot_name);
  FILE* out = stdout;
  if (a.has_output) {
    // Writing the export over the tree it comes from would lose the tree.
    if (pc::tree_names_file(dagfile.held, a.output.c_str())) {
      say(shown_path(a.output) + " is the tree itself: name another file");
      return kTrouble;
    }
    out = pc::file_open(a.output.c_str(), "w");
    if (!out) {
      say("cannot write " + shown_path(a.output) + ": " + strerror(errno));
      return kTrouble;
    }
  }
  const uint64_t hash = pc::tree_content_hash(dagfile.held);
  const bool written = export_tree(dagfile, named ? &slot_name : nullptr, hash, out);
  const int error = errno;
  if (out != stdout) {
    if (pc::file_close(out) != 0 || !written) {
      say("cannot write " + shown_path(a.output) + ": " + strerror(written ? errno : error));
      return kTrouble;
    }
    return kDone;
  }
  if (!written) {
    say(std::string("write error: ") + strerror(error ? error : EIO));
    return kTrouble;
  }
  return kDone;
}

// ---- import ----------------------------------------------------------------------

// The whole of a JSON file or of standard input ("-"), unless it is larger
// than any export, which is refused after reading no more than that.
bool read_source(const std::string& name, std::string* text, std::string* why) {
  FILE* in = stdin;
  if (name == "-") {
    if (pc::standard_input_is_terminal()) {
      *why = "standard input is a terminal: give the JSON through a pipe or name its file";
      return false;
    }
  } else if (!(in = pc::file_open(name.c_str(), "rb"))) {
    *why = "cannot read " + shown_path(name) + ": " + strerror(errno);
    return false;
  }
  text->clear();
  char piece[65536];
  size_t n;
  while (text->size() <= kMostImportBytes && (n = fread(piece, 1, sizeof piece, in)) > 0)
    text->append(piece, n);
  const bool failed = ferror(in) != 0;
  const int error = errno;
  if (in != stdin) pc::file_close(in);
  if (failed) {
    *why = "cannot read " + (name == "-" ? std::string("standard input") : shown_path(name)) +
           ": " + strerror(error);
    return false;
  }
  return true;
}

std::string saved_tree;  // the tree's path, for the save's messages

const SaveReport kSaveLines = {
    [](const char* why) {
      say("could not save " + saved_tree + (why ? std::string(": ") + why : std::string()));
    },
    [] {
      say("could not keep the old tree as its backup; the new tree is left as SAVETREE.TMP");
      return false;
    },
    [] {},
    [](const char* why) { say("saved, but the new tree could not be read back: " + std::string(why)); },
    nullptr,  // a tree changed on disk: failed, with the reason
    [] {
      say("could not keep the slot's first tree as SAVETREE.DAT.relkit-orig; the new tree is left as "
          "SAVETREE.TMP");
      return false;
    },
};

int run_import(int argc, char** argv) {
  const Arguments a = read_arguments(argc, argv, false, true, false);
  if (!a.error.empty()) return usage_error(a.error);
  if (a.help) return print_help();
  if (a.words.size() < 2 || a.words.size() > 3)
    return usage_error("import takes [GAME_FOLDER] SLOT FILE");
  const std::string& source = a.words.back();
  // Named plainly where the terminal shows it plainly.
  const std::string source_name =
      source == "-" ? "standard input" : shows_plainly(source) ? source : quoted(source);
  std::string text, why;
  if (!read_source(source, &text, &why)) {
    say(why);
    return kTrouble;
  }
  Tree tree;
  if (!find_tree(a.words.size() == 3 ? a.words[0].c_str() : nullptr, a.words[a.words.size() - 2],
                 &tree))
    return kTrouble;
  // Loaded as the editor's Load does, so the editor's save can follow.
  errno = 0;
  if (!load_save_tree(tree.path.c_str())) {
    say_not_loaded(tree, errno);
    return kTrouble;
  }
  const ImportOutcome outcome =
      import_json(dagfile, pc::tree_content_hash(dagfile.held), text, a.force, source_name);
  if (!outcome.errors.empty()) {
    for (const std::string& error : outcome.errors) say(error);
    say("nothing was written");
    return kTrouble;
  }
  for (const std::string& line : outcome.changes) print_line(line);
  const std::string counted = std::to_string(outcome.changes.size()) + " change" +
                              (outcome.changes.size() == 1 ? "" : "s") + " in " +
                              std::to_string(outcome.records_changed) + " record" +
                              (outcome.records_changed == 1 ? "" : "s");
  if (outcome.changes.empty()) {
    printf("No changes: %s holds the values of the save already; nothing was written.\n",
           source_name.c_str());
    return flushed_stdout() ? kDone : kTrouble;
  }
  if (a.dry_run) {
    printf("%s; nothing was written (--dry-run).\n", counted.c_str());
    return flushed_stdout() ? kDone : kTrouble;
  }
  if (!flushed_stdout()) return kTrouble;
  saved_tree = shown_path(tree.path);
  if (save_held_tree(kSaveLines) != SaveOutcome::kSaved) return kTrouble;
  printf("%s saved in %s.\n", counted.c_str(), saved_tree.c_str());
  return flushed_stdout() ? kDone : kTrouble;
}

// ---- diff ------------------------------------------------------------------------

int run_diff(int argc, char** argv) {
  const Arguments a = read_arguments(argc, argv, false, false, true);
  if (!a.error.empty()) return usage_error(a.error);
  if (a.help) return print_help();
  if (a.words.size() != 2) return usage_error("diff takes two trees, A and B");
  Tree first, second;
  if (!find_tree(nullptr, a.words[0], &first) || !find_tree(nullptr, a.words[1], &second))
    return kTrouble;
  auto other = std::make_unique<DAG_FILE>();
  if (!load_tree(dagfile, first) || !load_tree(*other, second)) return kTrouble;
  const TreeDiff diff = diff_trees(dagfile, *other);
  if (!diff.readable) {
    say("the trees could not be read to compare them");
    return kTrouble;
  }
  if (a.json) {
    const std::string text = diff_json(diff, a.words[0], a.words[1]);
    fwrite(text.data(), 1, text.size(), stdout);
  } else {
    for (const TreeChange& change : diff.changes) print_line(change.line);
  }
  if (!flushed_stdout()) return kTrouble;
  return diff.same ? kDone : kDiffer;
}

}  // namespace

bool is_command(const char* word) {
  return strcmp(word, "export") == 0 || strcmp(word, "import") == 0 || strcmp(word, "diff") == 0;
}

int run_command(int argc, char** argv) {
  command_name = argv[0];
  if (command_name == "export") return run_export(argc, argv);
  if (command_name == "import") return run_import(argc, argv);
  return run_diff(argc, argv);
}
