// Demo save trees: game folders to try the editor on, and the trees that the
// tests, the fuzz seeds and the benchmark start from. Every tree is made the
// same way each time (a fixed pseudo-random sequence per slot).
#pragma once

#include <string>

// The save tree of demo slot 0 to 5: a header, records of other kinds with
// opaque bodies, a character, items of many kinds, materials and
// enchantments (some unknown to the catalogue, some negative bytes), and
// an ending that differs by slot.
std::string demo_tree(int slot);
// 2000 records and several megabytes, some bodies of 64 KiB and more, and
// bytes after the 2000th record.
std::string big_demo_tree();
// The slot's SAVENAME.TXT.
std::string demo_slot_name(int slot);
// Writes DIR/save0 ... DIR/save5, each with SAVETREE.DAT and SAVENAME.TXT;
// with `big`, save5 holds the big tree. 0 on success.
int write_demo_game(const std::string& dir, bool big);
