#include <cstdio>
#include <string>

#include "game/editor/relkit.h"
#include "platform/terminal.h"

int main() {
  std::string reason;
  if (!pc::terminal::install(&reason)) {
    fprintf(stderr, "relkit: cannot start: %s.\n", reason.c_str());
    return 2;
  }
  return relkit_main();
}
