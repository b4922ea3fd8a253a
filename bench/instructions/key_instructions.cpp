// The instructions one step of the headless editor costs, counted by
// callgrind between two checkpoints: the steps run after slot 0 of a
// 2,000-record tree (a character and 1,999 items) is loaded, with nothing
// counted before the first checkpoint or after the second. run.sh runs it
// with 0 and with 20 steps and prints the difference a step.
//
//   key_instructions game FOLDER   writes that tree as FOLDER/save0
//   key_instructions STEPS type    in a game folder: the Name field focused
//                                  at its end, then STEPS characters typed
//   key_instructions STEPS pgup    in a game folder: STEPS Page Ups
//
// It uses only what the editor's older builds have as well, so run.sh can
// build it against a base commit too.
#include <valgrind/callgrind.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/support/headless_editor.h"
#include "game/common/dagfile.h"
#include "game/editor/relkit.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace hl = pc::headless;

namespace {

constexpr int kItems = 1999;

bool write_game(const std::string& folder) {
  std::string tree(HEADER_SIZE, '\x01');
  std::string character(CHAR_DECODED_SIZE, '\0');
  memcpy(&character[char_offset::name], "Hero", 4);
  tree += record_bytes(RECORD_CHARACTER, character);
  for (int i = 0; i < kItems; ++i) {
    char name[ITEM_NAME_SIZE];
    snprintf(name, sizeof name, "Dagger %d", i);
    tree += record_bytes(RECORD_ITEM, dagger_body(name, 0x6785));  // Dagger #1
  }
  const std::string slot = folder + "/save0";
  mkdir(folder.c_str(), 0755);
  if (mkdir(slot.c_str(), 0755) != 0) return false;
  std::ofstream(slot + "/SAVENAME.TXT", std::ios::binary) << "Instructions";
  std::ofstream out(slot + "/SAVETREE.DAT", std::ios::binary);
  out << tree;
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "game") == 0) return write_game(argv[2]) ? 0 : 1;
  const bool typing = argc == 3 && strcmp(argv[2], "type") == 0;
  if (argc != 3 || (!typing && strcmp(argv[2], "pgup") != 0)) {
    fprintf(stderr, "usage: key_instructions game FOLDER | key_instructions STEPS type|pgup\n");
    return 2;
  }
  const int steps = atoi(argv[1]);
  hl::install();
  hl::Script s;
  s.click(73, 34).click(11, 14);              // Load, then slot 0
  if (typing) s.click(16, 3).key(hl::kEnd);  // into the Name field, at its end
  s.idle(3).check([] { CALLGRIND_TOGGLE_COLLECT; });
  for (int i = 0; i < steps; ++i) s.key(typing ? hl::char_key(char('a' + i % 26)) : hl::kPgUp);
  s.idle(3).check([] { CALLGRIND_TOGGLE_COLLECT; });
  s.key(hl::alt_key('x'), pc::kAlt | pc::kLeftAlt);
  if (typing) s.key(hl::char_key('y'));  // leave without saving
  hl::run(s);
  return relkit_main() == 1 ? 0 : 1;
}
