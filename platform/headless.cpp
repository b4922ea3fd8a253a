/*
 * Stands in for the screen, input and clock, so the program can run without a terminal. A Script
 * collects input steps; run() moves them into the queue of the one shared Headless object, and the
 * program's own idle polls and key waits take them out again and push them as machine events. What
 * the program shows is read back from the text buffer or from the collected console text. Call
 * install() before run(), because install() empties the queue and turns scripted mode off.
 */
#include "platform/headless.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <utility>

#include "platform/backend.h"
#include "platform/pc.h"

namespace pc::headless {
namespace {

// No host clock is read: wall time is the date given to set() plus the virtual milliseconds passed
// since.
class VirtualClock final : public ClockSource {
 public:
  uint64_t now_ms() override { return ms_; }
  void wall_time(int* year, int* month, int* day, int* hour, int* minute, int* second,
                 int* hundredths) override {
    // The virtual time stands still between steps: a log line per record
    // converts it once.
    if (ms_ != cached_ms_) {
      convert(&cached_);
      cached_ms_ = ms_;
    }
    *year = cached_.year;
    *month = cached_.month;
    *day = cached_.day;
    *hour = cached_.hour;
    *minute = cached_.minute;
    *second = cached_.second;
    *hundredths = cached_.hundredths;
  }
  void sleep_ms(unsigned milliseconds) override { ms_ += milliseconds; }

  void set(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    // The date changes here while ms_ stands still, so without this wall_time() would go on
    // answering the old date.
    cached_ms_ = kNothingCached;
    base_ = std::tm{};
    base_.tm_year = year - 1900;
    base_.tm_mon = month - 1;
    base_.tm_mday = day;
    base_.tm_hour = hour;
    base_.tm_min = minute;
    base_.tm_sec = second;
    base_hundredths_ = hundredths;
    // ms_ must not fall below this value later, or the unsigned difference in convert() would
    // wrap.
    base_ms_ = ms_;
  }

  uint64_t ms_ = 1000;
  uint64_t base_ms_ = 1000;  // virtual time at which the wall time was set
  std::tm base_{};
  int base_hundredths_ = 0;

 private:
  struct WallTime {
    int year, month, day, hour, minute, second, hundredths;
  };
  static constexpr uint64_t kNothingCached = ~uint64_t(0);

  void convert(WallTime* w) const {
    std::tm t = base_;
    uint64_t elapsed = ms_ - base_ms_;
    t.tm_sec += int(elapsed / 1000);
    // Set to 9:05:03.07 and 950 ms later, this is 7 + 95 = 102: one more second and 2 hundredths,
    // so 9:05:04.02.
    int extra_hundredths = base_hundredths_ + int(elapsed % 1000) / 10;
    t.tm_sec += extra_hundredths / 100;
    t.tm_isdst = -1;
    // timegm carries seconds beyond 59 into minutes, hours and days, and it works in UTC, so the
    // host's time zone cannot shift the result.
    std::time_t when = timegm(&t);
    std::tm out;
    gmtime_r(&when, &out);
    *w = WallTime{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec,
                  extra_hundredths % 100};
  }

  uint64_t cached_ms_ = kNothingCached;
  WallTime cached_{};
};

class Headless final : public Backend {
 public:
  void mode_changed(int) override {}
  void present() override {
    if (present_hook) present_hook();
  }
  void pause(unsigned milliseconds) override { clock.sleep_ms(milliseconds); }
  void console_output(const char* text, size_t length) override {
    console.append(text, length);
    if (echo) {
      fwrite(text, 1, length, stdout);
      // Flushed on every write because a script that runs out ends the process with _exit, which
      // drops buffered output.
      fflush(stdout);
    }
  }
  void shutdown() override {}

  void pump(bool idle_poll) override {
    // A poll that is not idle takes nothing from the script.
    if (idle_poll && scripted) deliver(false);
  }

  void wait_for_key() override {
    if (!scripted || !deliver(true)) {
      fprintf(stderr, "headless: the program waits for a key that no script gives\n");
      fflush(stderr);
      _exit(86);
    }
  }

  // Runs leading checkpoints, then brings one input step. False when the
  // script has nothing more.
  bool deliver(bool for_key) {
    ++polls;
    while (!steps.empty()) {
      Script::Step step = std::move(steps.front());
      // The step leaves the queue before it runs, so a checkpoint in last place already sees
      // script_finished() as true, and one that calls run() adds its steps behind those still
      // waiting.
      steps.pop_front();
      switch (step.kind) {
        case Script::Step::kCheck:
          step.checkpoint();
          continue;
        case Script::Step::kSignal:
          end_on_signal(step.signal_number);
        case Script::Step::kKey:
          push_key(step.word, step.flags);
          return true;
        case Script::Step::kMouse:
          push_mouse(step.action, step.button, step.column, step.row);
          // A key wait passes over mouse steps, whose events are still pushed, until it reaches a
          // key; an idle poll stops after one.
          if (for_key) continue;
          return true;
        case Script::Step::kClick:
          click(step.column, step.row);
          if (for_key) continue;
          return true;
        case Script::Step::kIdle:
        case Script::Step::kWait:
          // With wait_ms(500) and then a key queued, a key wait moves the clock by 500 and brings
          // the key in one call, while idle polls need two.
          clock.sleep_ms(step.ms);
          if (for_key) continue;
          return true;
      }
    }
    if (scripted) {
      fprintf(stderr, "headless: the input script ran out at poll %ld\n", polls);
      fflush(stderr);
      _exit(86);
    }
    // Reached only with scripted mode off, as after a checkpoint that called install(); a script
    // that merely ran out has ended the process above.
    return false;
  }

  VirtualClock clock;
  std::deque<Script::Step> steps;
  bool scripted = false;
  std::function<void()> present_hook;
  bool echo = true;
  long polls = 0;
  std::string console;
};

Headless& state() {
  static Headless* h = new Headless;  // immortal, owned by the machine once installed
  return *h;
}

}  // namespace

uint16_t char_key(char c) { return key_word(us_scan_code(c), uint8_t(c)); }

uint16_t alt_key(char c) { return key_word(alt_code(us_scan_code(c))); }

void install() {
  Headless& h = state();
  h.steps.clear();
  h.scripted = false;
  h.polls = 0;
  h.console.clear();
  // Goes before set(), which takes the current ms_ as the moment its date belongs to.
  h.clock.ms_ = 1000;
  h.clock.set(2026, 12, 22, 9, 5, 3, 7);
  install_clock(&h.clock);
  install_backend(&h);
  reset_machine();
}

void key(uint16_t word, uint16_t shift_flags) { push_key(word, shift_flags); }
void type(const std::string& text) {
  for (char c : text) push_key(char_key(c), 0);
}
void mouse_move(int column, int row) { push_mouse(MouseAction::kMove, 0, column, row); }
void mouse_press(int column, int row, int button) {
  push_mouse(MouseAction::kPress, button, column, row);
}
void mouse_release(int column, int row, int button) {
  push_mouse(MouseAction::kRelease, button, column, row);
}
void click(int column, int row) {
  mouse_press(column, row);
  mouse_release(column, row);
}
void hold_modifiers(uint16_t shift_flags) { set_live_shift_flags(shift_flags); }

static MouseAction wheel_action(int steps) {
  return steps < 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
}
// The sign gives the direction and the size the number of events: -3 pushes three kWheelUp, 0
// pushes nothing.
void wheel(int column, int row, int steps) {
  for (int i = 0; i < std::abs(steps); ++i) push_mouse(wheel_action(steps), 0, column, row);
}

Script& Script::key(uint16_t word, uint16_t shift_flags) {
  Step s{Step::kKey};
  s.word = word;
  s.flags = shift_flags;
  steps.push_back(std::move(s));
  return *this;
}
Script& Script::type(const std::string& text) {
  for (char c : text) key(char_key(c));
  return *this;
}
static Script& mouse_step(Script& script, Script::Step::Kind kind, MouseAction action, int button,
                          int column, int row) {
  Script::Step s(kind);
  s.action = action;
  s.button = button;
  s.column = column;
  s.row = row;
  script.steps.push_back(std::move(s));
  return script;
}
Script& Script::move(int column, int row) {
  return mouse_step(*this, Step::kMouse, MouseAction::kMove, 0, column, row);
}
Script& Script::press(int column, int row, int button) {
  return mouse_step(*this, Step::kMouse, MouseAction::kPress, button, column, row);
}
Script& Script::release(int column, int row, int button) {
  return mouse_step(*this, Step::kMouse, MouseAction::kRelease, button, column, row);
}
Script& Script::wheel(int column, int row, int steps) {
  for (int i = 0; i < std::abs(steps); ++i)
    mouse_step(*this, Step::kMouse, wheel_action(steps), 0, column, row);
  return *this;
}
// One step that pushes press and release together, where press() and release() take an idle poll
// each.
Script& Script::click(int column, int row) {
  return mouse_step(*this, Step::kClick, MouseAction::kPress, 0, column, row);
}
Script& Script::idle(int passes) {
  for (int i = 0; i < passes; ++i) steps.push_back(Step(Step::kIdle));
  return *this;
}
Script& Script::wait_ms(unsigned milliseconds) {
  Step s{Step::kWait};
  s.ms = milliseconds;
  steps.push_back(std::move(s));
  return *this;
}
Script& Script::check(std::function<void()> checkpoint) {
  Step s{Step::kCheck};
  s.checkpoint = std::move(checkpoint);
  steps.push_back(std::move(s));
  return *this;
}

Script& Script::signal(int signal_number) {
  Step s{Step::kSignal};
  s.signal_number = signal_number;
  steps.push_back(std::move(s));
  return *this;
}

// Steps go behind any still queued, so several scripts play in the order they were run.
void run(Script script) {
  Headless& h = state();
  for (auto& s : script.steps) h.steps.push_back(std::move(s));
  h.scripted = true;
}

bool script_finished() { return state().steps.empty(); }

// Column and row count from 1 and must lie on the screen. A cell takes two bytes, the character
// first: column 3 of row 1 is at offset 4.
Cell cell(int column, int row) {
  const uint8_t* p = text_buffer() + ((row - 1) * kTextColumns + (column - 1)) * 2;
  return Cell{p[0], p[1]};
}

std::string text(int column, int row, int width) {
  std::string s;
  for (int i = 0; i < width; ++i) s += char(cell(column + i, row).ch);
  return s;
}

// Rows are joined by line feeds with none at the end: 10 wide and 3 high gives 32 characters.
std::string rect(int column, int row, int width, int height) {
  std::string s;
  for (int r = 0; r < height; ++r) {
    if (r) s += '\n';
    s += text(column, row + r, width);
  }
  return s;
}

// The pc:: is needed here and below: without it each function would call itself.
int cursor_column() { return pc::cursor_column(); }
int cursor_row() { return pc::cursor_row(); }
bool cursor_visible() { return pc::cursor_visible(); }
// A reference to the live text, which grows with further output and is emptied by install(); copy
// it to compare later.
const std::string& console() { return state().console; }
void echo_console(bool on) { state().echo = on; }

void on_present(std::function<void()> hook) { state().present_hook = std::move(hook); }

void set_wall_time(int year, int month, int day, int hour, int minute, int second,
                   int hundredths) {
  state().clock.set(year, month, day, hour, minute, second, hundredths);
}
// Moves the clock without taking any script step.
void advance_ms(unsigned milliseconds) { state().clock.sleep_ms(milliseconds); }
unsigned long long virtual_ms() { return state().clock.ms_; }

}  // namespace pc::headless
