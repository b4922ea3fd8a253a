// The held save tree: a slot's SAVETREE.DAT resolved once, at its load, and
// from then on reached only through descriptors, never through its path.
//
// States of a held tree:
//
//   tree_hold ──> held ──tree_load_stream──> loading ──tree_loaded──> loaded
//                  ^                                                    │
//                  └──────────── tree_replace (the new file held) ──────┘
//
// A loaded tree's content hash is taken at the first idle poll after the
// load (the player waits for the form, not for the hash), or earlier by the
// first call that needs it.
//
// A save, the slot locked; beside each call a file system may refuse, the
// plain form it falls back to (chosen by the call's error):
//
//   tree_lock                flock of the slot folder (and of the target's);
//                            strays of ours removed     | no locks: unlocked
//   tree_state               the path still leads to the held folder, the
//                            stamp, else the content hash
//   tree_new_file            O_TMPFILE                  | O_EXCL, a random name
//   (the tree written, undecoded records read from the loaded file)
//   tree_state               again: a rewrite during the copy
//   tree_seal_new_file       fchown, fchmod, xattrs     | kept where refused
//                            as unsupported; its one fsync begins, on a
//                            thread that does nothing else
//   tree_new_file_load_stream  the reload reads the new file meanwhile
//   (the tree loaded into a container of its own)
//   tree_new_file_synced     the fsync's answer
//   tree_back_up             linkat of the loaded file  | a copy, named at random
//                            renameat over SAVETREE.BAK
//   tree_keep_first          the first time: linkat     | a copy, then
//                            tree_name_beside (never over a name)
//   tree_replace             linkat via /proc           | AT_EMPTY_PATH | a copy
//                            the folder checked again, renameat over the tree
//                            once the new file is synced; what the reload
//                            read becomes the loaded state
//   tree_sync_folders        fsync of the folders
//   tree_unlock
//   refused on the way:      tree_leave_new_file: SAVETREE.TMP stays (named in
//                            the slot folder by a link    | a copy), or
//                            tree_discard_new_file
//
// Strays, removed at a load or a save while the slot lock is taken (never
// where another editor holds it or no lock can be taken), only regular files
// of this user, never through a link: every temporary of ours; what an
// earlier version left, only where no byte goes with it: ".relkit-link-<hex>"
// while it is a second name of the tree or of the backup, and
// "<tree>.relkit-rescue-tmp-<pid>" once no process has that id.
//
// A rescue (a signal ends the program with unsaved edits), the slot locked
// where it can be:
//
//   tree_folder_state             the slot's path still leads to the held folder
//   tree_bytes_intact             the loaded file still holds the loaded bytes
//   tree_create_temporary_beside  O_EXCL under a random name of ours
//   (the tree written)
//   tree_bytes_intact             again
//   tree_name_beside              renameat2 RENAME_NOREPLACE | linkat + unlinkat
//                                 | the name looked at, then renameat
//   tree_slot_folder              /proc/self/fd | ".." walked up to the root
//   tree_sync_folders
//
// Kept edits offered at a load, the tree held:
//
//   tree_names_beside             the regular files of the slot folder
//   tree_hold_beside              one opened without a link, held as a tree;
//                                 loaded in the tree's place, saved from
//   tree_remove_held              once saved, if its name still names it
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pc {

// What changes when a file is changed or replaced. The change time cannot be
// set back by a program, so a rewrite that restores size and mtime shows.
struct FileStamp {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long mtime_ns = 0;
  long long ctime_ns = 0;
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns &&
           ctime_ns == o.ctime_ns;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// A save tree resolved once, at its load, to the file it names (a linked tree
// followed link by link, each relative to its own folder): the slot folder's
// and the target folder's descriptors, the loaded file's descriptor, its
// stamp and the hash of the bytes the load read. Every later step works
// through them and never through the path again. Calls that can fail answer
// 0 on success, else -1 with errno set.
struct HeldTree;

// Holds the tree `dos_path` names. Null with errno: ENOENT (nothing there,
// or not a regular file), EACCES (a link another user made in a shared
// sticky folder, which the kernel's protected-symlinks rule forbids to
// follow), ELOOP (too many links), or the open's own error.
HeldTree* tree_hold(const char* dos_path);
void tree_release(HeldTree* tree);
// A stream reading the held file from its start, through stdio or in spans
// (tree_load_span). Closed with file_close after tree_loaded.
FILE* tree_load_stream(HeldTree* tree);
// Takes the stamp of what the stream read (reading any rest the load left
// unread); -1 when the file changed while it was read. The hash of those
// bytes is taken from the file at the next idle poll (pc::when_idle), or
// at once by whatever needs it first; if the file's stamp has moved by
// then, the loaded bytes are lost to it and the tree counts as changed.
int tree_loaded(HeldTree* tree, FILE* stream);
// The longest span tree_load_span hands out.
constexpr size_t kTreeSpanLimit = size_t(1) << 17;
// Up to `count` (at most kTreeSpanLimit) bytes at `offset` of the file the
// load stream reads, straight from its window; valid until the next call
// on the stream. Offsets only go
// forward: one before the last span's is refused (null, EINVAL). `*got` is
// short only where the file ends or its read fails (then null when none).
const unsigned char* tree_load_span(FILE* stream, long long offset, size_t count, size_t* got);
FileStamp tree_stamp(const HeldTree* tree);
// The content hash (XXH3-64) of the bytes the last load read, taken now if
// it is still pending; 0 where they are lost (see tree_loaded).
uint64_t tree_content_hash(HeldTree* tree);
// Whether `dos_path` names the loaded file itself, through any link.
bool tree_names_file(const HeldTree* tree, const char* dos_path);
// `count` bytes at `offset` of the loaded file itself; -1 on a short read.
int tree_read_at(HeldTree* tree, long long offset, void* bytes, size_t count);

// The slot is locked for one save at a time (an advisory lock on the slot
// folder, and on the target's folder for a linked tree); a lock held
// elsewhere is waited for briefly, then EWOULDBLOCK. Under it, and at a
// load where no editor holds it, temporary files of ours that a save or
// rescue cut short left beside the tree are removed.
int tree_lock(HeldTree* tree);
void tree_unlock(HeldTree* tree);

enum class TreeState {
  kWritable,
  kWriteProtected,  // the user may not write it (for root: no write bit set)
  kOwnerNotKept,    // a new file could not keep the tree's owner and group
  kChanged,         // other bytes, or the name now names another file
  kGone,            // the name names nothing
};
// The quick answer is the stamp; where only metadata differs, the content
// is hashed again and compared. The folder is part of what was loaded: a
// slot path that no longer leads to the held folder, or a linked tree's
// link that names another file, is kChanged.
TreeState tree_state(HeldTree* tree);
// Where a file beside the tree may go: kWritable while the slot's path
// still leads to the held folder, kChanged where it leads elsewhere,
// kGone where the held folder was removed.
TreeState tree_folder_state(const HeldTree* tree);

// A new file of our own in the target's folder that no other program can
// name (an unnamed file, or a random name made exclusively), private.
FILE* tree_new_file(HeldTree* tree);
// The new file, written, takes the tree's mode, owner, group and extended
// attributes (the ACL among them) and its one sync begins; the held tree
// keeps its descriptor and the stream is closed. -1 when any of it fails.
int tree_seal_new_file(HeldTree* tree, FILE* stream);
// A load stream, as tree_load_stream's, over the sealed new file, which it
// reads while the sync runs; tree_loaded takes the new file's stamp and
// hash, which tree_replace makes the held file's.
FILE* tree_new_file_load_stream(HeldTree* tree);
// Waits for the sealed new file's sync: 0 once it is durable, else -1 with
// the sync's errno.
int tree_new_file_synced(HeldTree* tree);
// Drops the new file (nothing stays on disk), or leaves it as SAVETREE.TMP
// (in the tree's letter case) where that name is free or a file this session left.
void tree_discard_new_file(HeldTree* tree);
void tree_leave_new_file(HeldTree* tree);
// The loaded file becomes the backup in the slot folder: a second name where
// that is safe (a file of one link whose owner a new tree can keep), else a
// copy. Fails (EEXIST) where the backup name holds anything but a regular
// file or a link, which stays.
int tree_back_up(HeldTree* tree);
// After a refused replace: a backup that is a second name of the tree
// becomes a copy of its own.
void tree_keep_backup_apart(HeldTree* tree);
// Links the sealed new file in (or copies it into a named file where the
// file system cannot name it) and renames it over the tree, if the new file
// is synced, the slot's path still leads to the held folder and the name
// still names the loaded file (else ESTALE); the new file is then the held
// one, loaded as tree_new_file_load_stream's load read it.
int tree_replace(HeldTree* tree);
// Syncs the target's folder and, for a linked tree, the slot folder.
int tree_sync_folders(HeldTree* tree);
// The old backup's and old tree's blocks, kept from being freed during the
// save, go now, on a thread of their own.
void tree_free_old_files(HeldTree* tree);
// Whether the loaded file itself still holds the bytes the load read,
// whatever its name now names: what a copy of the tree in memory, with its
// undecoded records read from that file, needs.
bool tree_bytes_intact(HeldTree* tree);
// Files of ours beside the tree, in the slot folder, each `name` one entry
// of it. A new file created exclusively (never replacing anything), for
// writing the tree in memory, with the tree's mode, owner and group where
// the process can give them; null with errno.
FILE* tree_create_beside(HeldTree* tree, const char* name);
// The same under a unique temporary name of ours, "<tree>.relkit-<kind>-"
// and a random part (made exclusively, retried where taken), given back in
// `name`: the next load or save of the slot removes it if it stays. The
// seam knows it by "<tree>.relkit-<kind>".
FILE* tree_create_temporary_beside(HeldTree* tree, const char* kind, char* name, size_t name_size);
// The tree's name in the slot folder as the load found it (SAVETREE.DAT in
// its letter case on disk).
const char* tree_slot_name(const HeldTree* tree);
// The held slot folder's path from the root, as its descriptor names it now:
// what a user can copy, found without looking the path up again (without
// /proc, by walking up from it to the root).
size_t tree_slot_folder(const HeldTree* tree, char* out, size_t out_size);
// Gives the entry `from` the name `to` if no entry has it (EEXIST).
int tree_name_beside(HeldTree* tree, const char* from, const char* to);
// Removes `name` if it is a regular file; a folder, link or device stays.
int tree_remove_beside(HeldTree* tree, const char* name);
// The names of the regular files in the slot folder (never a link), sorted.
std::vector<std::string> tree_names_beside(HeldTree* tree);
// The regular file `name` of the slot folder, opened without following a
// link and held as a tree of its own (its folders the slot folder): what a
// load reads in place of the tree, with its stamp taken at once. Only a
// file of the process's user or of the tree's owner. Null with errno: ENOENT
// (nothing there, or not a regular file), ELOOP (a link), EACCES (another
// user's), or the open's own error.
HeldTree* tree_hold_beside(HeldTree* tree, const char* name);
// Removes the name the held file was found under, while it still names
// that file; -1 with errno (ESTALE: it names another file now).
int tree_remove_held(HeldTree* tree);
// Keeps the loaded file under `name` in the slot folder unless something
// stands there already (0: it is kept, never replaced): a second name where
// the backup's rule allows (only the tree and its backup name the file),
// else a copy taking its mode and owner. A refused replace takes back what
// this save kept (tree_keep_backup_apart): the tree was not replaced.
int tree_keep_first(HeldTree* tree, const char* name);

}  // namespace pc
