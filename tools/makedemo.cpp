// makedemo [--big] DIR: writes a demo game folder (save0 ... save5).
#include <cstdio>
#include <cstring>

#include "tools/demo_trees.h"

namespace {

const char* const kUsage =
    "Usage: makedemo [--big] DIR\n"
    "Writes a demo game folder: DIR/save0 ... DIR/save5, each with a save tree\n"
    "and a slot name; with --big, save5 holds a tree of 2000 records.\n"
    "\n"
    "  --big       make save5's tree big\n"
    "  -h, --help  print this help and exit\n"
    "  --          end of the options: DIR may start with a dash\n";

}  // namespace

// Returns 0 on success or after printing help, 1 when write_demo_game fails, and 2 for bad
// arguments or help text that could not be written.
int main(int argc, char** argv) {
  bool big = false;
  // Cleared by the first "--", so in "makedemo -- --big" the last word becomes the folder name.
  bool options = true;
  const char* dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (options && strcmp(a, "--") == 0) {
      options = false;
    } else if (options && (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0)) {
      fputs(kUsage, stdout);
      // Buffered output may fail only when flushed, so the flush comes before success is reported.
      if (fflush(stdout) == 0 && !ferror(stdout)) return 0;
      perror("makedemo: write error");
      return 2;
    } else if (options && strcmp(a, "--big") == 0) {
      big = true;
    } else if (options && a[0] == '-' && a[1] != '\0') {
      fprintf(stderr, "makedemo: unknown option '%s'\nTry 'makedemo --help' for more information.\n", a);
      return 2;
    } else if (dir) {
      fprintf(stderr, "makedemo: one folder only\nTry 'makedemo --help' for more information.\n");
      return 2;
    } else {
      // A lone "-" also lands here, as a folder name.
      dir = a;
    }
  }
  // An empty argument sets dir but names no folder, hence the second test.
  if (!dir || !*dir) {
    fprintf(stderr, "makedemo: no folder named\nTry 'makedemo --help' for more information.\n");
    return 2;
  }
  // Runs after the whole command line is parsed, so a bad later argument stops the program before
  // this call.
  if (write_demo_game(dir, big) != 0) {
    fprintf(stderr, "makedemo: could not write the demo game to %s\n", dir);
    return 1;
  }
  printf("Demo game written to %s (save0 ... save5%s)\n", dir, big ? ", save5 big" : "");
  return 0;
}
