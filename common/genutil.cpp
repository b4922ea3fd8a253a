#include "common/genutil.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/fileutil.h"
#include "platform/pc.h"

const char* err_header_string = nullptr;
const char* err_header_version = nullptr;
FILE* log_file = nullptr;
int16_t log_file_open = 0;

// Number of entries of the runtime's error-text table.
static constexpr int kErrorTextCount = 134;

[[noreturn]] static void report_and_exit(const char* message, const char* detail, va_list* args) {
  int saved_errno = errno;
  pc::set_text_mode(pc::kModeC80);
  pc::clrscr();
  if (err_header_string) {
    pc::cprintf(err_header_string, err_header_version);
    pc::cprintf("\n");
  }
  pc::cprintf("An error has occured.  You should record this information along with\n");
  pc::cprintf("conditions before the crash (filenames, actions, etc...), system info\n");
  pc::cprintf("(CPU type, OS, memory, etc...) and send a bug report to...\n");
  pc::cprintf("                 %s\n\n", kBugReportAddress);
  pc::cprintf("farheapcheck() = %1d   farcoreleft = %ld\n", pc::heap_check(),
              long(int32_t(pc::heap_free_bytes())));
  if (saved_errno >= 0 && saved_errno < kErrorTextCount)
    pc::cprintf("System Error Code = %s (%d)\n\n", strerror(saved_errno), saved_errno);
  pc::cprintf("BUG: %s\n", message ? message : "");
  if (detail) {
    pc::cprintf("    ");
    if (args) {
      char text[1024];
      vsnprintf(text, sizeof text, detail, *args);
      pc::console_write(text, strlen(text));
    } else {
      pc::console_write(detail, strlen(detail));
    }
  }
  pc::cprintf("\n\n\n");
  pc::exit_process(kFatalExitStatus);
}

void bug(const char* message, const char* detail, ...) {
  va_list args;
  va_start(args, detail);
  report_and_exit(message, detail, &args);
}

void bug_preformatted(const char* message, const char* detail) {
  report_and_exit(message, detail, nullptr);
}

char* create_ptr(const char* text, void* old) {
  if (!text) {
    free_ptr(old);
    return nullptr;
  }
  // Copied before `old` goes, so a text that lies inside `old` stays readable.
  size_t n = strlen(text) + 1;
  char* block = static_cast<char*>(pc::heap_alloc(n));
  if (!block) bug("Could not allocate memory for pointer!", "create_ptr() - *temp_ptr (%d)", int(n));
  memcpy(block, text, n);
  free_ptr(old);
  return block;
}

void* create_ptr(uint16_t size, void* old) {
  if (old) pc::heap_free(old);
  if (size == 0) return nullptr;
  void* block = pc::heap_alloc(size);
  if (!block) bug("Could not allocate memory for pointer!", "create_ptr() - *temp_ptr (%d)", int(size));
  memset(block, 0, size);
  return block;
}

void free_ptr(void* block) { pc::heap_free(block); }

// Control bytes (C0, DEL, C1) as \xNN: a name holding a line feed cannot
// forge log lines, nor an escape sequence act on the terminal showing the log.
static bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

static void write_entry(const char* format, va_list args) {
  pc::DosTime t;
  pc::get_time(&t);
  fprintf(log_file, "%2d:%02d:%02d.%02d - ", t.hour, t.minute, t.second, t.hundredths);
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string large;
  const char* text = small;
  if (n >= int(sizeof small)) {
    large.resize(size_t(n) + 1);
    vsnprintf(&large[0], large.size(), format, args);
    text = large.c_str();
  }
  int run = 0;  // start of the bytes not written yet
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!is_control(c)) continue;
    fwrite(text + run, 1, size_t(i - run), log_file);
    fprintf(log_file, "\\x%02X", unsigned(c));
    run = i + 1;
  }
  if (n > run) fwrite(text + run, 1, size_t(n - run), log_file);
  fputs("\n", log_file);
  fflush(log_file);
}

static void log_entry(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_entry(format, args);
  va_end(args);
}

void write_log_entry(const char* format, ...) {
  if (!log_file_open || !format) return;
  va_list args;
  va_start(args, format);
  write_entry(format, args);
  va_end(args);
}

void open_log_file(const char* log_name) {
  static bool hooked = false;
  if (log_file_open) close_log_file();
  FILE* f = openfile(log_name, "wt", 0);
  if (!f) return;
  log_file = f;
  log_file_open = 1;
  pc::DosDate d;
  pc::get_date(&d);
  log_entry("Opened Log File %s on %d/%d/%d", log_name, d.day, d.month, d.year);
  if (!hooked) {
    hooked = true;
    pc::at_exit(close_log_file);
  }
}

void close_log_file() {
  write_log_entry("Closing log file...");
  if (log_file_open) pc::file_close(log_file);
  log_file = nullptr;
  log_file_open = 0;
}

void chradd(char* text, int16_t position, char c) {
  int16_t length = int16_t(strlen(text));
  if (position < 0 || position > length) return;
  memmove(text + position + 1, text + position, size_t(length - position) + 1);
  text[position] = c;
}

void chrcat(char* text, char c) {
  size_t length = strlen(text);
  text[length] = c;
  text[length + 1] = '\0';
}

void chrdel(char* text, int16_t position) {
  int16_t length = int16_t(strlen(text));
  if (position < 0 || position >= length) return;
  memmove(text + position, text + position + 1, size_t(length - position));
}

int16_t get_screenwidth() { return int16_t(pc::screen_columns()); }
int16_t get_screenheight() { return int16_t(pc::screen_rows()); }

int16_t w_strlen(const char* text) {
  if (!text) return 0;
  int16_t count = 0, widest = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      if (count > widest) widest = count;
      count = 0;
    }
    ++count;
  }
  return count > widest ? count : widest;
}

int16_t w_strhgt(const char* text) {
  if (!text || !*text) return 0;
  int16_t lines = 1;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++lines;
  return lines;
}

// ---- Text shown to a terminal ---------------------------------------------

namespace {

// A UTF-8 sequence starting at `text[i]` that a terminal shows as a
// character: its length, or 0 for a stray byte or a C1 control (U+0080 to
// U+009F, which some terminals act on).
size_t printable_sequence(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c >= 0x20 && c < 0x7F) return 1;
  size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  uint32_t code = c & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code >= 0x80 && code <= 0x9F ? 0 : length;
}

}  // namespace

bool shows_plainly(const std::string& text) {
  for (size_t i = 0, n; i < text.size(); i += n)
    if ((n = printable_sequence(text, i)) == 0) return false;
  return true;
}

std::string quoted(const std::string& text) {
  if (shows_plainly(text)) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::string out = "$'";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (size_t n = printable_sequence(text, i)) {
      if (c == '\'' || c == '\\') out += '\\';
      out.append(text, i, n);
      i += n;
      continue;
    }
    const char* named = nullptr;
    switch (c) {
      case '\a': named = "\\a"; break;
      case '\b': named = "\\b"; break;
      case '\t': named = "\\t"; break;
      case '\n': named = "\\n"; break;
      case '\v': named = "\\v"; break;
      case '\f': named = "\\f"; break;
      case '\r': named = "\\r"; break;
      case 0x1B: named = "\\e"; break;
    }
    char escape[8];
    snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
    out += named ? named : escape;
    ++i;
  }
  return out + "'";
}
