#include "common/genutil.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <type_traits>

#include "common/fileutil.h"
#include "platform/pc.h"

// A printf format whose one argument is err_header_version; while it is null the report has no
// heading. file_bug sets both just before it reports.
const char* err_header_string = nullptr;
const char* err_header_version = nullptr;
FILE* log_file = nullptr;
// Must stay 0 until log_file is usable: openfile logs its own attempt, even when the file being
// opened is the log.
int16_t log_file_open = 0;

// Number of entries of the runtime's error-text table.
static constexpr int kErrorTextCount = 134;

// With `args`, `detail` is a printf format and its result is cut at 1023 characters; with null
// `args` it is finished text and is shown unchanged.
[[noreturn]] static void report_and_exit(const char* message, const char* detail, va_list* args) {
  // Taken before anything else, since the screen calls below may change errno.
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
  // A number outside the table leaves the line out; 0 still prints one.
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

// The result is the caller's to release with free_ptr, and `old` must not be used afterwards. A
// null text just releases `old`, while an empty one gets a block of one byte.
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

// Nothing is carried over from `old`, so it can go first, before the new zero-filled block is
// taken. Size 0 releases `old` and returns null.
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
  enum Flag : unsigned { kLeft = 1, kZero = 2, kPlus = 4, kSpace = 8, kAlt = 16 };
  unsigned flags = 0;
  int width = 0;
  int precision = -1;
  enum Length { kInt, kChar, kShort, kLong, kLongLong, kSize, kMax, kDiff } length = kInt;
  bool left() const { return flags & kLeft; }
  bool zero() const { return flags & kZero; }
  bool alt() const { return flags & kAlt; }
};

// The flag each byte stands for after a '%' (0 for none): one look-up a byte.
struct FlagTable {
  unsigned char of[256] = {};
  constexpr FlagTable() {
    set('-', Spec::kLeft);
    set('0', Spec::kZero);
    set('+', Spec::kPlus);
    set(' ', Spec::kSpace);
    set('#', Spec::kAlt);
  }
  constexpr void set(char c, unsigned flag) { of[static_cast<unsigned char>(c)] = static_cast<unsigned char>(flag); }
};
constexpr FlagTable kFlags;

// An entry's bytes so far, in a buffer kept between entries: each piece is
// one bounds check, the buffer growing only for a longer entry. Past every
// piece taken there are kSlack more bytes that may be written (what lands
// there is overwritten by the next piece or never sent), so a short run is
// a few whole-word stores.
class Out {
 public:
  static constexpr size_t kSlack = 16;
  explicit Out(std::string* buffer)
      : buffer_(buffer), begin_(&(*buffer)[0]), at_(begin_), end_(begin_ + buffer->size()) {}
  char* room(size_t count) {
    if (count + kSlack > size_t(end_ - at_)) grow(count);
    char* at = at_;
    at_ += count;
    return at;
  }
  void put(const char* bytes, size_t count) { memcpy(room(count), bytes, count); }
  void put(char c) { *room(1) = c; }
  char* data() { return begin_; }
  size_t size() const { return size_t(at_ - begin_); }
  void resize(size_t size) {
    if (size > this->size()) room(size - this->size());
    at_ = begin_ + size;
  }

 private:
  void grow(size_t count) {
    const size_t used = size();
    buffer_->resize(std::max(2 * buffer_->size(), used + count + kSlack));
    begin_ = &(*buffer_)[0];
    at_ = begin_ + used;
    end_ = begin_ + buffer_->size();
  }

  std::string* buffer_;
  char* begin_;
  char* at_;
  char* end_;
};

// `count` bytes of `c` from `at`, inside a room: up to 16 are two stores
// of a word, the bytes after the run landing in the room or its slack.
void fill(char* at, int count, char c) {
  static_assert(Out::kSlack >= 16, "a short run's words fit in the slack");
  if (count <= 16) {
    const uint64_t word = 0x0101010101010101ull * static_cast<unsigned char>(c);
    memcpy(at, &word, 8);
    memcpy(at + 8, &word, 8);
  } else {
    memset(at, c, size_t(count));
  }
}

// A field whose `size` bytes `body(at)` writes in their place, padded with
// spaces to the width: one room for the whole field. A body may write up to
// 16 bytes past any byte it owns; the padding after it is written last.
template <class Body>
void put_field(Out* out, const Spec& spec, int size, const Body& body) {
  if (spec.width <= size) {
    body(out->room(size_t(size)));
    return;
  }
  const int padding = spec.width - size;
  char* at = out->room(size_t(spec.width));
  if (spec.left()) {
    body(at);
    fill(at + size, padding, ' ');
  } else {
    fill(at, padding, ' ');
    body(at + padding);
  }
}

// "00" to "99": a decimal number is written two digits a step.
struct DigitPairs {
  char at[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      at[2 * i] = char('0' + i / 10);
      at[2 * i + 1] = char('0' + i % 10);
    }
  }
};
constexpr DigitPairs kPairs;

int decimal_size(unsigned long long value) {
  for (int n = 1;; n += 4, value /= 10000) {
    if (value < 10) return n;
    if (value < 100) return n + 1;
    if (value < 1000) return n + 2;
    if (value < 10000) return n + 3;
  }
}

// The digits of `value` (none for 0), written backwards into their place:
// the last one just before `end`.
inline __attribute__((always_inline)) void put_digits(char* end, unsigned long long value, char conversion) {
  if (conversion == 'o') {
    for (; value; value >>= 3) *--end = char('0' + (value & 7));
  } else if (conversion == 'x' || conversion == 'X') {
    const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    for (; value; value >>= 4) *--end = symbols[value & 15];
  } else {
    for (; value >= 100; value /= 100) {
      end -= 2;
      memcpy(end, &kPairs.at[2 * (value % 100)], 2);
    }
    if (value >= 10)
      memcpy(end - 2, &kPairs.at[2 * value], 2);
    else if (value)
      end[-1] = char('0' + value);
  }
}

// `value` in the base of `conversion` after `sign` (a byte, or 0 for none).
void put_unsigned(Out* out, const Spec& spec, unsigned long long value, char conversion, char sign) {
  const bool hex = conversion == 'x' || conversion == 'X';
  int digits = 0;
  if (value) {
    const int bits = 64 - __builtin_clzll(value);
    digits = hex ? (bits + 3) / 4 : conversion == 'o' ? (bits + 2) / 3 : decimal_size(value);
  }
  // A zero is "0" unless the precision is 0; "#o" leads with a 0. The
  // bytes between the prefix and the digits are all zeros.
  int body = digits ? digits : spec.precision != 0;
  if (conversion == 'o' && spec.alt() && (value != 0 || body == 0)) ++body;
  char prefix[2] = {sign, 0};
  int prefix_size = sign ? 1 : 0;
  if (hex && spec.alt() && value != 0) {
    prefix[0] = '0';
    prefix[1] = conversion;
    prefix_size = 2;
  }
  int size = prefix_size + std::max(body, spec.precision);
  if (spec.zero() && !spec.left() && spec.precision < 0 && spec.width > size) size = spec.width;
  put_field(out, spec, size, [&](char* at) {
    memcpy(at, prefix, 2);
    fill(at + prefix_size, size - prefix_size - digits, '0');
    put_digits(at + size, value, conversion);
  });
}

// The pieces of a conversion's spec from `p` on, each answering where it
// stopped: its flags, a count in digits (added to `*value`), its length.
const char* read_flags(const char* p, Spec* spec) {
  for (; unsigned flag = kFlags.of[static_cast<unsigned char>(*p)]; ++p) spec->flags |= flag;
  return p;
}

const char* read_digits(const char* p, int* value) {
  for (; *p >= '0' && *p <= '9'; ++p) *value = *value * 10 + (*p - '0');
  return p;
}

const char* read_length(const char* p, Spec* spec) {
  if (*p == 'h') spec->length = *++p == 'h' ? (++p, Spec::kChar) : Spec::kShort;
  else if (*p == 'l') spec->length = *++p == 'l' ? (++p, Spec::kLongLong) : Spec::kLong;
  else if (*p == 'z') spec->length = (++p, Spec::kSize);
  else if (*p == 'j') spec->length = (++p, Spec::kMax);
  else if (*p == 't') spec->length = (++p, Spec::kDiff);
  return p;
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
    p = read_flags(p + 1, &spec);
    if (*p == '*') {
      spec.width = va_arg(args, int);
      if (spec.width < 0) {
        spec.flags |= Spec::kLeft;
        spec.width = -spec.width;
      }
      ++p;
    } else {
      p = read_digits(p, &spec.width);
    }
    if (*p == '.') {
      spec.precision = 0;
      if (*++p == '*') {
        spec.precision = va_arg(args, int);
        ++p;
      } else {
        p = read_digits(p, &spec.precision);
      }
    }
    p = read_length(p, &spec);
    unsigned long long value;
    char conversion = *p, sign = 0;
    switch (conversion) {
      case '%': out->put('%'); continue;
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
        sign = v < 0 ? '-' : spec.flags & Spec::kPlus ? '+' : spec.flags & Spec::kSpace ? ' ' : 0;
        value = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
        conversion = 'u';
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        switch (spec.length) {
          case Spec::kChar: value = (unsigned char)va_arg(args, unsigned); break;
          case Spec::kShort: value = (unsigned short)va_arg(args, unsigned); break;
          case Spec::kLong: value = va_arg(args, unsigned long); break;
          case Spec::kLongLong: value = va_arg(args, unsigned long long); break;
          case Spec::kSize: value = va_arg(args, size_t); break;
          case Spec::kMax: value = va_arg(args, uintmax_t); break;
          case Spec::kDiff: value = (unsigned long long)va_arg(args, ptrdiff_t); break;
          default: value = va_arg(args, unsigned); break;
        }
        break;
      case 'c': {
        const char c = char(va_arg(args, int));
        put_field(out, spec, 1, [c](char* at) { *at = c; });
        continue;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) text = "(null)";
        const int n = int(spec.precision < 0 ? strlen(text) : strnlen(text, size_t(spec.precision)));
        put_field(out, spec, n, [text, n](char* at) { memcpy(at, text, size_t(n)); });
        continue;
      }
      default: return false;
    }
    put_unsigned(out, spec, value, conversion, sign);
  }
  return true;
}

// Control bytes (C0, DEL, C1) as \xNN: a name holding a line feed cannot
// forge log lines, nor an escape sequence act on the terminal showing the log.
constexpr bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// One look-up a byte, for the escaping.
struct ControlTable {
  bool is[256] = {};
  constexpr ControlTable() {
    for (int c = 0; c < 256; ++c) is[c] = is_control_byte(static_cast<unsigned char>(c));
  }
};
// Built at compile time, so nothing has to run before the first log entry.
constexpr ControlTable kControl;

bool is_control(unsigned char c) { return kControl.is[c]; }

// Whether any of the eight bytes of `word` is a control byte: (c & 0x7F)
// below 0x20 (C0 and C1), or c equal to 0x7F (c ^ 0x7F is 0). Each
// subtraction sets the high bit of a byte it looks for, and of others only
// above one: exact for "any".
bool holds_control(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint64_t low = word & ~kHighs;
  const uint64_t del = word ^ (0x7F * kOnes);
  return (((low - 0x20 * kOnes) | ((del - kOnes) & ~del)) & kHighs) != 0;
}

// The first control byte of `bytes` from `from`, or `size`: eight bytes a step.
size_t first_control(const unsigned char* bytes, size_t from, size_t size) {
  uint64_t word;
  size_t i = from;
  for (; i + 8 <= size; i += 8) {
    memcpy(&word, bytes + i, 8);
    if (holds_control(word)) break;
  }
  if (i + 8 > size && size - from >= 8) {  // the rest as the last eight bytes
    memcpy(&word, bytes + size - 8, 8);
    if (!holds_control(word)) return size;
  }
  while (i < size && !is_control(bytes[i])) ++i;
  return i;
}

char* put_two_digits(char* out, int value, char lead) {
  memcpy(out, &kPairs.at[2 * (unsigned(value) % 100)], 2);
  if (value < 10) out[0] = lead;
  return out + 2;
}

// One entry, "hh:mm:ss.hh - message", as one write(2): every entry is on
// disk before the caller goes on. The message is formatted straight after
// the time; only one holding a control byte is copied again, escaped.
constexpr size_t kStampSize = 14;

// The entry's "hh:mm:ss.hh - ", the time read now.
void put_stamp(Out* line) {
  pc::DosTime t;
  pc::get_time(&t);
  char* p = put_two_digits(line->room(kStampSize), t.hour, ' ');
  *p++ = ':';
  p = put_two_digits(p, t.minute, '0');
  *p++ = ':';
  p = put_two_digits(p, t.second, '0');
  *p++ = '.';
  p = put_two_digits(p, t.hundredths, '0');
  memcpy(p, " - ", 3);
}

void write_entry(const char* format, va_list args) {
  static std::string buffer, escaped;  // kept between entries, so no allocation
  Out line(&buffer);
  put_stamp(&line);
  va_list copy;
  va_copy(copy, args);
  const bool formatted = format_message(&line, format, copy);
  va_end(copy);
  if (!formatted) {  // a conversion left to the C library, such as %f
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    line.resize(kStampSize);
    if (n > 0) {
      vsnprintf(line.room(size_t(n) + 1), size_t(n) + 1, format, args);
      line.resize(kStampSize + size_t(n));
    }
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const size_t size = line.size();
  size_t i = first_control(bytes, kStampSize, size);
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

// The literal runs and integer conversions of a LogFormat's text.
struct LogFormat::Parsed {
  struct Piece {
    std::string literal;  // written before the conversion
    Spec spec;
    char conversion = 0;  // 'u', 'x', 'X', 'o' or 'd'; 0: the literal ends the text
  };
  std::vector<Piece> pieces;
  std::string buffer;  // the entry's bytes, kept between entries
};

LogFormat::LogFormat(const char* format) : parsed_(new Parsed) {
  Parsed::Piece piece;
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || p[1] == '%') {
      if (is_control(static_cast<unsigned char>(*p))) std::abort();  // would need escaping
      piece.literal += *p;
      if (*p == '%') ++p;
      continue;
    }
    Spec& spec = piece.spec;
    p = read_flags(p + 1, &spec);
    p = read_digits(p, &spec.width);
    if (*p == '.') {
      spec.precision = 0;
      p = read_digits(p + 1, &spec.precision);
    }
    p = read_length(p, &spec);
    switch (*p) {
      case 'd':
      case 'i': piece.conversion = 'd'; break;
      case 'u':
      case 'x':
      case 'X':
      case 'o': piece.conversion = *p; break;
      default: std::abort();  // not an integer conversion: write_log_entry formats it
    }
    parsed_->pieces.push_back(piece);
    piece = Parsed::Piece();
  }
  parsed_->pieces.push_back(piece);
}

LogFormat::~LogFormat() { delete parsed_; }

void LogFormat::write(std::initializer_list<unsigned long long> values) const {
  if (!log_file_open) return;
  Out line(&parsed_->buffer);
  put_stamp(&line);
  const unsigned long long* value = values.begin();
  for (const Parsed::Piece& piece : parsed_->pieces) {
    line.put(piece.literal.data(), piece.literal.size());
    if (!piece.conversion) break;
    const unsigned long long raw = value != values.end() ? *value++ : 0;
    const Spec& spec = piece.spec;
    // Each value taken as va_arg takes the conversion's argument.
    if (piece.conversion == 'd') {
      long long v;
      switch (spec.length) {
        case Spec::kChar: v = (signed char)raw; break;
        case Spec::kShort: v = short(raw); break;
        case Spec::kInt: v = int(raw); break;
        default: v = (long long)raw; break;
      }
      const char sign = v < 0 ? '-' : spec.flags & Spec::kPlus ? '+' : spec.flags & Spec::kSpace ? ' ' : 0;
      put_unsigned(&line, spec, v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v, 'u', sign);
    } else {
      unsigned long long v;
      switch (spec.length) {
        case Spec::kChar: v = (unsigned char)raw; break;
        case Spec::kShort: v = (unsigned short)raw; break;
        case Spec::kInt: v = unsigned(raw); break;
        default: v = raw; break;
      }
      put_unsigned(&line, spec, v, piece.conversion, 0);
    }
  }
  line.put('\n');
  pc::file_write_unbuffered(log_file, line.data(), line.size());
}

// Does not test log_file_open, so it may be called only once log_file is set.
static void log_entry(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_entry(format, args);
  va_end(args);
}

// Without an open log the message is dropped silently, so callers need not check.
void write_log_entry(const char* format, ...) {
  if (!log_file_open || !format) return;
  va_list args;
  va_start(args, format);
  write_entry(format, args);
  va_end(args);
}

void open_log_file(const char* log_name) {
  static bool hooked = false;
  // The earlier log gets its closing line before it is replaced. If the new one then fails to
  // open, no log is open.
  if (log_file_open) close_log_file();
  // Not fatal: the program goes on without a log.
  FILE* f = openfile(log_name, "wt", 0);
  if (!f) return;
  // Unbuffered: each entry, built whole, goes out in one write(2).
  setvbuf(f, nullptr, _IONBF, 0);
  log_file = f;
  log_file_open = 1;
  pc::DosDate d;
  pc::get_date(&d);
  log_entry("Opened Log File %s on %d/%d/%d", log_name, d.day, d.month, d.year);
  // Registered once however often logs are opened; the one hook closes whichever log is open at
  // exit.
  if (!hooked) {
    hooked = true;
    pc::at_exit(close_log_file);
  }
}

void close_log_file() {
  // Must come before the state is cleared, or the line would be dropped. With no log open the
  // whole function does nothing, so a second call at exit does no harm.
  write_log_entry("Closing log file...");
  if (log_file_open) pc::file_close(log_file);
  log_file = nullptr;
  log_file_open = 0;
}

// The caller's buffer needs one spare byte. A position equal to the length appends; one outside
// the text changes nothing.
void chradd(char* text, int16_t position, char c) {
  int16_t length = int16_t(strlen(text));
  if (position < 0 || position > length) return;
  // The count takes in the terminator: putting 'h' at 1 in "cat" moves the three bytes "at" and
  // NUL, giving "chat". The ranges overlap, hence memmove.
  memmove(text + position + 1, text + position, size_t(length - position) + 1);
  text[position] = c;
}

// The new character overwrites the terminator, which is then written one place on, so the buffer
// needs a spare byte.
void chrcat(char* text, char c) {
  size_t length = strlen(text);
  text[length] = c;
  text[length + 1] = '\0';
}

void chrdel(char* text, int16_t position) {
  int16_t length = int16_t(strlen(text));
  if (position < 0 || position >= length) return;
  // Closes the gap with the terminator included: deleting at 1 in "chat" moves three bytes and
  // leaves "cat".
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
  // The last line has no line feed after it to trigger the comparison, so it is compared here.
  return count > widest ? count : widest;
}

// Null or empty text has height 0, and a final line feed counts as starting one more line: "a\n"
// is 2.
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
    // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // Some byte cannot be shown, so the shell's $'...' form is used, where backslash escapes stand
  // for such bytes.
  std::string out = "$'";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (size_t n = printable_sequence(text, i)) {
      // Here a backslash starts an escape and a quote ends the string, so both need a backslash of
      // their own.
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
    // Moves on by a single byte, since a valid sequence may begin right after a stray one.
    ++i;
  }
  return out + "'";
}
