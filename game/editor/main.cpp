#include <cstdio>
#include <string>
#include <vector>

#include "game/editor/relkit.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {

// A terminal too small for the form hides it; Alt+X still ends the editor.
pc::terminal::TooSmall too_small_notice() {
  pc::terminal::TooSmall too_small;
  too_small.notice = [](int needed_columns, int needed_rows, int columns, int rows) {
    auto size = [](int c, int r) { return std::to_string(c) + " x " + std::to_string(r); };
    return std::vector<std::string>{
        "Relkit needs a terminal of at least " + size(needed_columns, needed_rows) + ".",
        "This one is " + size(columns, rows) + ": please make it larger.", "",
        "Alt+X ends the program."};
  };
  too_small.key_word = pc::key_word(pc::scan::kX);
  too_small.key_flags = pc::kAlt | pc::kLeftAlt | pc::kRightAlt;
  return too_small;
}

}  // namespace

int main() {
  std::string reason;
  if (!pc::terminal::install(too_small_notice(), &reason)) {
    fprintf(stderr, "relkit: cannot start: %s.\n", reason.c_str());
    return 2;
  }
  return relkit_main();
}
