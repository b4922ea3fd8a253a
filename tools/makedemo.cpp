// makedemo DIR [--big]: writes a demo game folder (save0 ... save5).
#include <cstdio>
#include <cstring>

#include "tools/demo_trees.h"

int main(int argc, char** argv) {
  bool big = false;
  const char* dir = nullptr;
  int folders = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--big") == 0) {
      big = true;
    } else {
      dir = argv[i];
      ++folders;
    }
  }
  if (folders != 1) {
    fprintf(stderr, "usage: makedemo DIR [--big]\n"
                    "  writes DIR/save0 ... DIR/save5; with --big, save5 holds a tree of 2000 records\n");
    return 2;
  }
  if (write_demo_game(dir, big) != 0) {
    fprintf(stderr, "makedemo: could not write the demo game to %s\n", dir);
    return 1;
  }
  printf("Demo game written to %s (save0 ... save5%s)\n", dir, big ? ", save5 big" : "");
  return 0;
}
