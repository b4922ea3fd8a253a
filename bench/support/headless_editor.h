// What the editor's benchmarks share: the editor headless in the current
// folder as the program starts and ends it, the Save5 slot loaded as the
// Load button does it, and the records of the trees they write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bench/support/bench_main.h"

// The headless back end installed, the log opened, the form built and drawn
// with nothing loaded.
void start_headless_editor();
// The log closed and the loaded tree released.
void stop_headless_editor();
// bench_main for benchmarks of the editor headless in a scratch folder
// "/tmp/<scratch>-XXXXXX" (its path put in `*folder`): the editor started
// there once `register_benchmarks` has run, stopped after `report`.
int headless_editor_main(int argc, char** argv, const char* scratch, std::string* folder,
                         const std::function<void()>& register_benchmarks,
                         const std::function<void(const RatioReporter&)>& report);

// A game folder `game` whose save5 slot holds a tree of `mb` MB made by
// tree_of_size (0: the big demo tree) and its name; the tree's size.
long long write_bench_game(const std::string& game, int mb);
// "4 MB", or "big demo" for 0.
std::string tree_label(int mb);

// The slot chooser's Save5 button pressed and its tree loaded.
void load_slot5();

// A record as a tree holds it: the length of the type byte and body, the
// type byte, the body.
std::string record_bytes(uint8_t type, const std::string& body);
// A tree of about `bytes` bytes: a character, 300 daggers the editor
// decodes and the rest of the MAX_RECORDS records of kinds it copies from
// the file, their bodies sized to reach `bytes`.
std::string tree_of_size(long long bytes);
// The body of an item record the editor decodes: a dagger named `name` with
// the picture `picture` and no enchantments.
std::string dagger_body(const char* name, uint16_t picture);
