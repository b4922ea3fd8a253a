// The machine: text buffer and cursor, BIOS key buffer, mouse driver,
// console, clock and process. One object, made on first use and never
// destroyed, so static constructors and exit hooks may use it.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>
#include <signal.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/pc.h"

namespace pc {
namespace {

struct KeyEvent {
  uint16_t word;
  uint16_t flags;
};

struct ButtonEvent {
  bool press;
  int x, y;  // driver units
};

class WallClock final : public ClockSource {
 public:
  uint64_t now_ms() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  }
  void wall_time(int* year, int* month, int* day, int* hour, int* minute,
                 int* second, int* hundredths) override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // The local time changes only from one second to the next (offsets
    // and their changes are whole seconds): a log line per record asks
    // many times a second, so the conversion is done once a second.
    if (ts.tv_sec != local_second_ || !local_known_) {
      localtime_r(&ts.tv_sec, &local_);
      local_second_ = ts.tv_sec;
      local_known_ = true;
    }
    const tm& local = local_;
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
    *hour = local.tm_hour;
    *minute = local.tm_min;
    *second = local.tm_sec;
    *hundredths = int(ts.tv_nsec / 10000000);
  }
  void sleep_ms(unsigned milliseconds) override {
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
 private:
  time_t local_second_ = 0;
  bool local_known_ = false;
  tm local_{};
};

// A back end that shows nothing and reads nothing: what a program gets that
// installs neither the terminal nor the headless back end.
class NullBackend final : public Backend {
 public:
  void mode_changed(int) override {}
  void present() override {}
  void pump(bool) override {}
  void pause(unsigned) override {}
  void console_output(const char* text, size_t length) override {
    fwrite(text, 1, length, stdout);
    fflush(stdout);
  }
  void shutdown() override {}
};

// What interrupt 9 points at before anyone replaces it.
void bios_keyboard_handler() {}

// The machine's parts that a fresh machine starts with and reset_machine
// restores: display, keyboard, mouse driver.
struct MachineState {
  uint8_t text[kTextBufferBytes];
  int mode = kModeC80;
  int rows = 25;
  int cursor_column = 1;
  int cursor_row = 1;
  bool cursor_on = true;
  int text_attribute = 0x07;

  std::deque<KeyEvent> keys;
  uint16_t shift_flags = 0;
  int pending_extended = -1;  // scan code owed by rt_getch
  InterruptHandler vectors[256] = {};

  bool mouse_present = true;
  bool mouse_hidden = true;
  int mouse_x = 0, mouse_y = 0;
  int mouse_buttons = 0;
  int wheel_steps = 0;  // the wheel driver's counter, a signed byte
  int x_min, x_max, y_min, y_max;  // the pointer's limits, in driver units
  std::deque<ButtonEvent> button_events[3];
  // True until the first pointer read: a lone read before any loop (a
  // program asking where the pointer is) is no pass, so it does not wait.
  bool key_test_since_mouse_read = true;

  MachineState() {
    clear_text();
    vectors[9] = bios_keyboard_handler;
    reach_whole_screen();
  }

  void clear_text() {
    for (int i = 0; i < kTextBufferBytes; i += 2) {
      text[i] = ' ';
      text[i + 1] = 0x07;
    }
  }

  // What a driver does on a reset and a mode change.
  void reach_whole_screen() {
    x_min = 0;
    x_max = kTextColumns * 8 - 1;
    y_min = 0;
    y_max = rows * 8 - 1;
  }
};

struct Machine : MachineState {
  NullBackend plain_backend;
  WallClock wall_clock;
  Backend* backend = nullptr;
  ClockSource* clock = nullptr;
  uint64_t clock_origin_ms = 0;
  void (*signal_exit_hook)(int) = nullptr;
  bool ending_on_signal = false;
  std::string exit_note;
  std::vector<void (*)()> idle_work;  // each once, at the next idle poll

  Backend& out() {
    if (!backend) install_backend(&plain_backend);
    return *backend;
  }

  ClockSource& time_source() {
    if (!clock) clock = &wall_clock;
    return *clock;
  }

  void clamp_pointer() {
    mouse_x = std::clamp(mouse_x, x_min, std::max(x_min, x_max));
    mouse_y = std::clamp(mouse_y, y_min, std::max(y_min, y_max));
  }

  // A key test, or a pointer read with no key test since the previous one,
  // marks a new pass of some loop; only there may the program wait (the
  // back end may sleep until input comes).
  void poll(bool is_key_test, bool is_pointer_read) {
    bool boundary = is_key_test || (is_pointer_read && !key_test_since_mouse_read);
    if (is_key_test) key_test_since_mouse_read = true;
    if (is_pointer_read) key_test_since_mouse_read = false;
    const bool idle = boundary && !pending();
    if (idle) run_idle_work();
    out().pump(idle);
  }

  // The screen first, then the work: the player sees the answer before it.
  // Work asked for while it runs waits for the next idle poll.
  void run_idle_work() {
    if (idle_work.empty()) return;
    out().present();
    std::vector<void (*)()> work;
    work.swap(idle_work);
    for (void (*w)() : work) w();
  }

  bool pending() const {
    return !keys.empty() || !button_events[0].empty() || !button_events[1].empty() ||
           !button_events[2].empty() || wheel_steps != 0;
  }
};

Machine& machine() {
  static Machine* m = new Machine;  // immortal
  return *m;
}

int button_bit(int button) { return 1 << button; }

}  // namespace

// ---- Display ------------------------------------------------------------

uint8_t* text_buffer() { return machine().text; }

void set_text_mode(int mode) {
  Machine& m = machine();
  m.mode = mode == kModeC4350 ? kModeC4350 : kModeC80;
  m.rows = m.mode == kModeC4350 ? 50 : 25;
  // A driver follows the mode: the pointer reaches every row of it.
  m.reach_whole_screen();
  m.clamp_pointer();
  m.cursor_column = 1;
  m.cursor_row = 1;
  m.out().mode_changed(m.mode);
}

int screen_columns() { return kTextColumns; }
int screen_rows() { return machine().rows; }

void gotoxy(int column, int row) {
  Machine& m = machine();
  if (column < 1 || column > kTextColumns || row < 1 || row > m.rows) return;
  m.cursor_column = column;
  m.cursor_row = row;
}

int cursor_column() { return machine().cursor_column; }
int cursor_row() { return machine().cursor_row; }
void set_cursor_visible(bool visible) { machine().cursor_on = visible; }
bool cursor_visible() { return machine().cursor_on; }

void textcolor(int foreground) {
  Machine& m = machine();
  m.text_attribute = (m.text_attribute & 0xF0) | (foreground & 0x0F);
}

void textbackground(int background) {
  Machine& m = machine();
  m.text_attribute = (m.text_attribute & 0x0F) | ((background & 0x07) << 4);
}

void clrscr() {
  Machine& m = machine();
  for (int i = 0; i < kTextColumns * m.rows; ++i) {
    m.text[2 * i] = ' ';
    m.text[2 * i + 1] = uint8_t(m.text_attribute);
  }
  m.cursor_column = 1;
  m.cursor_row = 1;
}

void console_write(const char* text, size_t length) {
  machine().out().console_output(text, length);
}

int cprintf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  if (size_t(n) < sizeof small) {
    console_write(small, size_t(n));
    return n;
  }
  std::string big(size_t(n) + 1, '\0');
  va_start(args, format);
  vsnprintf(&big[0], big.size(), format, args);
  va_end(args);
  console_write(big.data(), size_t(n));
  return n;
}

ScreenView screen_view() {
  Machine& m = machine();
  return ScreenView{m.text, kTextColumns, m.rows, m.mode,
                    m.cursor_column, m.cursor_row, m.cursor_on};
}

// ---- Keyboard -------------------------------------------------------------

bool bios_key_waiting() {
  Machine& m = machine();
  m.shift_flags = 0;  // a key's modifiers last until the next key test
  m.poll(true, false);
  return !m.keys.empty();
}

bool bios_peek_key(uint16_t* word) {
  if (!bios_key_waiting()) return false;
  *word = machine().keys.front().word;
  return true;
}

uint16_t bios_read_key() {
  Machine& m = machine();
  if (m.keys.empty()) m.run_idle_work();
  while (m.keys.empty()) m.out().wait_for_key();
  KeyEvent k = m.keys.front();
  m.keys.pop_front();
  m.shift_flags = k.flags;
  return k.word;
}

uint16_t bios_shift_flags() { return machine().shift_flags; }

int rt_kbhit() {
  Machine& m = machine();
  if (m.pending_extended >= 0) return 1;
  return bios_key_waiting() ? 1 : 0;
}

int rt_getch() {
  Machine& m = machine();
  if (m.pending_extended >= 0) {
    int code = m.pending_extended;
    m.pending_extended = -1;
    return code;
  }
  uint16_t word = bios_read_key();
  int character = word & 0xFF;
  // 0xE0 with a scan code is a grey key; without one it is the character.
  if (character == 0 || (character == 0xE0 && (word >> 8) != 0)) {
    m.pending_extended = word >> 8;
    return 0;
  }
  return character;
}

InterruptHandler get_vector(int number) { return machine().vectors[number & 0xFF]; }
void set_vector(int number, InterruptHandler handler) {
  machine().vectors[number & 0xFF] = handler;
}

void push_key(uint16_t word, uint16_t shift_flags) {
  machine().keys.push_back(KeyEvent{word, shift_flags});
}

void set_live_shift_flags(uint16_t shift_flags) { machine().shift_flags = shift_flags; }

// ---- Mouse driver -----------------------------------------------------------

int mouse_reset(int* buttons) {
  Machine& m = machine();
  if (!m.mouse_present) {
    if (buttons) *buttons = 0;
    return 0;
  }
  m.mouse_hidden = true;
  m.reach_whole_screen();
  for (auto& q : m.button_events) q.clear();
  m.wheel_steps = 0;
  if (buttons) *buttons = 3;
  return 0xFFFF;
}

void mouse_show() { machine().mouse_hidden = false; }
void mouse_hide() { machine().mouse_hidden = true; }
bool mouse_pointer_hidden() { return machine().mouse_hidden; }

void mouse_position(int* x, int* y, int* buttons, int* wheel) {
  Machine& m = machine();
  m.poll(false, true);
  if (x) *x = m.mouse_x;
  if (y) *y = m.mouse_y;
  if (buttons) *buttons = m.mouse_buttons;
  if (wheel) {
    *wheel = m.wheel_steps;
    m.wheel_steps = 0;
  }
}

static int take_button_event(int button, bool press, int* x, int* y) {
  Machine& m = machine();
  if (button < 0 || button > 2) return 0;
  m.poll(false, false);
  auto& q = m.button_events[button];
  if (q.empty() || q.front().press != press) return 0;
  if (x) *x = q.front().x;
  if (y) *y = q.front().y;
  q.pop_front();
  return 1;
}

int mouse_press_info(int button, int* x, int* y) { return take_button_event(button, true, x, y); }
int mouse_release_info(int button, int* x, int* y) {
  return take_button_event(button, false, x, y);
}

void mouse_horizontal_limits(int minimum, int maximum) {
  Machine& m = machine();
  m.x_min = std::min(minimum, maximum);
  // The pointer always reaches the whole width of the text screen.
  m.x_max = std::max({minimum, maximum, kTextColumns * 8 - 1});
  m.clamp_pointer();
}

void mouse_vertical_limits(int minimum, int maximum) {
  Machine& m = machine();
  m.y_min = std::min(minimum, maximum);
  m.y_max = std::max({minimum, maximum, m.rows * 8 - 1});
  m.clamp_pointer();
}

void mouse_mickey_ratio(int, int) {}

void push_mouse(MouseAction action, int button, int column, int row) {
  Machine& m = machine();
  if (column < 1 || column > kTextColumns || row < 1 || row > m.rows) return;
  m.mouse_x = (column - 1) * 8;
  m.mouse_y = (row - 1) * 8;
  m.clamp_pointer();
  if (action == MouseAction::kWheelUp || action == MouseAction::kWheelDown) {
    int step = action == MouseAction::kWheelUp ? -1 : 1;
    m.wheel_steps = std::clamp(m.wheel_steps + step, -128, 127);
    return;
  }
  if (action == MouseAction::kMove || button < 0 || button > 2) return;
  bool press = action == MouseAction::kPress;
  if (press)
    m.mouse_buttons |= button_bit(button);
  else
    m.mouse_buttons &= ~button_bit(button);
  m.button_events[button].push_back(ButtonEvent{press, m.mouse_x, m.mouse_y});
}

// ---- Time -----------------------------------------------------------------

uint32_t bios_ticks() {
  Machine& m = machine();
  uint64_t ms = m.time_source().now_ms();
  if (m.clock_origin_ms == 0) m.clock_origin_ms = ms;
  // Far from 0, so no first click can be taken for a double click.
  constexpr uint64_t kStartTicks = 0x00100000;
  return uint32_t(kStartTicks + (ms - m.clock_origin_ms) * 182 / 10000);
}

void delay_ms(unsigned milliseconds) { machine().out().pause(milliseconds); }

void get_date(DosDate* date) {
  int y, mo, d, h, mi, s, hu;
  machine().time_source().wall_time(&y, &mo, &d, &h, &mi, &s, &hu);
  date->day = d;
  date->month = mo;
  date->year = y;
}

void get_time(DosTime* time) {
  int y, mo, d, h, mi, s, hu;
  machine().time_source().wall_time(&y, &mo, &d, &h, &mi, &s, &hu);
  time->hour = h;
  time->minute = mi;
  time->second = s;
  time->hundredths = hu;
}

void install_clock(ClockSource* clock) {
  Machine& m = machine();
  m.clock = clock;
  m.clock_origin_ms = 0;
}

ClockSource& wall_clock() { return machine().wall_clock; }

// ---- Back end and process -------------------------------------------------------

// Where the terminal may be gone (a hangup) or stderr a closed pipe: the
// note is dropped then, and the exit status stays the program's.
static void write_exit_note(const std::string& note) {
  signal(SIGPIPE, SIG_IGN);
  std::string line = note + "\n";
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

static void shutdown_backend() {
  Machine& m = machine();
  if (m.backend) m.backend->shutdown();
  if (!m.exit_note.empty()) write_exit_note(m.exit_note);
}

void install_backend(Backend* backend) {
  static bool hooked = false;
  Machine& m = machine();
  m.backend = backend;
  if (!hooked) {
    hooked = true;
    std::atexit(shutdown_backend);
  }
}

Backend& backend() { return machine().out(); }

void reset_machine() {
  static_cast<MachineState&>(machine()) = MachineState();
}

void when_idle(void (*work)()) {
  auto& queued = machine().idle_work;
  if (work && std::find(queued.begin(), queued.end(), work) == queued.end()) queued.push_back(work);
}

int at_exit(void (*hook)()) { return std::atexit(hook); }

int enter_folder(const char* host_path) { return ::chdir(host_path) == 0 ? 0 : errno; }

std::vector<std::string> folders_in(const char* host_path, bool through_links) {
  std::vector<std::string> names;
  DIR* d = opendir(host_path);
  if (!d) return names;
  const int fd = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode) && (!through_links || fstatat(fd, e->d_name, &st, 0) != 0)) continue;
    if (S_ISDIR(st.st_mode)) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<FileEntry> files_in(const char* host_path) {
  std::vector<FileEntry> files;
  DIR* d = opendir(host_path);
  if (!d) return files;
  const int fd = dirfd(d);
  while (dirent* e = readdir(d)) {
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back(FileEntry{e->d_name, (unsigned long)st.st_uid, st.st_uid == geteuid(),
                              (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec});
  }
  closedir(d);
  std::sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
  return files;
}

void exit_process(int status) {
  fflush(stdout);
  std::exit(status);
}

void at_signal_exit(void (*hook)(int)) { machine().signal_exit_hook = hook; }

void exit_note(const char* line) { machine().exit_note = line ? line : ""; }

unsigned long process_id() { return (unsigned long)::getpid(); }

bool standard_input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

void end_on_signal(int signal_number) {
  Machine& m = machine();
  // A second signal meanwhile must not cut the hook's work short: it stays
  // pending and goes with the process.
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, s);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  // Once: the hook itself may pass a point where the back end wakes.
  if (!m.ending_on_signal && m.signal_exit_hook) {
    m.ending_on_signal = true;
    m.signal_exit_hook(signal_number);
  }
  exit_process(128 + signal_number);
}

}  // namespace pc
