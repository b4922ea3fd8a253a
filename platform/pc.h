// The PC that the modules above believe they run on: colour text buffer,
// hardware cursor, console, BIOS keyboard, mouse driver, heap figures, tick
// clock, DOS-style paths and the process. One immortal machine behind it,
// made on first use, so every call works from static constructors and exit
// hooks as well as from main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace pc {

// ---- Colour text display ----------------------------------------------

// Bytes behind textvga_ptr: larger than any mode, never moved or freed.
constexpr int kTextBufferBytes = 32768;
constexpr int kTextColumns = 80;

enum TextMode { kModeC80 = 3, kModeC4350 = 64 };  // 80 x 25, 80 x 50

uint8_t* text_buffer();
void set_text_mode(int mode);
int screen_columns();
int screen_rows();

// Hardware cursor, columns and rows from 1.
void gotoxy(int column, int row);
int cursor_column();
int cursor_row();
void set_cursor_visible(bool visible);
bool cursor_visible();

// Console output of the runtime (conio): colours for what follows, clear,
// formatted text. While the program holds the terminal nothing of the
// user's screen is touched; text goes below it once it is given back.
void textcolor(int foreground);
void textbackground(int background);
void clrscr();
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_write(const char* text, size_t length);

// ---- BIOS keyboard ----------------------------------------------------

// Shift flags word: low byte standard flags, high byte extended flags.
enum ShiftFlags : uint16_t {
  kRightShift = 0x0001,
  kLeftShift = 0x0002,
  kCtrl = 0x0004,
  kAlt = 0x0008,
  kLeftCtrl = 0x0100,
  kLeftAlt = 0x0200,
  kRightCtrl = 0x0400,
  kRightAlt = 0x0800,
};

// Key words (platform/keys.h names them).
bool bios_key_waiting();        // test, consumes nothing
uint16_t bios_read_key();       // waits for a key and removes it
uint16_t bios_shift_flags();    // modifiers of the key read last

// The letters whose Alt the program acts on. A terminal that sends Alt as
// the eighth bit sends, in UTF-8, the characters of accented letters (Alt+S
// is U+00F3, the o with an acute accent): for these letters such a character
// is read as Alt+letter, for every other letter as the character typed.
void set_alt_letters(const char* letters);
bool alt_letter_wanted(char letter);  // either case

// The runtime's getch/kbhit over the BIOS: a key without a character reads
// as 0, then its scan code.
int rt_getch();
int rt_kbhit();

// Interrupt vectors: only recorded, nothing is hooked.
using InterruptHandler = void (*)();
InterruptHandler get_vector(int number);
void set_vector(int number, InterruptHandler handler);

// ---- Mouse driver (positions in units of 8 per cell) -------------------

int mouse_reset(int* buttons);                          // 0: status, 0 = none
void mouse_show();                                      // 1
void mouse_hide();                                      // 2
// 3. With `wheel`, as the wheel drivers' function 3 in BH: the wheel's steps
// since the last such read (negative away from the user), then cleared.
void mouse_position(int* x, int* y, int* buttons, int* wheel = nullptr);
int mouse_press_info(int button, int* x, int* y);       // 5: count
int mouse_release_info(int button, int* x, int* y);     // 6: count
void mouse_horizontal_limits(int minimum, int maximum); // 7
void mouse_vertical_limits(int minimum, int maximum);   // 8
void mouse_mickey_ratio(int horizontal, int vertical);  // 0x0F
bool mouse_pointer_hidden();

// ---- Heap ------------------------------------------------------------

// Blocks carry guard words and sit in a registry, so heap_check can find
// damage. heap_alloc returns null when memory (or an injected limit) runs out.
void* heap_alloc(size_t size);
void heap_free(void* block);
long heap_free_bytes();   // stand-in for farcoreleft
int heap_check();         // > 0 sound (1 empty, 2 in use), < 0 corrupt

// ---- Time ------------------------------------------------------------

uint32_t bios_ticks();            // wall time, 18.2 ticks a second
void delay_ms(unsigned milliseconds);
struct DosDate { int day, month, year; };
struct DosTime { int hour, minute, second, hundredths; };
void get_date(DosDate* date);
void get_time(DosTime* time);

// ---- Files -------------------------------------------------------------

// A DOS path (backslashes, any letter case) made into a host path whose
// existing components are spelt as they are on disk.
size_t resolve_path(const char* dos_path, char* out, size_t out_size);

// fopen through the path rules and the test seam. Reading opens only a
// regular file, following links, without ever blocking (a FIFO or device
// answers as a missing file). Writing ("w") makes a new file: whatever stands
// under the name (a link, a file) is removed first and the file is created
// exclusively, so nothing outside the folder is ever written through it.
FILE* file_open(const char* dos_path, const char* mode);
// Flush the stream's data to the disk (fflush + fsync); 0 on success.
int file_sync(FILE* stream);
// fclose through the seam; 0 on success.
int file_close(FILE* stream);
// `count` bytes to an unbuffered stream (nothing pending in it) as fwrite
// and fflush would write them, through the seam but past stdio's layers:
// one write(2) where the file takes them whole. The bytes written.
size_t file_write_unbuffered(FILE* stream, const void* bytes, size_t count);
// Copy src over dst through a new temporary file and an atomic rename, the
// copy taking src's permission bits (and owner where allowed); 0 on success.
int file_copy(const char* src_dos_path, const char* dst_dos_path);
// Atomic rename over an existing file; 0 on success.
int file_rename(const char* src_dos_path, const char* dst_dos_path);
int file_remove(const char* dos_path);
// Size and modification time of a file; 0 on success.
int file_stat(const char* dos_path, long long* size, long long* mtime_ns);

// What changes when a file is changed or replaced. The change time cannot be
// set back by a program, so a rewrite that restores size and mtime shows.
struct FileStamp {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long mtime_ns = 0;
  long long ctime_ns = 0;
  bool same_content_as(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
  }
  bool operator==(const FileStamp& o) const { return same_content_as(o) && ctime_ns == o.ctime_ns; }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
// The stamp of the file behind an open stream; 0 on success.
int stream_stamp(FILE* stream, FileStamp* stamp);
// The stamp of the file a path names, through links; 0 on success.
int file_stamp(const char* dos_path, FileStamp* stamp);
// True when the file's permission bits allow nobody to write (the DOS
// read-only attribute); root is not exempt.
bool file_write_protected(const char* dos_path);
// Where a save of the path must go: a symbolic link resolved to the file it
// names (a host path), anything else the path as it is resolved now.
size_t file_target(const char* dos_path, char* out, size_t out_size);
// Makes dst a second name of src's file (a hard link under a temporary name,
// renamed over an old dst), so nothing is copied; where the file system
// refuses the link, a file_copy. 0 on success.
int file_backup(const char* src_dos_path, const char* dst_dos_path);
// Renames a new file over an existing one (both in one folder), the new file
// first taking the old one's permission bits and, where the process may set
// them, its owner and group. 0 on success.
int file_replace(const char* new_dos_path, const char* old_dos_path);
// Syncs the folder holding the path, which makes its renames durable; 0 on success.
int folder_sync(const char* dos_path);

// ---- A held save tree ---------------------------------------------------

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
// (tree_load_span); the bytes read are hashed as they pass. Closed with
// file_close after tree_loaded.
FILE* tree_load_stream(HeldTree* tree);
// Takes the stamp and the hash of what the stream read (and of any rest the
// load left unread); -1 when the file changed while it was read.
int tree_loaded(HeldTree* tree, FILE* stream);
// The longest span tree_load_span hands out.
constexpr size_t kTreeSpanLimit = size_t(1) << 17;
// Up to `count` (at most kTreeSpanLimit) bytes at `offset` of the file the
// load stream reads, straight from its window, hashed like the bytes the
// stream reads; valid until the next call on the stream. Offsets only go
// forward: one before the last span's is refused (null, EINVAL). `*got` is
// short only where the file ends or its read fails (then null when none).
const unsigned char* tree_load_span(FILE* stream, long long offset, size_t count, size_t* got);
FileStamp tree_stamp(const HeldTree* tree);
bool tree_linked(const HeldTree* tree);
// `count` bytes at `offset` of the loaded file itself; -1 on a short read.
int tree_read_at(HeldTree* tree, long long offset, void* bytes, size_t count);

// The slot is locked for one save at a time (an advisory lock on the slot
// folder); a lock held elsewhere is waited for briefly, then EWOULDBLOCK.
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
// is hashed again and compared.
TreeState tree_state(HeldTree* tree);

// A new file of our own in the target's folder that no other program can
// name (an unnamed file, or a random name made exclusively), private.
FILE* tree_new_file(HeldTree* tree);
// The new file, written, takes the tree's mode, owner, group and extended
// attributes (the ACL among them) and is synced once; the held tree keeps
// its descriptor and the stream is closed. -1 when any of it fails.
int tree_seal_new_file(HeldTree* tree, FILE* stream);
// Drops the new file (nothing stays on disk), or leaves it under the Part's
// temporary name where that name is free or a file this session left.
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
// Links the sealed new file in and renames it over the tree, if the name
// still names the loaded file; the new file is then the held one.
int tree_replace(HeldTree* tree);
// Syncs the target's folder and, for a linked tree, the slot folder.
int tree_sync_folders(HeldTree* tree);
// The old backup's blocks, kept from being freed during the save, go now.
void tree_free_old_files(HeldTree* tree);
// Whether the loaded file itself still holds the bytes the load read,
// whatever its name now names: what a copy of the tree in memory, with its
// undecoded records read from that file, needs.
bool tree_bytes_intact(HeldTree* tree);
// Files of ours beside the tree, in the slot folder, each `name` one entry
// of it. A new file created exclusively (never replacing anything), for
// writing the tree in memory; null with errno.
FILE* tree_create_beside(HeldTree* tree, const char* name);
// The tree's name in the slot folder as the load found it (SAVETREE.DAT in
// its letter case on disk).
const char* tree_slot_name(const HeldTree* tree);
// The held slot folder's path from the root, as its descriptor names it now:
// what a user can copy, found without looking the path up again (without
// /proc, the folder relative to the current one).
size_t tree_slot_folder(const HeldTree* tree, char* out, size_t out_size);
// Gives the entry `from` the name `to` if no entry has it (EEXIST).
int tree_name_beside(HeldTree* tree, const char* from, const char* to);
// Removes `name` if it is a regular file; a folder, link or device stays.
int tree_remove_beside(HeldTree* tree, const char* name);

// ---- Process -----------------------------------------------------------

int at_exit(void (*hook)());
[[noreturn]] void exit_process(int status);
// What the program does before it ends on a signal that asks it to end
// (hangup, terminate, interrupt), given the signal's number: the back end
// runs it from the main loop where it wakes, never in a handler, with those
// signals held off until the process has ended. One hook; null for none.
void at_signal_exit(void (*hook)(int signal_number));
// A line for standard error once the terminal is given back at the end of
// the process (the last one given counts; empty: none).
void exit_note(const char* line);
// Unique among the running processes: a name of ours no other instance uses.
unsigned long process_id();
// Makes the host folder `host_path` the current one, so every relative path
// is found there; 0 on success, else the errno value.
int enter_folder(const char* host_path);
// The names of the folders in the host folder `host_path`, sorted; a link
// to a folder counts only `through_links`. Empty when it cannot be read.
std::vector<std::string> folders_in(const char* host_path, bool through_links);

}  // namespace pc
