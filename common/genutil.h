// General utilities: the fatal report, heap blocks that cannot fail, the
// log file, and small text and screen-size helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

typedef int16_t boolean;

// Where fatal reports ask to be sent.
constexpr const char* kBugReportAddress = "the place README.md names under \"Reporting bugs\"";

// Exit status of the fatal report: a failure to every shell and script.
constexpr int kFatalExitStatus = 2;

extern const char* err_header_string;
extern const char* err_header_version;
extern FILE* log_file;
extern int16_t log_file_open;

// Prints the fatal report on the 80 x 25 console and ends the program
// through the normal exit path. `detail` is a format for the arguments.
[[noreturn]] void bug(const char* message, const char* detail, ...)
    __attribute__((format(printf, 2, 3)));
// The same report with `detail` already formatted (no second formatting).
[[noreturn]] void bug_preformatted(const char* message, const char* detail);

// Releases `old`, then returns a heap copy of `text` (null for null).
char* create_ptr(const char* text, void* old);
// Releases `old`, then returns `size` zeroed bytes (null for 0).
void* create_ptr(uint16_t size, void* old);
inline void* create_ptr(int size, void* old) { return create_ptr(uint16_t(size), old); }
// Releases a block made by create_ptr.
void free_ptr(void* block);

void open_log_file(const char* log_name);
void write_log_entry(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A log entry's format parsed once, for an entry written many times: literal
// text and integer conversions only (d i u x X o, with flags, width,
// precision and length, no '*'; anything else ends the program at its
// construction). Each entry is byte for byte write_log_entry's with the same
// format and values, each value taken as its conversion and length take it.
class LogFormat {
 public:
  explicit LogFormat(const char* format);
  ~LogFormat();
  LogFormat(const LogFormat&) = delete;
  LogFormat& operator=(const LogFormat&) = delete;
  void write(std::initializer_list<unsigned long long> values) const;

 private:
  struct Parsed;
  Parsed* parsed_;
};
void close_log_file();

// Text helpers; positions count from 0. The caller's buffer has room for
// one more character.
void chradd(char* text, int16_t position, char c);
void chrcat(char* text, char c);
void chrdel(char* text, int16_t position);

int16_t get_screenwidth();
int16_t get_screenheight();
int16_t w_strlen(const char* text);
int16_t w_strhgt(const char* text);

// Whether a terminal shows every byte of `text` as a character: no control
// byte, no C1 control, no bidirectional control (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069), no byte that starts no UTF-8 character.
bool shows_plainly(const std::string& text);
// Text as a shell would take it back, as coreutils quotes what it echoes:
// 'text' ('\'' for a quote), and $'...' with escapes where it holds a byte
// a terminal would act on, so the text cannot drive the terminal.
std::string quoted(const std::string& text);
