/*
 * Opens, probes and measures files through the platform layer and the C stream calls, logging each
 * open that goes through openfile. A fatal failure goes to file_bug, which formats the detail,
 * sets the shared heading and ends the program.
 */
#include "common/fileutil.h"

#include <cstdarg>

#include "platform/pc.h"

namespace {

// The heading of a file error's fatal report.
constexpr const char* kFileUtilHeader = "RELKIT File Utilities v%s";
constexpr const char* kFileUtilVersion = "0.20";

}  // namespace

void file_bug(const char* message, const char* detail, ...) {
  char text[106];
  text[0] = '\0';
  if (detail) {
    va_list args;
    va_start(args, detail);
    vsnprintf(text, sizeof text, detail, args);  // a longer detail is cut
    va_end(args);
  }
  err_header_string = kFileUtilHeader;
  err_header_version = kFileUtilVersion;
  // Passed on as finished text, so a percent sign in a path is not taken for a conversion.
  bug_preformatted(message, detail ? text : nullptr);
}

FILE* openfile(const char* path, const char* mode, boolean fatal) {
  write_log_entry("Attempting to open file '%s' in mode '%s'", path, mode);
  FILE* f = pc::file_open(path, mode);
  if (f) return f;
  if (fatal)
    file_bug("Bad filename or file does not exist", "Filename = '%s'\n   Mode = '%s'", path, mode);
  write_log_entry("     Failed to open file %s, Mem = %ld (%d)", path,
                  long(int32_t(pc::heap_free_bytes())), pc::heap_check());
  return nullptr;
}

// Tests by opening for reading, so a file that cannot be opened that way counts as absent.
boolean fileexists(const char* path) {
  FILE* f = pc::file_open(path, "r");
  if (!f) return 0;
  pc::file_close(f);
  return 1;
}

int64_t get_filesize(FILE* stream) {
  if (!stream) return -1;
  off_t here = ftello(stream);
  if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
  off_t size = ftello(stream);
  // Puts the caller's reading position back after the jump to the end.
  fseeko(stream, here, SEEK_SET);
  return int64_t(size);
}
