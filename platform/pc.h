// The PC that the modules above believe they run on: colour text buffer,
// hardware cursor, console, BIOS keyboard, mouse driver, heap figures, tick
// clock, DOS-style paths, the held save tree (platform/held_tree.h) and the
// process. One immortal machine behind it, made on first use, so every call
// works from static constructors and exit hooks as well as from main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/held_tree.h"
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
// The same test, and the waiting key's word, left in the buffer (as the
// BIOS's function 1 gives it).
bool bios_peek_key(uint16_t* word);
uint16_t bios_read_key();       // waits for a key and removes it
uint16_t bios_shift_flags();    // modifiers of the key read last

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

// ---- Files of the program's own, in the user's state folder ---------------

// The folder is $XDG_STATE_HOME/relkit (when that is an absolute path), else
// $HOME/.local/state/relkit. A write makes it (0700, and its missing parents
// 0700 too) where it is missing. It is used only when it is a folder of this
// user, not a link, that nobody else may write to (EPERM, ELOOP or ENOTDIR
// otherwise); its files only when they are regular files of this user, never
// through a link. Calls that can fail answer -1 with errno set.

// The folder's path, for messages; empty when neither variable names one.
std::string state_folder();
// File `name` (one name, no slash) read whole into `out`, at most `size`
// bytes: its length (ENOENT: there is none; EFBIG: larger than `size`).
long state_file_read(const char* name, void* out, size_t size);
// `bytes` kept as file `name`: a new file (0600) under a name of this
// process, written, synced and renamed over `name`, then the folder synced.
// 0, or -1 with whatever stood under `name` left as it was. A folder that
// cannot be synced (EINVAL) or a mode that cannot be set (EPERM) takes the
// plain step: the rename alone, the mode the folder gives.
int state_file_write(const char* name, const void* bytes, size_t size);

// ---- Process -----------------------------------------------------------

int at_exit(void (*hook)());
// Work the player need not wait for: `work` runs once at the next idle poll
// (a key test or a blocking key read with nothing queued), after the screen
// is shown there and before the program may sleep. Asked again before it
// runs, it still runs once; asked while it runs, at the idle poll after.
void when_idle(void (*work)());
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
// Whether standard input is a terminal, which a command reading it would
// wait on for the user to type.
bool standard_input_is_terminal();
// Makes the host folder `host_path` the current one, so every relative path
// is found there; 0 on success, else the errno value.
int enter_folder(const char* host_path);
// The names of the folders in the host folder `host_path`, sorted; a link
// to a folder counts only `through_links`. Empty when it cannot be read.
std::vector<std::string> folders_in(const char* host_path, bool through_links);
// A regular file of a folder, as files_in lists it.
struct FileEntry {
  std::string name;
  unsigned long owner;
  bool users;  // the process's user owns it
  long long mtime_ns;
};
// The regular files in the host folder `host_path`, never through a link,
// sorted by name; nothing is opened but the folder. Empty when it cannot be
// read.
std::vector<FileEntry> files_in(const char* host_path);

}  // namespace pc
