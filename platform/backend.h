// What a back end (terminal or headless) sees of the machine, and what it
// must provide. Only the platform and its back ends include this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The cells the display shows, read by a back end when it presents a frame.
struct ScreenView {
  const uint8_t* cells;  // character, attribute; 80 cells a row
  int columns;
  int rows;
  int mode;
  int cursor_column;  // from 1
  int cursor_row;
  bool cursor_visible;
};
ScreenView screen_view();

// Input as it arrives: a BIOS key word with the modifiers held, and the
// left, right or middle button (0, 1, 2) at a cell counted from 1, or one
// step of the wheel there (the button is not read).
void push_key(uint16_t word, uint16_t shift_flags);
enum class MouseAction { kMove, kPress, kRelease, kWheelUp, kWheelDown };
void push_mouse(MouseAction action, int button, int column, int row);
void set_live_shift_flags(uint16_t shift_flags);

class Backend {
 public:
  virtual ~Backend() = default;
  // Mode 64 takes the display, mode 3 gives it back.
  virtual void mode_changed(int mode) = 0;
  // Show the current cells and cursor.
  virtual void present() = 0;
  // Bring in whatever input has arrived. At an idle poll (nothing queued
  // since the last one) it may sleep until input, a signal or a time-out of
  // its own arrives: nothing on the screen changes without one of them.
  virtual void pump(bool idle_poll) = 0;
  // The program waits for a key (a blocking BIOS read).
  virtual void wait_for_key() { pump(true); }
  // A pause of the program: the screen is shown, then time passes.
  virtual void pause(unsigned milliseconds) = 0;
  virtual void console_output(const char* text, size_t length) = 0;
  // Process exit: restore everything that was taken. Idempotent.
  virtual void shutdown() = 0;
};

// The machine keeps the installed back end for ever (it is never destroyed).
// Without one, a plain stand-in shows nothing and writes the console to stdout.
void install_backend(Backend* backend);
Backend& backend();

// Clock source: wall time by default; a back end may replace it.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint64_t now_ms() = 0;          // monotonic milliseconds
  virtual void wall_time(int* year, int* month, int* day, int* hour,
                         int* minute, int* second, int* hundredths) = 0;
  virtual void sleep_ms(unsigned milliseconds) = 0;
};
void install_clock(ClockSource* clock);
// The machine's own source: the monotonic clock, local time, real sleeps.
ClockSource& wall_clock();

// The process ends on a signal that asked it to end: a back end calls this
// where it wakes, outside any handler. The program's hook (at_signal_exit)
// runs once, with the ending signals held off, then the normal exit with
// status 128 + signal_number.
[[noreturn]] void end_on_signal(int signal_number);

// Fresh input state, text buffer and cursor (for tests between runs).
void reset_machine();

}  // namespace pc
