/*
 * Runs the editor without a terminal for the benchmarks and builds the save trees they load. A run
 * goes through bench_main, whose hooks record the scratch folder, register the benchmarks, start
 * the editor and finally stop it. Trees are assembled in memory as a header followed by
 * length-prefixed records, then written into a game folder's save5 slot, the one the simulated
 * click picks.
 */
#include "bench/support/headless_editor.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "platform/headless.h"
#include "tools/demo_trees.h"

namespace hl = pc::headless;

namespace {

// wait_bench.cpp holds the same column and row, so a moved button means changing both.
constexpr int kSlot5Column = 43, kSlot5Row = 24;  // inside the Save5 button

// The pointer goes stale once the string reallocates, so use it at once; `offset` must lie inside
// the string.
uint8_t* bytes_at(std::string& s, size_t offset) {
  return reinterpret_cast<uint8_t*>(&s[offset]);
}

}  // namespace

void start_headless_editor() {
  hl::install();
  hl::echo_console(false);
  open_log_file("relkit.log");
  relkit_init();
  main_window.draw();
  post_values();
}

void stop_headless_editor() {
  close_log_file();
  dagfile.destroy();
}

int headless_editor_main(int argc, char** argv, const char* scratch, std::string* folder,
                         const std::function<void()>& register_benchmarks,
                         const std::function<void(const RatioReporter&)>& report) {
  BenchProgram program;
  program.scratch = scratch;
  program.set_up = [&](const std::string& made) {
    *folder = made;
    // Runs after `*folder` is set, so the callback can already use the path.
    register_benchmarks();
    start_headless_editor();
    return true;
  };
  program.report = report;
  program.tear_down = stop_headless_editor;
  return bench_main(argc, argv, program);
}

void load_slot5() {
  // The click comes first because nothing after menu_load starts supplies one to choose the slot.
  hl::click(kSlot5Column, kSlot5Row);
  menu_load();
}

std::string record_bytes(uint8_t type, const std::string& body) {
  std::string r(5, '\0');
  // The length counts the type byte but not itself: a 10-byte body stores 11 and takes 15 bytes in
  // all.
  put32(bytes_at(r, 0), uint32_t(body.size() + 1));
  r[4] = char(type);
  return r + body;
}

std::string dagger_body(const char* name, uint16_t picture) {
  namespace field = item_offset;
  std::string body(ITEM_DECODED_SIZE, '\0');
  // A longer name is cut to ITEM_NAME_SIZE - 1 characters and stays null-terminated.
  snprintf(&body[field::name], ITEM_NAME_SIZE, "%s", name);
  put16(bytes_at(body, field::group), 3);  // weapons; subgroup 0, a dagger
  put16(bytes_at(body, field::picture), picture);
  for (int i = 0; i < NUM_ENCHANTMENTS; ++i)
    put32(bytes_at(body, field::enchantments + 4 * i), uint32_t(EMPTY_ENCHANTMENT));
  return body;
}

std::string tree_of_size(long long bytes) {
  std::string tree(HEADER_SIZE, '\x01');
  std::string character(CHAR_DECODED_SIZE, '\0');
  character.replace(char_offset::name, 4, "Hero");
  tree += record_bytes(RECORD_CHARACTER, character);
  const std::string dagger = record_bytes(RECORD_ITEM, dagger_body("Dagger", 0));
  for (int i = 0; i < 300; ++i) tree += dagger;
  const int others = MAX_RECORDS - 301;
  long long left = bytes - (long long)tree.size();
  // Each record costs 5 bytes beyond its body, so a share of 105 bytes gives a body of 100. The
  // division rounds down, leaving the tree short by less than `others` bytes; a small `bytes`
  // gives one-byte bodies and a tree larger than asked.
  size_t body = left > others * 6 ? size_t(left / others - 5) : 1;
  // Types cycle through 9, 10 and 11.
  for (int i = 0; i < others; ++i)
    tree += record_bytes(uint8_t(9 + i % 3), std::string(body, char('a' + i % 26)));
  return tree;
}

long long write_bench_game(const std::string& game, int mb) {
  mkdir(game.c_str(), 0755);
  mkdir((game + "/save5").c_str(), 0755);
  const std::string tree = mb ? tree_of_size((long long)mb << 20) : big_demo_tree();
  // The temporary stream closes at the end of the statement, so the file is written out before the
  // function returns.
  std::ofstream((game + "/save5/SAVETREE.DAT").c_str(), std::ios::binary) << tree;
  std::ofstream((game + "/save5/SAVENAME.TXT").c_str(), std::ios::binary) << "Bench " << mb << " MB";
  return (long long)tree.size();
}

std::string tree_label(int mb) { return mb ? std::to_string(mb) + " MB" : "big demo"; }
