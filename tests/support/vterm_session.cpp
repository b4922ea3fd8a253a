/*
 * Runs a program on a real pseudo-terminal whose other end is a libvterm screen, so a test can
 * type, click and read cells as a user would. Keys and mouse events go through libvterm, which
 * encodes them and hands the bytes to output_callback for the master end; take_output carries the
 * program's output the other way. Between the test and the program stands a forked shell process
 * that mirrors the program's stops and end, as a parent can wait only for its own children.
 * Nothing is read in the background: the screen and the child's state move on only while one of
 * the waiting methods runs.
 */
#include "tests/support/vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

extern char** environ;

namespace e2e {
namespace {

// The shell's job: a hangup is passed on to it, as a login shell does.
pid_t g_job = 0;
// A negative id addresses the whole process group. The check keeps a hangup that comes before the
// job exists from reaching the shell's own group.
void pass_hangup_to_job(int) {
  if (g_job > 0) kill(-g_job, SIGHUP);
}

// The monotonic clock keeps deadlines right when the system time is changed.
uint64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Puts the top bits in the lead byte and six bits in each byte after it: 0x2588 becomes E2 96 88.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::vector<std::string> child_environment(const Launch& launch) {
  std::vector<std::string> env;
  // Tells which inherited entries to drop, so that no name appears twice. LINES and COLUMNS go
  // because programs may believe them over the terminal's real size. The '=' is part of the
  // comparison, so LANG does not match LANGUAGE.
  auto replaced = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "LINES" || name == "COLUMNS") return true;
    for (const std::string& e : launch.env)
      if (e.compare(0, name.size() + 1, name + "=") == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env.push_back(*e);
  if (!launch.term.empty()) env.push_back("TERM=" + launch.term);
  for (const std::string& e : launch.env) env.push_back(e);
  return env;
}

}  // namespace

Launch program_in(const std::string& program, const std::string& directory,
                  std::vector<std::string> args) {
  Launch l;
  l.program = program;
  l.directory = directory;
  l.args = std::move(args);
  // The user's state folder (the copied item) inside the test's folder.
  l.env.push_back("XDG_STATE_HOME=" + directory + "/state");
  // The screen is a UTF-8 terminal; nothing inherited says otherwise.
  for (const char* locale : {"LANG=C.UTF-8", "LC_ALL=", "LC_CTYPE="}) l.env.push_back(locale);
  return l;
}

namespace {

// The state letter of a process ('R' running or ready, 'S' asleep, ...);
// 0 when it is gone.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The state follows the last bracket and a blank: in "12 (a) b) S 1" the search from the end
  // finds the right bracket, and the letter two places on is S.
  size_t close = line.rfind(')');  // the name may hold blanks and brackets
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

}  // namespace

// The kernel raises this count each time the process gives up the processor by itself, as it does
// when it blocks. The result is -1 when the count cannot be read, for instance because the process
// is gone.
long long voluntary_switches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
  return -1;
}

// The move comes first because libvterm reports a button at the last position it was told.
void click(VtermSession& s, int column, int row) {
  s.mouse_move(column, row);
  s.mouse_button(1, true);
  s.mouse_button(1, false);
}

// Below 16 come the system colours, then a cube of six levels a channel, then 24 greys. Index 208
// is 192 within the cube: 192 / 36 = 5, 32 % 6 = 2 and 192 % 6 = 0, which gives 255, 135, 0. The
// greys run from 8 at 232 to 238 at 255. `index` must not exceed 255.
uint32_t xterm_rgb(int index) {
  static const uint32_t kSystem[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                       0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  if (index < 16) return kSystem[index & 15];
  if (index < 232) {
    static const int kLevel[6] = {0, 95, 135, 175, 215, 255};
    int i = index - 16;
    return uint32_t(kLevel[i / 36] << 16 | kLevel[(i / 6) % 6] << 8 | kLevel[i % 6]);
  }
  int grey = 8 + 10 * (index - 232);
  return uint32_t(grey << 16 | grey << 8 | grey);
}

// Compares the four flag words and these four control characters; a difference in another control
// character goes unnoticed.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR] &&
         a.c_cc[VSUSP] == b.c_cc[VSUSP];
}

// Returns early when the terminal or the pipe cannot be made, and then no program has been
// started.
VtermSession::VtermSession(const Launch& launch) : columns_(launch.columns), rows_(launch.rows) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, output_callback, this);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = on_settermprop;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Drawn before the program starts, so it finds this screen already there.
  if (!launch.screen_before.empty())
    vterm_input_write(vt_, launch.screen_before.data(), launch.screen_before.size());

  winsize ws{};
  ws.ws_col = uint16_t(columns_);
  ws.ws_row = uint16_t(rows_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
  // Taken before the program runs, so a test can compare what it leaves behind with what it found.
  tcgetattr(slave_, &initial_settings_);
  // take_output reads until nothing is left, and that last read must fail instead of blocking.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);

  std::vector<std::string> env = child_environment(launch);
  std::vector<std::string> argv_strings{launch.program};
  for (const std::string& a : launch.args) argv_strings.push_back(a);
  std::vector<char*> argv, envp;
  // These pointers go into the strings themselves, so both lists must be complete first: adding a
  // string later could move the others.
  for (std::string& a : argv_strings) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  // Otherwise text still buffered would be copied by the fork and could be printed a second time
  // when a body ends through exit.
  fflush(stdout);
  fflush(stderr);
  int report[2];
  if (pipe(report) != 0) return;
  shell_ = fork();
  if (shell_ == 0) {
    close(report[0]);
    run_as_shell(launch, argv, envp, report[1]);
  }
  // With this copy of the write end open, the read below would never see the end of the pipe if
  // the shell died before reporting.
  close(report[1]);
  pid_t program = -1;
  if (read(report[0], &program, sizeof program) == ssize_t(sizeof program)) pid_ = program;
  close(report[0]);
}

// What a shell does for a job: a session of its own on the terminal, the
// program in a process group of its own in the foreground. So the program's
// group is not orphaned and Ctrl+Z-style stops work. The shell then mirrors
// the program: it stops when the program stops and ends as the program ends.
void VtermSession::run_as_shell(const Launch& launch, std::vector<char*>& argv,
                                std::vector<char*>& envp, int report_fd) {
  // Only a session leader without a terminal can take one as its controlling terminal, so this
  // precedes TIOCSCTTY.
  setsid();
  ioctl(slave_, TIOCSCTTY, 0);
  close(master_);
  // Tests that end a program by a signal leave no core file behind.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // Ignored signals and the blocked mask survive both fork and exec, so whatever the test runner
  // had set would otherwise reach the program.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGQUIT, SIGSEGV,
                SIGBUS, SIGFPE, SIGILL, SIGABRT})
    signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Holds the program back until it is in the foreground; a background job that reads the terminal
  // or changes its settings would be stopped.
  int go[2];
  if (pipe(go) != 0) _exit(124);
  pid_t program = fork();
  if (program == 0) {
    // Done here and again in the shell, so the group exists whichever of the two runs first.
    setpgid(0, 0);
    close(go[1]);
    char c;
    // Only an interrupted read is repeated. The end of the pipe also lets the program go on.
    while (read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(go[0]);
    close(report_fd);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    // Where the terminal already is descriptor 0, 1 or 2, closing it would take away a standard
    // stream.
    if (slave_ > 2) close(slave_);
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(120);
    // A body runs in this forked process with no exec, so the prepared environment has to be put
    // in place by hand. It leaves through exit, which runs the exit handlers and flushes the
    // streams.
    if (launch.body) {
      environ = envp.data();
      exit(launch.body());
    }
    execve(launch.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  setpgid(program, program);
  g_job = program;
  // Installed after the fork, so the program itself keeps the default action for a hangup.
  signal(SIGHUP, pass_hangup_to_job);
  signal(SIGTTOU, SIG_IGN);  // handing the terminal over from outside its foreground
  tcsetpgrp(slave_, program);
  signal(SIGTTOU, SIG_DFL);
  close(go[0]);
  if (write(go[1], "g", 1) != 1) _exit(124);
  close(go[1]);
  // Sent after the terminal was handed over, so once the constructor has the id, the program's
  // group is in the foreground.
  if (write(report_fd, &program, sizeof program) != ssize_t(sizeof program)) _exit(124);
  close(report_fd);
  for (;;) {
    int status = 0;
    // WUNTRACED makes the wait return for a stop too, not just for the end.
    if (waitpid(program, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(126);
    }
    if (WIFSTOPPED(status)) {
      raise(SIGSTOP);  // until the test continues both
      continue;
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
      // The shell dies by the same signal, so the test sees a signal and not an exit status. 125
      // remains for a signal that does not end it.
      signal(WTERMSIG(status), SIG_DFL);
      raise(WTERMSIG(status));
      _exit(125);
    }
  }
}

VtermSession::~VtermSession() {
  // The program is killed first, since killing the shell alone would leave it running. The check
  // on its id matters: kill with 0 or -1 addresses a group or every process it may reach. Waiting
  // for the shell leaves no zombie.
  if (shell_ > 0 && !exited_) {
    if (pid_ > 0) kill(pid_, SIGKILL);
    kill(shell_, SIGKILL);
    int status;
    while (waitpid(shell_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_) vterm_free(vt_);
}

// Keeps writing until all bytes are out, since the non-blocking master may take only a part. When
// it is full, poll waits up to 100 ms for room before the next try.
void VtermSession::output_callback(const char* bytes, size_t length, void* self) {
  auto* s = static_cast<VtermSession*>(self);
  while (length > 0) {
    ssize_t n = write(s->master_, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{s->master_, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    length -= size_t(n);
  }
}

int VtermSession::on_settermprop(VTermProp prop, VTermValue* value, void* self) {
  auto* s = static_cast<VtermSession*>(self);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN: s->alt_screen_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: s->cursor_visible_ = value->boolean != 0; break;
    case VTERM_PROP_MOUSE: s->mouse_mode_ = value->number; break;
    default: break;
  }
  // Tells libvterm that the property was handled.
  return 1;
}

void VtermSession::key(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(vt_, key, modifiers);
}

void VtermSession::character(uint32_t c, VTermModifier modifiers) {
  vterm_keyboard_unichar(vt_, c, modifiers);
}

// Decodes UTF-8 into one key press a character. For C3 A9 the length is 2, the mask 0x1F leaves 3,
// and 3 << 6 | 0x29 gives 0xE9. The lead byte is not validated, so `text` must be proper UTF-8; a
// sequence cut off at the end stops at the last byte.
void VtermSession::type(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = uint8_t(text[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length && i + size_t(k) < text.size(); ++k)
      c = c << 6 | (uint8_t(text[i + size_t(k)]) & 0x3F);
    character(c);
    i += size_t(length);
  }
}

void VtermSession::mouse_move(int column, int row, VTermModifier modifiers) {
  // Columns and rows count from 1 here and from 0 in libvterm, which also takes the row first.
  vterm_mouse_move(vt_, row - 1, column - 1, modifiers);
}

void VtermSession::mouse_button(int button, bool pressed, VTermModifier modifiers) {
  vterm_mouse_button(vt_, button, pressed, modifiers);
}

// libvterm adds the paste brackets only when the program has turned bracketed paste on; otherwise
// this is plain typing.
void VtermSession::paste(const std::string& text) {
  vterm_keyboard_start_paste(vt_);
  type(text);
  vterm_keyboard_end_paste(vt_);
}

// Sends input as it stands, past libvterm's key encoding, for sequences it would not produce
// itself.
void VtermSession::send_bytes(const std::string& bytes) {
  output_callback(bytes.data(), bytes.size(), this);
}

// Feeds the screen as if the program had written the bytes; the program sees none of them, and
// they are not counted as received.
void VtermSession::inject(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermSession::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // The screen takes its new size before the program is told, so the redraw that answers the
  // signal meets the right size.
  vterm_set_size(vt_, rows, columns);
  winsize ws{};
  ws.ws_col = uint16_t(columns);
  ws.ws_row = uint16_t(rows);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

// Closing the master hangs up the terminal: the kernel sends SIGHUP to the session leader, here
// the shell, which passes it on to the job. The -1 makes take_output return at once and keeps the
// destructor from closing the descriptor again.
void VtermSession::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void VtermSession::send_signal(int signal_number) {
  if (pid_ <= 0 || exited_) return;
  kill(pid_, signal_number);
  // The shell stopped itself along with the program, so it has to be continued too, or it would no
  // longer report anything.
  if (signal_number == SIGCONT) kill(shell_, SIGCONT);
}

// A position off the screen gives a default view, and an empty cell reads as a blank, so that
// texts keep their columns.
CellView VtermSession::cell(int column, int row) {
  CellView view;
  VTermScreenCell c{};
  VTermPos pos{row - 1, column - 1};
  if (!vterm_screen_get_cell(screen_, pos, &c)) return view;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) append_utf8(view.text, c.chars[i]);
  if (view.text.empty()) view.text = " ";
  auto colour = [&](VTermColor col, bool is_default) {
    Colour out;
    out.is_default = is_default;
    // The index is read before the conversion, which turns the local copy into plain RGB. For the
    // same reason the default flags are tested on the cell's own colours.
    if (VTERM_COLOR_IS_INDEXED(&col)) out.index = col.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &col);
    out.rgb = uint32_t(col.rgb.red) << 16 | uint32_t(col.rgb.green) << 8 | col.rgb.blue;
    return out;
  };
  view.foreground = colour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
  view.background = colour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
  view.bold = c.attrs.bold;
  view.blink = c.attrs.blink;
  view.reverse = c.attrs.reverse;
  return view;
}

std::string VtermSession::text(int column, int row, int width) {
  std::string out;
  // Stops at the right edge, so the result may hold fewer cells than asked for.
  for (int i = 0; i < width && column + i <= columns_; ++i) out += cell(column + i, row).text;
  return out;
}

std::string VtermSession::row_text(int row) {
  std::string line = text(1, row, columns_);
  size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

std::string VtermSession::screen_text() {
  std::string out;
  for (int row = 1; row <= rows_; ++row) out += row_text(row) + "\n";
  return out;
}

bool VtermSession::find(const std::string& wanted, int* column, int* row) {
  for (int r = 1; r <= rows_; ++r) {
    // The full row is searched, trailing blanks included, so `wanted` may end in blanks.
    std::string line = text(1, r, columns_);
    size_t at = line.find(wanted);
    if (at == std::string::npos) continue;
    if (row) *row = r;
    if (column) {  // cells before it, counting UTF-8 characters
      int cells = 0;
      // `at` is a byte offset, so continuation bytes are not counted. With a three-byte line
      // character and a blank before the match, `at` is 4 and the column is 3.
      for (size_t i = 0; i < at; ++i)
        if ((uint8_t(line[i]) & 0xC0) != 0x80) ++cells;
      *column = cells + 1;
    }
    return true;
  }
  return false;
}

VTermPos VtermSession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos;
}

// Read through the slave end that this object keeps open, so it does not depend on the program
// still running.
termios VtermSession::settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

// Takes up at most one change of the shell's state without blocking. Once the shell has been
// reaped nothing more is asked, because its id may then belong to another process.
void VtermSession::check_child() {
  if (shell_ <= 0 || exited_) return;
  int status = 0;
  pid_t r = waitpid(shell_, &status, WNOHANG | WUNTRACED | WCONTINUED);
  if (r != shell_) return;
  if (WIFEXITED(status)) {
    exited_ = true;
    exit_status_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exited_ = true;
    exit_signal_ = WTERMSIG(status);
  } else if (WIFSTOPPED(status)) {
    stopped_ = true;
  } else if (WIFCONTINUED(status)) {
    stopped_ = false;
  }
}

// Waits up to `wait_ms` for the first bytes, then reads until the terminal has no more. The result
// says that something was read, even if all of it was held back as a possible start of the marker.
bool VtermSession::take_output(int wait_ms) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return false;
  bool any = false;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    last_output_at_ = now_seconds();
    std::string bytes = held_back_ + std::string(buffer, size_t(n));
    held_back_.clear();
    if (!marker_.empty()) {
      size_t at = bytes.find(marker_);
      if (at != std::string::npos) {
        // Cut out before the counting and the drawing, so the marker shows up neither in the byte
        // count nor in the kept output.
        bytes.erase(at, marker_.size());
        marker_.clear();
      } else {
        // The marker may come split across reads: its start waits for the rest.
        size_t keep = std::min(bytes.size(), marker_.size() - 1);
        while (keep > 0 && bytes.compare(bytes.size() - keep, keep, marker_, 0, keep) != 0) --keep;
        // `keep` is the longest end of the data that could begin the marker: after "abc" and the
        // marker's first three bytes, "abc" goes on and three bytes wait for the next read.
        held_back_ = bytes.substr(bytes.size() - keep);
        bytes.resize(bytes.size() - keep);
      }
    }
    bytes_received_ += bytes.size();
    if (kept_output_) kept_output_->append(bytes);
    vterm_input_write(vt_, bytes.data(), bytes.size());
    any = true;
  }
  return any;
}

// Output and child state are brought up to date before each test of the condition, and it is
// tested at least once even with no time allowed. The waits are cut to 10 ms because a stop or an
// end need not show up as output.
bool VtermSession::wait_until(const std::function<bool()>& condition, int timeout_ms) {
  uint64_t deadline = now_ms() + uint64_t(timeout_ms);
  for (;;) {
    take_output(0);
    check_child();
    if (condition()) return true;
    uint64_t now = now_ms();
    if (now >= deadline) return false;
    take_output(int(std::min<uint64_t>(deadline - now, 10)));
  }
}

bool VtermSession::wait_for_text(int column, int row, const std::string& wanted, int timeout_ms) {
  // Counts characters, not bytes, since text() takes its width in cells.
  int width = 0;
  for (char ch : wanted)
    if ((uint8_t(ch) & 0xC0) != 0x80) ++width;
  return wait_until([&] { return text(column, row, width) == wanted; }, timeout_ms);
}

bool VtermSession::wait_for_exit(int timeout_ms) {
  return wait_until([&] { return exited_; }, timeout_ms);
}

bool VtermSession::wait_for_stop(int timeout_ms) {
  return wait_until([&] { return stopped_; }, timeout_ms);
}

// Asleep is more than a count that stood still: a program that was woken
// and waits for the processor, or is preempted in the middle of a pass,
// changes no count either. So it must be in an interruptible sleep with
// every byte sent to it read, and every byte it wrote taken in.
bool VtermSession::asleep_now() {
  if (process_state(pid_) != 'S') return false;
  int unread = 0;
  if (slave_ >= 0 && ioctl(slave_, FIONREAD, &unread) == 0 && unread > 0) return false;
  int unseen = 0;
  if (master_ >= 0 && ioctl(master_, FIONREAD, &unseen) == 0 && unseen > 0) return false;
  return true;
}

// Succeeds once the count of voluntary switches has stood still for `quiet_ms` and asleep_now
// agrees. Each change restarts the quiet time, so a program that keeps waking runs into the
// timeout. A program that ended gives false.
bool VtermSession::wait_until_asleep(int quiet_ms, int timeout_ms) {
  uint64_t start = now_ms(), deadline = start + uint64_t(timeout_ms);
  long long last = voluntary_switches(pid_);
  uint64_t since = start;
  for (;;) {
    take_output(10);
    check_child();
    long long switches = voluntary_switches(pid_);
    uint64_t now = now_ms();
    if (exited_ || switches < 0) return false;
    if (switches != last) {
      last = switches;
      since = now;
    } else if (now - since >= uint64_t(quiet_ms) && asleep_now()) {
      return true;
    }
    if (now >= deadline) return false;
  }
}

bool VtermSession::wait_until_asleep(int quiet_ms, int timeout_ms, double* fell_asleep) {
  const double start = now_seconds(), deadline = start + timeout_ms / 1e3;
  long long last = voluntary_switches(pid_);
  double since = start;
  *fell_asleep = start;
  for (;;) {
    // Close samples for a while after each change, then one a millisecond.
    const double now = now_seconds();
    // Without a wait the samples lie close together, which keeps the recorded moment near the real
    // one for the first 20 ms after a change.
    take_output(now - since < 0.02 ? 0 : 1);
    check_child();
    const long long switches = voluntary_switches(pid_);
    const double seen = now_seconds();
    if (exited_ || switches < 0) return false;
    if (switches != last) {
      last = switches;
      since = *fell_asleep = seen;
    } else if (seen - since >= quiet_ms / 1e3 && asleep_now()) {
      return true;
    }
    if (seen >= deadline) return false;
  }
}

// First takes output until a wait of `quiet_ms` brings none, then writes a marker into the
// terminal behind the program's output and reads until it comes back. The wait for the marker may
// last five seconds beyond the timeout.
void VtermSession::settle(int quiet_ms, int timeout_ms) {
  uint64_t deadline = now_ms() + uint64_t(timeout_ms);
  while (now_ms() < deadline && take_output(quiet_ms)) check_child();
  check_child();
  // A quiet while proves nothing on a loaded machine, where the terminal's
  // queue may pass bytes on late: a marker written behind everything the
  // program wrote comes out after all of it.
  if (slave_ < 0 || master_ < 0) return;
  // The number makes each marker different, so one that arrives late is not taken for the next.
  marker_ = "\x1b_relkit-settled-" + std::to_string(++markers_sent_) + "\x1b\\";
  const std::string marker = marker_;
  if (write(slave_, marker.data(), marker.size()) != ssize_t(marker.size())) {
    marker_.clear();
    return;
  }
  while (!marker_.empty() && now_ms() < deadline + 5000) take_output(10);
  marker_.clear();
  // With the marker given up, these bytes count as ordinary output and must still reach the
  // screen, in their old place before anything read later.
  if (!held_back_.empty()) {  // never was the marker's start
    bytes_received_ += held_back_.size();
    if (kept_output_) kept_output_->append(held_back_);
    vterm_input_write(vt_, held_back_.data(), held_back_.size());
    held_back_.clear();
  }
}

}  // namespace e2e
