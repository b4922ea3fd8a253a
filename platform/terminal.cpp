#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/pc.h"
#include "platform/term_input.h"
#include "platform/term_screen.h"
#include "platform/terminfo.h"

namespace pc::terminal {
namespace {

using term::InputEvent;

constexpr uint8_t kCtrlL = 0x0C;

// While input keeps coming, the screen is still shown this often.
constexpr uint64_t kBusyFrameMs = 20;

// ---- What the signal handlers share with the program ------------------------
// Only these, set up before any handler can run: the bytes that give the
// terminal back and the settings it had, so a handler restores it with
// write(2) and tcsetattr alone.
volatile sig_atomic_t g_exit_signal = 0;
timespec g_exit_signal_time;  // when it came; set before g_exit_signal
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_taken = 0;  // the terminal is in our modes right now
int g_in_fd = 0;
int g_out_fd = 1;
// Written by every handler that leaves work for the main loop, and polled
// beside the terminal: a signal that comes just before the poll still ends it.
int g_wake_pipe[2] = {-1, -1};
termios g_saved_termios;
char g_leave_bytes[512];
size_t g_leave_length = 0;

const int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS, SIGTRAP};
struct sigaction g_previous[NSIG];

void write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal is gone
    }
    bytes += n;
    length -= size_t(n);
  }
}

void restore_from_handler() {
  if (!g_taken) return;
  g_taken = 0;
  write_all(g_out_fd, g_leave_bytes, g_leave_length);
  tcsetattr(g_in_fd, TCSANOW, &g_saved_termios);
}

void wake_main_loop() {
  int saved_errno = errno;
  char byte = 0;
  ssize_t ignored = write(g_wake_pipe[1], &byte, 1);  // a full pipe is awake already
  (void)ignored;
  errno = saved_errno;
}

// A second ending signal soon after the first is the same request (a hangup
// brings one from the kernel and one from the shell), and the main loop is
// on its way to it; later, the program did not get to its poll.
constexpr long kStuckMs = 3000;

void note_exit_signal(int signal_number) {
  clock_gettime(CLOCK_MONOTONIC, &g_exit_signal_time);
  g_exit_signal = signal_number;
}

long ms_since_exit_signal() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return long(now.tv_sec - g_exit_signal_time.tv_sec) * 1000 +
         (now.tv_nsec - g_exit_signal_time.tv_nsec) / 1000000;
}

void on_exit_signal(int signal_number) {
  if (g_exit_signal != 0) {
    if (ms_since_exit_signal() < kStuckMs) return;
    restore_from_handler();
    _exit(128 + signal_number);
  }
  int saved_errno = errno;
  note_exit_signal(signal_number);
  errno = saved_errno;
  wake_main_loop();
}

void on_crash_signal(int signal_number) {
  int saved_errno = errno;
  restore_from_handler();
  // Whoever handled it before (the default, a sanitizer) takes it from here.
  sigaction(signal_number, &g_previous[signal_number], nullptr);
  raise(signal_number);
  errno = saved_errno;
}

void on_stop_signal(int signal_number) {
  int saved_errno = errno;
  restore_from_handler();
  struct sigaction stop{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours;
  sigaction(signal_number, &stop, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);  // stops here until SIGCONT
  sigaction(signal_number, &ours, nullptr);
  g_continued = 1;
  wake_main_loop();
  errno = saved_errno;
}

void on_continue(int) {
  g_continued = 1;
  wake_main_loop();
}

void on_resize(int) {
  g_resized = 1;
  wake_main_loop();
}

void handle(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, &g_previous[signal_number]);
}

void install_signal_handlers() {
  for (int s : kExitSignals) handle(s, on_exit_signal, 0);
  for (int s : kCrashSignals) handle(s, on_crash_signal, SA_NODEFER);
  handle(SIGTSTP, on_stop_signal, 0);
  handle(SIGCONT, on_continue, SA_RESTART);
  handle(SIGWINCH, on_resize, SA_RESTART);
}

class Terminal final : public Backend {
 public:
  Terminal(int in_fd, int out_fd, const term::TerminalType& type, TooSmall too_small)
      : in_fd_(in_fd),
        out_fd_(out_fd),
        too_small_(std::move(too_small)),
        painter_(term::colours_for(type.colours), type.cursor_hide, type.cursor_show),
        decoder_(type.keys, term::encoding_of_environment()) {
    // Mouse reports with motion (1003) in the SGR form (1006); 1000 first
    // for terminals that know only that. Alt as an Escape prefix (1036),
    // for xterm, whose 8-bit meta keys are the bytes of accented letters in
    // UTF-8; pastes in brackets (2004), so pasted text is never keys. Both
    // are xterm's; a terminal that does not know them ignores them.
    enter_ = type.enter_alternate + type.keypad_on +
             "\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[?1036h\x1b[?2004h";
    std::string leave = "\x1b[?2004l\x1b[?1036l\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[0m" +
                        type.keypad_off + type.cursor_show;
    // Without an alternate screen the last frame would stay under the report.
    leave += type.leave_alternate.empty() ? std::string(term::kClearScreen) : type.leave_alternate;
    g_leave_length = std::min(leave.size(), sizeof g_leave_bytes);
    memcpy(g_leave_bytes, leave.data(), g_leave_length);
    g_in_fd = in_fd;
    g_out_fd = out_fd;
  }

  void mode_changed(int mode) override {
    if (mode == kModeC4350)
      take();
    else
      give_back();
  }

  void present() override {
    if (!taken_ || !g_taken) return;
    frame_.clear();
    if (too_small()) {
      if (!notice_shown_) {
        painter_.paint_notice(notice_lines(), columns_, rows_, frame_);
        notice_shown_ = true;
      }
    } else {
      notice_shown_ = false;
      painter_.set_terminal_width(columns_);
      painter_.paint(screen_view(), frame_);
    }
    if (!frame_.empty()) busy_since_idle_poll_ = true;
    write_all(out_fd_, frame_.data(), frame_.size());
    last_frame_ms_ = now_ms();
  }

  void pump(bool idle_poll) override {
    handle_signals();
    if (!taken_) return;
    if (idle_poll || now_ms() - last_frame_ms_ >= kBusyFrameMs) present();
    int wait = 0;
    if (idle_poll) {
      // A widget may answer an input a pass late (a hover ends when the form
      // comes back under the pointer): sleep only once a whole pass without
      // input left the screen as it was. Then wait for input, a signal or
      // the Escape decision (-1 when none is pending: no time-out).
      bool settled = !busy_since_idle_poll_;
      busy_since_idle_poll_ = false;
      if (settled) wait = decoder_.ms_until_expiry(now_ms());
    }
    read_input(wait);
    handle_signals();
  }

  void pause(unsigned milliseconds) override {
    present();
    uint64_t deadline = now_ms() + milliseconds;
    for (uint64_t now = now_ms(); now < deadline; now = now_ms()) {
      int wait = int(std::min<uint64_t>(deadline - now, 1000));
      int expiry = decoder_.ms_until_expiry(now);
      if (expiry >= 0) wait = std::min(wait, expiry);
      if (taken_) {
        read_input(wait);
      } else {
        timespec ts{time_t(wait / 1000), long(wait % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
      }
      handle_signals();
    }
  }

  void console_output(const char* text, size_t length) override {
    // Nothing of the user's screen is touched while the program holds it.
    if (taken_)
      console_pending_.append(text, length);
    else
      write_all(out_fd_, text, length);
  }

  void shutdown() override { give_back(); }

 private:
  void take() {
    if (taken_) return;
    if (tcgetattr(in_fd_, &saved_) != 0) return;
    g_saved_termios = saved_;
    taken_ = true;
    take_again();
  }

  // Raw input, as under DOS: Ctrl+C, Ctrl+Z, Ctrl+S arrive as characters.
  void take_again() {
    termios raw = saved_;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    g_taken = 1;
    tcsetattr(in_fd_, TCSADRAIN, &raw);
    write_all(out_fd_, enter_.data(), enter_.size());
    query_size();
    painter_.invalidate();
    notice_shown_ = false;
  }

  void give_back() {
    if (taken_) {
      taken_ = false;
      if (g_taken) {
        frame_.clear();
        painter_.reset_pen(frame_);
        write_all(out_fd_, frame_.data(), frame_.size());
        write_all(out_fd_, g_leave_bytes, g_leave_length);
        tcsetattr(in_fd_, TCSADRAIN, &saved_);
        g_taken = 0;
      }
    }
    if (!console_pending_.empty()) {
      write_all(out_fd_, console_pending_.data(), console_pending_.size());
      console_pending_.clear();
    }
  }

  void handle_signals() {
    if (g_exit_signal) end_on_signal(g_exit_signal);
    if (g_continued) {
      g_continued = 0;
      if (taken_) take_again();  // and the whole screen is sent again
    }
    if (g_resized) {
      g_resized = 0;
      query_size();
      painter_.invalidate();
      notice_shown_ = false;
    }
  }

  void query_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
    }
  }

  bool too_small() const { return columns_ < kTextColumns || rows_ < screen_rows(); }

  std::vector<std::string> notice_lines() const {
    if (!too_small_.notice) return {};
    return too_small_.notice(kTextColumns, screen_rows(), columns_, rows_);
  }

  bool passes_while_too_small(const InputEvent& e) const {
    return e.kind == InputEvent::kKey && e.word == too_small_.key_word &&
           (too_small_.key_flags == 0 || (e.flags & too_small_.key_flags) != 0);
  }

  uint64_t now_ms() { return clock_.now_ms(); }

  // Waits up to `wait_ms` (-1: without end) for the terminal or a signal.
  void read_input(int wait_ms) {
    pollfd polled[2] = {{in_fd_, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    int ready = poll(polled, 2, wait_ms);
    events_.clear();
    if (ready > 0 && (polled[1].revents & POLLIN)) {
      char drained[64];
      while (read(g_wake_pipe[0], drained, sizeof drained) > 0) {
      }
    }
    const pollfd& p = polled[0];
    if (ready > 0) {
      if (p.revents & POLLIN) {
        char buffer[512];
        ssize_t n = read(in_fd_, buffer, sizeof buffer);
        if (n > 0)
          decoder_.feed(buffer, size_t(n), now_ms(), events_);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
          hang_up();
      } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        hang_up();
      }
    }
    decoder_.expire(now_ms(), events_);
    for (const InputEvent& e : events_) deliver(e);
  }

  // The terminal went away: end as on SIGHUP.
  void hang_up() {
    if (!g_exit_signal) note_exit_signal(SIGHUP);
  }

  void deliver(const InputEvent& e) {
    busy_since_idle_poll_ = true;
    // Ctrl+L is the terminal's, in every loop of the program and over the
    // notice: what it shows is sent again whole (another program may have
    // written over it).
    if (e.kind == InputEvent::kKey && character_of(e.word) == kCtrlL) {
      painter_.invalidate();
      notice_shown_ = false;
      return;
    }
    if (too_small()) {
      if (passes_while_too_small(e)) push_key(e.word, e.flags);
      return;
    }
    if (e.kind == InputEvent::kKey) {
      push_key(e.word, e.flags);
      return;
    }
    if (e.column < 1 || e.column > kTextColumns || e.row < 1 || e.row > screen_rows()) return;
    push_mouse(e.action, e.button, e.column, e.row);
  }

  int in_fd_, out_fd_;
  TooSmall too_small_;
  ClockSource& clock_ = wall_clock();
  term::ScreenPainter painter_;
  term::InputDecoder decoder_;
  std::string enter_;
  termios saved_{};
  bool taken_ = false;
  bool notice_shown_ = false;
  int columns_ = kTextColumns;
  int rows_ = 50;
  uint64_t last_frame_ms_ = 0;
  bool busy_since_idle_poll_ = true;  // input came or the screen changed
  std::string frame_;
  std::string console_pending_;
  std::vector<InputEvent> events_;
};

}  // namespace

bool install(TooSmall too_small, std::string* reason) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *reason = "standard input and output must be a terminal";
    return false;
  }
  const char* type_name = getenv("TERM");
  if (type_name == nullptr || *type_name == '\0') {
    *reason = "TERM is not set, so the type of the terminal is not known";
    return false;
  }
  if (strcmp(type_name, "dumb") == 0) {
    *reason = "a dumb terminal cannot show the full screen";
    return false;
  }
  term::TerminalType type;
  if (!term::load_terminal_type(type_name, &type, reason)) return false;
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    *reason = std::string("no pipe for waking on signals: ") + strerror(errno);
    return false;
  }
  static Terminal* terminal =
      new Terminal(STDIN_FILENO, STDOUT_FILENO, type, std::move(too_small));  // immortal
  install_signal_handlers();
  install_clock(&wall_clock());
  install_backend(terminal);
  return true;
}

}  // namespace pc::terminal
