#include "common/genutil.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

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

namespace {

// printf's integer, character and text conversions, formatted here: an entry
// is built in one buffer and handed to the stream whole.
struct Spec {
  bool left = false, zero = false, plus = false, space = false, alt = false;
  int width = 0;
  int precision = -1;
  enum Length { kInt, kChar, kShort, kLong, kLongLong, kSize, kMax, kDiff } length = kInt;
};

// An entry's bytes so far, in a buffer kept between entries: each piece is
// a bounds check and a copy, the buffer growing only for a longer entry.
class Out {
 public:
  explicit Out(std::string* buffer) : buffer_(buffer) {}
  char* room(size_t count) {
    if (size_ + count > buffer_->size()) buffer_->resize(std::max(2 * buffer_->size(), size_ + count));
    char* at = &(*buffer_)[size_];
    size_ += count;
    return at;
  }
  void put(const char* bytes, size_t count) { memcpy(room(count), bytes, count); }
  void put(char c) { *room(1) = c; }
  void fill(size_t count, char c) { memset(room(count), c, count); }
  char* data() { return &(*buffer_)[0]; }
  size_t size() const { return size_; }
  void resize(size_t size) {
    if (size > size_) room(size - size_);
    size_ = size;
  }

 private:
  std::string* buffer_;
  size_t size_ = 0;
};

void pad(Out* out, int count, char c) {
  if (count > 0) out->fill(size_t(count), c);
}

// `body` (digits or text) after `prefix` (a sign, "0x"), padded to the width.
void put_field(Out* out, const Spec& spec, const char* prefix, const char* body, int body_size,
               bool numeric) {
  const int prefix_size = prefix[0] ? int(strlen(prefix)) : 0;
  int zeros = 0;
  if (numeric && spec.precision > body_size) zeros = spec.precision - body_size;
  const int size = prefix_size + zeros + body_size;
  if (numeric && spec.zero && !spec.left && spec.precision < 0 && spec.width > size)
    zeros += spec.width - size;
  const int fill = spec.width - (prefix_size + zeros + body_size);
  if (!spec.left) pad(out, fill, ' ');
  out->put(prefix, size_t(prefix_size));
  pad(out, zeros, '0');
  out->put(body, size_t(body_size));
  if (spec.left) pad(out, fill, ' ');
}

void put_unsigned(Out* out, const Spec& spec, unsigned long long value, char conversion,
                  const char* sign) {
  char digits[32];
  int n = 0;
  const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
  const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // Each base its own loop: a division by a constant is a multiplication,
  // by a variable a slow divide for every digit.
  if (base == 10)
    for (unsigned long long v = value; v; v /= 10) digits[n++] = char('0' + v % 10);
  else
    for (unsigned long long v = value; v; v >>= (base == 16 ? 4 : 3)) digits[n++] = symbols[v & (base - 1)];
  if (value == 0 && spec.precision != 0) digits[n++] = '0';
  if (conversion == 'o' && spec.alt && (n == 0 || digits[n - 1] != '0')) digits[n++] = '0';
  char body[32];
  for (int i = 0; i < n; ++i) body[i] = digits[n - 1 - i];
  const char* prefix = sign;
  if (spec.alt && value != 0 && conversion == 'x') prefix = "0x";
  if (spec.alt && value != 0 && conversion == 'X') prefix = "0X";
  put_field(out, spec, prefix, body, n, true);
}

// The message of `format` and `args` into `out`; false (args then partly
// taken) at a conversion this does not format, such as a floating one.
bool format_message(Out* out, const char* format, va_list args) {
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      const char* run = p;
      p = strchrnul(p, '%') - 1;
      out->put(run, size_t(p - run + 1));
      continue;
    }
    Spec spec;
    for (++p;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '0') spec.zero = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.space = true;
      else if (*p == '#') spec.alt = true;
      else break;
    }
    if (*p == '*') {
      spec.width = va_arg(args, int);
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++p;
    } else {
      for (; *p >= '0' && *p <= '9'; ++p) spec.width = spec.width * 10 + (*p - '0');
    }
    if (*p == '.') {
      spec.precision = 0;
      if (*++p == '*') {
        spec.precision = va_arg(args, int);
        ++p;
      } else {
        for (; *p >= '0' && *p <= '9'; ++p) spec.precision = spec.precision * 10 + (*p - '0');
      }
    }
    if (*p == 'h') spec.length = *++p == 'h' ? (++p, Spec::kChar) : Spec::kShort;
    else if (*p == 'l') spec.length = *++p == 'l' ? (++p, Spec::kLongLong) : Spec::kLong;
    else if (*p == 'z') spec.length = (++p, Spec::kSize);
    else if (*p == 'j') spec.length = (++p, Spec::kMax);
    else if (*p == 't') spec.length = (++p, Spec::kDiff);
    switch (*p) {
      case '%': out->put('%'); break;
      case 'd':
      case 'i': {
        long long v;
        switch (spec.length) {
          case Spec::kChar: v = (signed char)va_arg(args, int); break;
          case Spec::kShort: v = short(va_arg(args, int)); break;
          case Spec::kLong: v = va_arg(args, long); break;
          case Spec::kLongLong: v = va_arg(args, long long); break;
          case Spec::kSize: v = va_arg(args, std::make_signed_t<size_t>); break;
          case Spec::kMax: v = va_arg(args, intmax_t); break;
          case Spec::kDiff: v = va_arg(args, ptrdiff_t); break;
          default: v = va_arg(args, int); break;
        }
        const char* sign = v < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
        put_unsigned(out, spec, v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v, 'u', sign);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v;
        switch (spec.length) {
          case Spec::kChar: v = (unsigned char)va_arg(args, unsigned); break;
          case Spec::kShort: v = (unsigned short)va_arg(args, unsigned); break;
          case Spec::kLong: v = va_arg(args, unsigned long); break;
          case Spec::kLongLong: v = va_arg(args, unsigned long long); break;
          case Spec::kSize: v = va_arg(args, size_t); break;
          case Spec::kMax: v = va_arg(args, uintmax_t); break;
          case Spec::kDiff: v = (unsigned long long)va_arg(args, ptrdiff_t); break;
          default: v = va_arg(args, unsigned); break;
        }
        put_unsigned(out, spec, v, *p, "");
        break;
      }
      case 'c': {
        const char c = char(va_arg(args, int));
        put_field(out, spec, "", &c, 1, false);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) text = "(null)";
        int n = 0;
        while ((spec.precision < 0 || n < spec.precision) && text[n]) ++n;
        put_field(out, spec, "", text, n, false);
        break;
      }
      default: return false;
    }
  }
  return true;
}

// Control bytes (C0, DEL, C1) as \xNN: a name holding a line feed cannot
// forge log lines, nor an escape sequence act on the terminal showing the log.
constexpr bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// One look-up a byte, for the scan of every entry.
struct ControlTable {
  bool is[256] = {};
  constexpr ControlTable() {
    for (int c = 0; c < 256; ++c) is[c] = is_control_byte(static_cast<unsigned char>(c));
  }
};
constexpr ControlTable kControl;

bool is_control(unsigned char c) { return kControl.is[c]; }

char* put_two_digits(char* out, int value, char lead) {
  *out++ = value >= 10 ? char('0' + value / 10 % 10) : lead;
  *out++ = char('0' + value % 10);
  return out;
}

// One entry, "hh:mm:ss.hh - message", as one write(2): every entry is on
// disk before the caller goes on. The message is formatted straight after
// the time; only one holding a control byte is copied again, escaped.
void write_entry(const char* format, va_list args) {
  static std::string buffer, escaped;  // kept between entries, so no allocation
  pc::DosTime t;
  pc::get_time(&t);
  char stamp[14];
  char* p = put_two_digits(stamp, t.hour, ' ');
  *p++ = ':';
  p = put_two_digits(p, t.minute, '0');
  *p++ = ':';
  p = put_two_digits(p, t.second, '0');
  *p++ = '.';
  p = put_two_digits(p, t.hundredths, '0');
  memcpy(p, " - ", 3);
  Out line(&buffer);
  line.put(stamp, sizeof stamp);
  va_list copy;
  va_copy(copy, args);
  const bool formatted = format_message(&line, format, copy);
  va_end(copy);
  if (!formatted) {  // a conversion left to the C library, such as %f
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    line.resize(sizeof stamp);
    if (n > 0) {
      vsnprintf(line.room(size_t(n) + 1), size_t(n) + 1, format, args);
      line.resize(sizeof stamp + size_t(n));
    }
  }
  size_t i = sizeof stamp;
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const size_t size = line.size();
  while (i < size && !is_control(bytes[i])) ++i;
  if (i == size) {
    line.put('\n');
    pc::file_write_unbuffered(log_file, line.data(), line.size());
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    escaped.assign(line.data(), i);
    for (; i < size; ++i) {
      const unsigned char c = bytes[i];
      if (!is_control(c)) {
        escaped.push_back(char(c));
        continue;
      }
      const char code[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      escaped.append(code, 4);
    }
    escaped.push_back('\n');
    pc::file_write_unbuffered(log_file, escaped.data(), escaped.size());
  }
}

}  // namespace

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
  // Unbuffered: each entry, built whole, goes out in one write(2).
  setvbuf(f, nullptr, _IONBF, 0);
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

// The bidirectional controls (Unicode's Bidi_Control): shown as nothing,
// they reorder the text around them, so a name could read as another.
bool is_bidi_control(uint32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

// A UTF-8 sequence starting at `text[i]` that a terminal shows as a
// character: its length, or 0 for a stray byte, a C1 control (U+0080 to
// U+009F, which some terminals act on) or a bidirectional control.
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
  return (code >= 0x80 && code <= 0x9F) || is_bidi_control(code) ? 0 : length;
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
