// Test seams of the platform: make file operations and allocations fail.
#pragma once

namespace pc::testing {

enum class FileOp {
  kOpen,    // file_open answers null
  kWrite,   // writes fail (ENOSPC) once after_bytes have been written
  kRead,    // reads end (short) once after_bytes have been read
  kSync,    // file_sync fails
  kClose,   // file_close fails (the stream is still closed)
  kCopy,    // file_copy fails, the target untouched
  kRename,  // file_rename fails, both files untouched
  kRemove,  // file_remove fails
};

// Arms a fault for every DOS path whose last components match `path_suffix`
// (letter case and slash direction ignored), e.g. "savetree.tmp".
void fail_file_op(FileOp op, const char* path_suffix, long after_bytes = 0);
void clear_file_faults();

// The next `count` allocations succeed, later ones fail; negative: no limit.
void fail_allocations_after(long count);

}  // namespace pc::testing
