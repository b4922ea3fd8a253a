// File utilities: opening files with a log entry, and their fatal report.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/genutil.h"

// The fatal report for file errors, headed by the file utilities' version.
[[noreturn]] void file_bug(const char* message, const char* detail, ...)
    __attribute__((format(printf, 2, 3)));

// Opens `path` (a DOS path) in `mode`, logging the attempt; on failure
// ends the program when `fatal` is set, else logs it and returns null.
FILE* openfile(const char* path, const char* mode, boolean fatal);
boolean fileexists(const char* path);
// 64-bit: a size cut to 32 bits would hide a huge tail of a tree.
int64_t get_filesize(FILE* stream);
