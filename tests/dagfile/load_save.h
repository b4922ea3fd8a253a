// The load and save steps the save tree's tests repeat.
#pragma once

#include <string>

// Writes `bytes` to `path`, loads it with `flags`; the load's result.
short load_bytes(const std::string& bytes, short flags, const char* path = "tree.dat");
// Saves the loaded tree from "tree.dat" to "out.dat" and returns the new
// file, or "<save failed>" with the code.
std::string save_bytes(short flags);
