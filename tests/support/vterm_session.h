// A program run in a pseudo-terminal whose other end is a libvterm screen:
// the end-to-end tests start the real binary, type and click through
// libvterm (so the bytes follow the modes the program set) and read back
// the screen as a person would see it. Waiting is always for a condition,
// with a time-out.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct Launch {
  std::string program;               // path of the binary to run
  std::vector<std::string> args;
  std::function<int()> body;         // instead of `program`: run this in the child
  int columns = 80;
  int rows = 50;
  std::string term = "xterm-256color";  // empty: TERM unset
  std::string directory;             // working directory; empty: this one
  std::vector<std::string> env;      // NAME=value, added or replacing
  std::string screen_before;         // text on the screen before the start ("\r\n" ends lines)
};

struct Colour {
  bool is_default = true;
  int index = -1;      // palette index, -1 for a direct RGB colour
  uint32_t rgb = 0;    // 0xRRGGBB as libvterm's palette has it
};

struct CellView {
  std::string text;    // UTF-8, " " for an empty cell
  Colour foreground, background;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// How the tests start a program: `program` with `args` in `directory`, on
// an 80 x 50 xterm-256color in the locale C.UTF-8, the user's state folder
// `state` in `directory`.
Launch program_in(const std::string& program, const std::string& directory,
                  std::vector<std::string> args = {});

// The colour an xterm shows for a 256-colour index.
uint32_t xterm_rgb(int index);

class VtermSession {
 public:
  explicit VtermSession(const Launch& launch);
  ~VtermSession();  // kills the program if it still runs
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // ---- Input through libvterm; columns and rows count from 1 -----------------
  void key(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void character(uint32_t c, VTermModifier modifiers = VTERM_MOD_NONE);
  void type(const std::string& text);  // UTF-8, one character at a time
  // A paste of `text` (UTF-8), in brackets where the program asked for them.
  void paste(const std::string& text);
  void mouse_move(int column, int row, VTermModifier modifiers = VTERM_MOD_NONE);
  void mouse_button(int button, bool pressed, VTermModifier modifiers = VTERM_MOD_NONE);  // 1 left, 2 middle, 3 right
  void send_bytes(const std::string& bytes);  // straight to the program
  void resize(int columns, int rows);
  // Output from elsewhere (another program on the same terminal).
  void inject(const std::string& bytes);
  void send_signal(int signal_number);
  // The terminal goes, as when its window is closed: the program's side
  // reads end and writes fail; the kernel and the shell send SIGHUP. The
  // screen shows nothing new after it.
  void hang_up();

  // ---- The screen as it stands --------------------------------------------------
  std::string text(int column, int row, int width);
  std::string row_text(int row);  // without trailing blanks
  std::string screen_text();      // every row, for failure messages
  CellView cell(int column, int row);
  bool find(const std::string& text, int* column = nullptr, int* row = nullptr);
  bool alt_screen() const { return alt_screen_; }
  bool cursor_visible() const { return cursor_visible_; }
  int mouse_mode() const { return mouse_mode_; }  // VTERM_PROP_MOUSE_*
  VTermPos cursor() const;
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  size_t bytes_received() const { return bytes_received_; }
  // Seconds on the monotonic clock at which the latest output was read.
  double last_output_at() const { return last_output_at_; }
  // Every byte received from now on is appended to `into` too (null: no more).
  void keep_output(std::string* into) { kept_output_ = into; }

  // ---- Waiting (output is taken in meanwhile); false at the time-out -------------
  bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);
  bool wait_for_text(int column, int row, const std::string& text, int timeout_ms = 5000);
  bool wait_for_exit(int timeout_ms = 5000);
  bool wait_for_stop(int timeout_ms = 5000);
  // Takes in output until none has come for `quiet_ms`, or `timeout_ms` passed,
  // and then all the program wrote so far: behind a marker written to the
  // terminal after it (which the screen never sees).
  void settle(int quiet_ms = 100, int timeout_ms = 2000);
  // Until the program has slept through `quiet_ms` without waking (its count
  // of voluntary context switches unchanged) and still sleeps, with all the
  // input sent to it read and all its output taken in meanwhile.
  bool wait_until_asleep(int quiet_ms = 200, int timeout_ms = 5000);
  // The same, sampling the count without pause while it changes: `*fell_asleep`
  // gets the time (monotonic seconds) of the last change seen, when the
  // program went to sleep.
  bool wait_until_asleep(int quiet_ms, int timeout_ms, double* fell_asleep);

  bool exited() const { return exited_; }
  bool stopped() const { return stopped_; }
  int exit_status() const { return exit_status_; }  // -1 unless it exited normally
  int exit_signal() const { return exit_signal_; }  // 0 unless a signal ended it

  // Settings of the pseudo-terminal: before the start and right now.
  const termios& initial_settings() const { return initial_settings_; }
  termios settings() const;

 private:
  static void output_callback(const char* bytes, size_t length, void* self);
  static int on_settermprop(VTermProp prop, VTermValue* value, void* self);
  bool take_output(int wait_ms);  // true when something came
  bool asleep_now();              // sleeping, all its input read, all its output taken
  void check_child();
  [[noreturn]] void run_as_shell(const Launch& launch, std::vector<char*>& argv,
                                 std::vector<char*>& envp, int report_fd);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  int slave_ = -1;  // kept open so the settings and late output outlive the program
  pid_t pid_ = -1;    // the program
  pid_t shell_ = -1;  // its parent in the pseudo-terminal's session
  int columns_, rows_;
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
  int mouse_mode_ = 0;
  size_t bytes_received_ = 0;
  double last_output_at_ = 0;
  std::string* kept_output_ = nullptr;
  std::string marker_;      // written behind the program's output, awaited by settle
  std::string held_back_;   // received bytes that may be the marker's start
  int markers_sent_ = 0;
  bool exited_ = false, stopped_ = false;
  int exit_status_ = -1, exit_signal_ = 0;
  termios initial_settings_{};
};

// A press and release of the left button at a cell, columns and rows from 1.
void click(VtermSession& s, int column, int row);

// Times a process gave up the processor to wait, so far; -1 when it is gone.
long long voluntary_switches(pid_t pid);

// Equal in what a program changes when it takes a terminal.
bool same_settings(const termios& a, const termios& b);

}  // namespace e2e
