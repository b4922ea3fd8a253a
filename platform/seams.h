// Test seams of the platform: make file operations and allocations fail,
// hide processor features.
#pragma once

#include "platform/content_hash.h"

namespace pc::testing {

enum class FileOp {
  kOpen,    // file_open answers null
  kWrite,   // writes fail (ENOSPC) once after_bytes have been written
  kRead,    // reads end (short) once after_bytes have been read
  kSync,    // file_sync fails
  kClose,   // file_close fails (the stream is still closed)
  kCopy,    // the backup's copy of the loaded file fails (armed on the backup)
  kRename,  // the replacing rename (armed on the tree) or tree_name_beside fails,
            // both files untouched; for the backup, the rename that puts it in place
  kRemove,  // tree_remove_beside fails
  kLink,    // the backup's hard link is refused (armed on the backup)
  kFolderSync,  // tree_sync_folders of the folder matching the suffix fails
};

// What a file system may lack. Taken away, each call that uses it fails as
// such a file system answers, and the step takes its plain form.
enum class Feature {
  kUnnamedFile,      // open with O_TMPFILE: EOPNOTSUPP (FAT, exFAT, network folders)
  kHardLink,         // linkat: EPERM (FAT, exFAT, most SMB shares)
  kProc,             // /proc/self/fd: ENOENT (not mounted in a container or chroot)
  kRenameNoReplace,  // renameat2 with RENAME_NOREPLACE: EINVAL (CIFS)
  kOwner,            // fchown: EPERM (a file system without owners)
  kMode,             // fchmod: EPERM (FAT mounted without quiet)
  kXattr,            // extended attributes: EOPNOTSUPP
  kFolderLock,       // flock of a folder: ENOLCK (some network folders)
  kThread,           // a new thread: EAGAIN (a process or container at its thread limit)
};
void refuse_feature(Feature feature);

// Arms a fault for every DOS path whose last components match `path_suffix`
// (letter case and slash direction ignored), e.g. "save0/savetree.dat".
void fail_file_op(FileOp op, const char* path_suffix, long after_bytes = 0);
// Clears every fault, hook and refused feature.
void clear_file_faults();

// Runs `hook` once, when a stream opened for reading a path matching
// `path_suffix` has read `after_bytes` bytes (or more) from the file.
void run_after_reading(const char* path_suffix, long after_bytes, void (*hook)());

// Runs `hook` each time a held tree's step `step` begins: of a save
// "check", "write", "backup", "first" (the first tree kept), "replace",
// "rename" (the new file named, just before it takes the tree's name),
// "sync"; of a rescue "beside" (its file made), "name" (given the rescue's
// name), "sync". A test does what another program might do between two
// steps, or ends the process there.
void run_at_step(const char* step, void (*hook)());

// Bytes written by the file layer (streams and copies) into files of the
// folder `dos_folder` (letter case and slash direction ignored) so far.
long long bytes_written_into(const char* dos_folder);

// The next `count` allocations succeed, later ones fail; negative: no limit.
void fail_allocations_after(long count);

// The content hash sees only the processor features in `kept` (bits of
// pc::CpuFeature) and chooses its path again; ~0u gives them all back.
void mask_cpu_features(unsigned kept);
// The path the content hash took its last stripes with.
HashPath hash_path_taken();

}  // namespace pc::testing
