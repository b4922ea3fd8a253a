// The headless back end: the machine over an in-memory screen, driven by
// scripted keys and mouse events, with a virtual clock. Tests use it to run
// real passes of real widgets and of the whole program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"

namespace pc::headless {

// The key words of platform/keys.h, named here as well (hl::kEsc, hl::kF1).
using namespace pc::key;

// The key word of a printable character on a US keyboard.
uint16_t char_key(char c);
// Alt plus a letter or digit: its scan code, no character.
uint16_t alt_key(char c);

// Selects the headless back end and the virtual clock, and clears the
// machine: screen, cursor, input. The clock starts at 09:05:03.07 on
// 22/12/2026 unless set_wall_time changes it.
void install();

// ---- Input queued now (for tests that run passes themselves) ----------------
void key(uint16_t word, uint16_t shift_flags = 0);
void type(const std::string& text);
void mouse_move(int column, int row);
void mouse_press(int column, int row, int button = 0);
void mouse_release(int column, int row, int button = 0);
void click(int column, int row);  // press and release before the next poll
// Wheel steps at a cell: negative away from the user (up), positive towards.
void wheel(int column, int row, int steps);
// Modifiers as held right now (a key's flags last until the next key test).
void hold_modifiers(uint16_t shift_flags);

// ---- A script, delivered one step per idle poll -----------------------------
// At each poll that begins a pass with nothing queued, the leading
// checkpoints run, then the next input step arrives. A poll after the last
// step ends the process with a clear message and status 86.
class Script {
 public:
  Script& key(uint16_t word, uint16_t shift_flags = 0);
  Script& type(const std::string& text);  // one key a step
  Script& move(int column, int row);
  Script& press(int column, int row, int button = 0);
  Script& release(int column, int row, int button = 0);
  Script& click(int column, int row);  // one step: press and release
  Script& wheel(int column, int row, int steps);  // one step a notch, as wheel()
  Script& idle(int passes = 1);        // polls that bring nothing
  Script& wait_ms(unsigned milliseconds);  // the clock moves on, one step
  Script& check(std::function<void()> checkpoint);
  // A signal that asks the process to end (SIGHUP, SIGTERM, SIGINT), answered
  // at this poll as the terminal back end answers one where it wakes.
  Script& signal(int signal_number);

  struct Step {
    enum Kind { kKey, kMouse, kClick, kIdle, kWait, kCheck, kSignal };
    explicit Step(Kind k) : kind(k) {}
    Kind kind;
    uint16_t word = 0, flags = 0;
    MouseAction action = MouseAction::kMove;  // kClick: a press, then its release
    int button = 0, column = 0, row = 0;
    unsigned ms = 0;
    int signal_number = 0;
    std::function<void()> checkpoint;
  };
  std::vector<Step> steps;
};

void run(Script script);
bool script_finished();  // every step delivered

// ---- Reading back -------------------------------------------------------------
struct Cell {
  uint8_t ch;
  uint8_t attr;
};
Cell cell(int column, int row);
// Characters of a row from `column`, `width` cells, as bytes (code page 437).
std::string text(int column, int row, int width);
// A rectangle as lines joined by '\n'.
std::string rect(int column, int row, int width, int height);
int cursor_column();
int cursor_row();
bool cursor_visible();
// Everything written to the console so far.
const std::string& console();
// Echo console output to stdout as well (default on).
void echo_console(bool on);
// Runs `hook` where the machine presents the screen (where the terminal
// back end writes its frame: at an idle poll with work queued, before the
// work); none for an empty one.
void on_present(std::function<void()> hook);

// ---- Clock -------------------------------------------------------------------
void set_wall_time(int year, int month, int day, int hour, int minute, int second,
                   int hundredths);
void advance_ms(unsigned milliseconds);
unsigned long long virtual_ms();

}  // namespace pc::headless
