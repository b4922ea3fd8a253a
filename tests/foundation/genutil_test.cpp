/*
 * Drives the logging, allocation, fatal-error and text helpers through their public calls and
 * compares what they leave behind: the log file's bytes, a child process's output and exit status,
 * or the returned text. The log tests share one path: open a log, write entries, close it, then
 * read the file back and cut out the lines of interest. There is one log at a time for the whole
 * process, so a test has to close its log before reading it. The headless platform supplies the
 * clock and screen and has to be installed before the code that uses them. Calls that end the
 * program run in a child, so the test process survives to inspect the result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/fileutil.h"
#include "common/genutil.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/seams.h"
#include "tests/support/case_name.h"
#include "tests/support/child.h"
#include "tests/support/scratch_dir.h"

namespace {

// gtest builds a new fixture object for each test, so the scratch folder exists before SetUp runs
// and goes away only after the test has finished with its files.
class LogTest : public ::testing::Test {
 protected:
  // Several tests below set no clock yet expect the stamp 9:05:03.07, so installing has to put the
  // clock back there, even after a test that advanced it.
  void SetUp() override { pc::headless::install(); }
  ScratchDir dir;
};

TEST_F(LogTest, EntriesHaveTimeStampsInOrderAndCloseLast) {
  // The second and third arguments come out swapped in the opening line, as 7/3/2026. The last
  // argument is hundredths of a second, printed as .07, and the hour 9 is padded with a blank so
  // that each stamp has the same width.
  pc::headless::set_wall_time(2026, 3, 7, 9, 5, 3, 7);
  open_log_file("test.log");
  write_log_entry("value %d and %s", 42, "text");
  pc::headless::advance_ms(14 * 3600 * 1000);  // 23:05:03.07
  write_log_entry("later");
  close_log_file();
  // The whole file is compared, so a stray line, a missing newline or an entry still unwritten
  // after the close would fail here.
  EXPECT_EQ(read_file("test.log"),
            " 9:05:03.07 - Opened Log File test.log on 7/3/2026\n"
            " 9:05:03.07 - value 42 and text\n"
            "23:05:03.07 - later\n"
            "23:05:03.07 - Closing log file...\n");
}

// The log formats its entries itself: each conversion the program's entries
// use, its flags, widths, precisions and lengths, and the limits of each
// type, must read as the C library writes them.
struct FormatCase {
  // Kept beside the closure so that a failing assertion can show which format it was.
  std::string format;
  std::function<void()> log;  // the entry written with the case's arguments
  std::string expected;       // what snprintf makes of them
};

// Builds the expected text with snprintf right away and defers the log call to a closure, because
// the log is opened only later, in the loop. Both get the same arguments, so the C library is the
// reference and no expected text is written by hand.
template <class... Args>
FormatCase format_case(const char* format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  // The first snprintf call only measures. The extra byte is for the terminator the second call
  // writes, and pop_back removes it again: "%d" with 42 measures 2, the string gets 3 bytes and
  // ends as "42".
  std::string expected(size_t(snprintf(nullptr, 0, format, args...)) + 1, '\0');
  snprintf(&expected[0], expected.size(), format, args...);
  expected.pop_back();
  // The closure copies the arguments, but a text argument is only a pointer. The characters it
  // points to must live until the closure has run.
  return FormatCase{format, [=] { write_log_entry(format, args...); }, expected};
#pragma GCC diagnostic pop
}

TEST_F(LogTest, EntriesAreFormattedAsTheCLibraryFormatsThem) {
  // Longer than any entry before, so the entry's buffer grows in the middle
  // of it, between one field and the next.
  const std::string long_text(70000, 'L');
  // This string and long_text are declared before the table because the cases hold pointers from
  // c_str(). Building them inside a case would leave those pointers dangling by the time the entry
  // is logged.
  const std::string middle_text(40, 'm');
  // The length modifiers cut the promoted int down: 70000 under %hd or %hu reads as 4464 (70000 -
  // 65536), and 300 under %hhd or %hhu as 44 (300 - 256).
  const FormatCase cases[] = {
      format_case("  Record %3u (0x%06lX) :Type = 0x%02X,  Size = %4lu", 7u, 0x1A2Bul, 0xFFu, 12345ul),
      format_case("%d %d %d %d", 0, -1, INT_MAX, INT_MIN),
      format_case("%ld %ld %lld %lld", LONG_MAX, LONG_MIN, LLONG_MAX, LLONG_MIN),
      format_case("%u %lu %llu %zu", UINT_MAX, ULONG_MAX, ULLONG_MAX, size_t(77)),
      format_case("%hd %hu %hhd %hhu", 70000, 70000, 300, 300),
      format_case("%x %X %#x %#X %#x %o %#o %#o", 0xbeefu, 0xbeefu, 0xbeefu, 0xbeefu, 0u, 8u, 8u, 0u),
      format_case("[%5d] [%-5d] [%05d] [%+d] [% d] [%+05d] [%-+6d]", 42, 42, -42, 42, 42, -7, 3),
      format_case("[%.3d] [%8.3d] [%-8.3x] [%.0d] [%.0u] [%08.3d]", 5, -5, 0xau, 0, 0u, 12),
      format_case("[%*d] [%-*d] [%*d] [%.*d]", 6, 1, 6, 2, -6, 3, 4, 9),
      format_case("[%s] [%8s] [%-8s] [%.2s] [%6.3s] [%.*s]", "text", "text", "text", "text", "text", 1, "xy"),
      format_case("[%c] [%3c] [%-3c] 100%% %s", 'a', 'b', 'c', ""),
      format_case("Unknown Picture = 0x%04X,  Item = '%s'", 0x12u, "Dagger"),
      // Each flag alone and together, over the widths where a field is
      // padded, exactly filled and wider than its width.
      format_case("[%1d] [%2d] [%3d] [%4d] [%-1d] [%-3d] [%-4d] [%01d] [%03d] [%04d]", 123, 123, 123, 123, 123, 123,
                  123, -123, -123, -123),
      format_case("[%-05d] [%0-5d] [%+ d] [% +d] [%+05d] [% 05d] [%-+5d] [%- 5d] [%+d] [% d]", 7, 7, 7, 7, -7, 7, 7, 7,
                  0, 0),
      // Runs of padding each side of the 16 bytes a short run is written in.
      format_case("[%15d] [%16d] [%17d] [%-16d] [%-17d] [%016d] [%017d] [%.16u] [%.17u] [%-19s] [%20c]", 7, 7, 123, 1,
                  123, -1, -12, 5u, 5u, "ab", 'c'),
      format_case("[%05.3d] [%-8.5d] [%08.0d] [%.10d] [%+.3d] [% .3d] [%3.1d] [%.1d]", 7, -7, 0, -123, 4, 4, 99999,
                  0),
      format_case("[%+u] [% u] [%+x] [% o] [%05u] [%-5u] [%5u] [%u]", 1u, 1u, 15u, 8u, 42u, 42u, 123456u, 0u),
      format_case("[%#08x] [%#-8x] [%#8X] [%#.6x] [%#x] [%#X] [%#5x] [%#05x] [%08x] [%-8X]", 0xbeefu, 0xbeefu,
                  0xbeefu, 0xbeefu, 0u, 0xABCDEFu, 0u, 0u, 0x1234u, 0xFEDu),
      format_case("[%#.5o] [%#o] [%#3o] [%#-6o] [%o] [%08o] [%.4o] [%#o] [%o]", 8u, 7u, 0u, 64u, UINT_MAX, 511u, 1u,
                  UINT_MAX, 0u),
      format_case("[%x] [%x] [%x] [%x] [%x] [%X] [%x] [%x]", 1u, 0xfu, 0x10u, 0xffu, 0x100u, 0xABCDEFu, 0x7fffffffu,
                  0x80000000u),
      // 0 with precision 0 is no digit at all; its padding and prefix stay.
      format_case("[%.0d] [%.0x] [%#.0x] [%#.0o] [%5.0d] [%-5.0u] [%+.0d] [% .0d] [%#.0X] [%.d] [%.0o]", 0, 0u, 0u,
                  0u, 0, 0u, 0, 0, 0u, 0, 0u),
      format_case("[%.0d] [%.0x] [%.0o] [%.0u]", 1, 1u, 1u, 10u),
      // Every digit count of a decimal, each side of every power of ten.
      format_case("%u %u %u %u %u %u %u %u %u %u %u %u", 9u, 10u, 99u, 100u, 999u, 1000u, 9999u, 10000u, 99999u,
                  100000u, 999999999u, 1000000000u),
      format_case("%llu %llu %llu %llu %llu %llu", 9999999999999999999ull, 10000000000000000000ull,
                  99999999999999999ull, 100000000000000000ull, 4294967296ull, 1234567890123456789ull),
      format_case("%lld %lld %lld %lld", -9223372036854775807ll, -1000000000000ll, -10ll, -9ll),
      // The limits of every length.
      format_case("%hhd %hhd %hhu %hhx %hho %hhd", SCHAR_MIN, SCHAR_MAX, UCHAR_MAX, UCHAR_MAX, UCHAR_MAX, -1),
      format_case("%hd %hd %hu %hx %ho %hd", SHRT_MIN, SHRT_MAX, USHRT_MAX, USHRT_MAX, USHRT_MAX, -1),
      format_case("%d %i %u %x %X %o", INT_MIN, INT_MIN, UINT_MAX, UINT_MAX, UINT_MAX, UINT_MAX),
      format_case("%ld %li %lu %lx %lX %lo", LONG_MIN, LONG_MAX, ULONG_MAX, ULONG_MAX, ULONG_MAX, ULONG_MAX),
      format_case("%lld %lli %llu %llx %llX %llo", LLONG_MIN, LLONG_MAX, ULLONG_MAX, ULLONG_MAX, ULLONG_MAX,
                  ULLONG_MAX),
      format_case("%zd %zu %zx %zd %zo", ssize_t(-1), SIZE_MAX, SIZE_MAX, ssize_t(SSIZE_MAX), size_t(8)),
      format_case("%jd %jd %ju %jx", INTMAX_MIN, INTMAX_MAX, UINTMAX_MAX, UINTMAX_MAX),
      format_case("%td %td %tu %tx", PTRDIFF_MIN, PTRDIFF_MAX, ptrdiff_t(-1), ptrdiff_t(-1)),
      format_case("[%25lld] [%-25lld] [%025lld] [%+lld] [%#llx] [%#llo] [%.25llu]", LLONG_MIN, LLONG_MIN, LLONG_MIN,
                  LLONG_MAX, ULLONG_MAX, ULLONG_MAX, ULLONG_MAX),
      // Widths and precisions from the arguments, a negative width left-
      // aligning and a negative precision counting as none.
      format_case("[%*d] [%*d] [%-*d] [%0*d] [%*.*d] [%.*d] [%.*x] [%*s] [%-*s] [%.*s]", 0, 5, -8, -5, -8, 5, 6, -5, 7,
                  3, 42, -1, 42, 0, 0u, -6, "ab", -6, "ab", -1, "whole"),
      format_case("[%*u] [%*x] [%*c] [%.*s] [%*.*s] [%05.*d]", 20, 1u, -20, 0xffu, 4, 'q', 0, "gone", 8, 2, "text", -3,
                  42),
      // Characters and texts: padded, cut, empty, a zero flag ignored.
      format_case("[%c] [%5c] [%-5c] [%05c] [%c%c%c]", 'x', 'y', 'z', 'w', 'a', 'b', 'c'),
      format_case("[%s] [%5s] [%-5s] [%.0s] [%05s] [%.3s] [%.10s] [%-10.2s] [%10.4s] [%+s] [%#s]", "", "", "", "abc",
                  "ab", "abcdef", "abc", "abcdef", "abcdef", "p", "h"),
      format_case("[%s] [%20s] [%-20s]", middle_text.c_str(), middle_text.c_str(), middle_text.c_str()),
      format_case("%% %%%d%% %%", 3),
      format_case("%s|%-30d|%#040x|%.*s|%*d|", long_text.c_str(), -42, 0xbeefu, 300, long_text.c_str(), 100, 7),
      format_case("pad %*d and %-*s.", 3000, 12, 2000, "left"),
      format_case("a value of %5.2f falls back", 3.14159),
      format_case("%d %s %p", 1, "pointer", static_cast<void*>(nullptr)),
  };
  // Each case opens the log anew under the same name, so the file holds three lines: the opening,
  // the case's entry and the closing. This relies on the formats and texts of the table containing
  // no newline.
  for (const FormatCase& c : cases) {
    open_log_file("format.log");
    c.log();
    close_log_file();
    const std::string log = read_file("format.log");
    const size_t first = log.find('\n') + 1;
    const size_t end = log.find('\n', first);
    // Without this check a missing entry would make the length below meaningless instead of giving
    // a clear failure with the format.
    ASSERT_NE(end, std::string::npos) << c.format;
    // The 14 skipped characters are the time stamp: 11 for " 9:05:03.07" and 3 for " - ".
    EXPECT_EQ(log.substr(first + 14, end - first - 14), c.expected) << c.format;
  }
}

// A format parsed once writes the same entries as write_log_entry with the
// same format and values: its integer conversions, each flag, width,
// precision and length, and the limits of each type.
struct ParsedCase {
  std::string format;
  // Both closures write one entry for the same values: generic through write_log_entry, parsed
  // through a LogFormat.
  std::function<void()> generic, parsed;
};

// Makes the two closures from one argument list. Unlike format_case it accepts only integers,
// since each argument is cast to a 64-bit value for LogFormat::write.
template <class... Args>
ParsedCase parsed_case(const char* format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  return ParsedCase{format, [=] { write_log_entry(format, args...); },
                    [=] {
                      // Constructed inside the closure, so each case parses its format while the
                      // log is already open.
                      const LogFormat parsed(format);
                      // The cast loses the argument's type, so write has to recover width and sign
                      // from the conversion alone. An int of -1 arrives with all 64 bits set and
                      // must read 4294967295 under %u, while UINT_MAX arrives as
                      // 0x00000000FFFFFFFF and must read -1 under %d.
                      parsed.write({static_cast<unsigned long long>(args)...});
                    }};
#pragma GCC diagnostic pop
}

TEST_F(LogTest, AFormatParsedOnceWritesTheEntriesWriteLogEntryWrites) {
  // The last case passes values whose signedness disagrees with their conversion, which shows that
  // the conversion and not the argument decides how the bits are read.
  const ParsedCase cases[] = {
      parsed_case("  Record %3u (0x%06lX) :Type = 0x%02X,  Size = %4lu", 7u, 0x1A2Bul, 0xFFu, 12345ul),
      parsed_case("  Record %3u (0x%06lX) :Type = 0x%02X,  Size = %4lu", 32767u, 0x4000000ul, 0x09u, 0ul),
      parsed_case("no conversion at all"),
      parsed_case("%d %d %d %d %i", 0, -1, INT_MAX, INT_MIN, -7),
      parsed_case("%ld %ld %lld %lld", LONG_MAX, LONG_MIN, LLONG_MAX, LLONG_MIN),
      parsed_case("%u %lu %llu %zu %ju %tu", UINT_MAX, ULONG_MAX, ULLONG_MAX, size_t(77), UINTMAX_MAX, ptrdiff_t(-1)),
      parsed_case("%hd %hu %hhd %hhu %hx %hhx", 70000, 70000, 300, 300, -1, -1),
      parsed_case("%x %X %#x %#X %#x %o %#o %#o", 0xbeefu, 0xbeefu, 0xbeefu, 0xbeefu, 0u, 8u, 8u, 0u),
      parsed_case("[%5d] [%-5d] [%05d] [%+d] [% d] [%+05d] [%-+6d]", 42, 42, -42, 42, 42, -7, 3),
      parsed_case("[%.3d] [%8.3d] [%-8.3x] [%.0d] [%.0u] [%08.3d] [%.d]", 5, -5, 0xau, 0, 0u, 12, 0),
      parsed_case("[%#08x] [%#-8x] [%#.6x] [%#5x] [%#.5o] [%08o] [%.4o]", 0xbeefu, 0xbeefu, 0xbeefu, 0u, 8u, 511u, 1u),
      parsed_case("%u %u %u %u %u %u %u %u", 9u, 10u, 99u, 100u, 9999u, 10000u, 999999999u, 1000000000u),
      parsed_case("[%25lld] [%-25lld] [%025lld] [%+lld] [%#llx] [%#llo] [%.25llu]", LLONG_MIN, LLONG_MIN, LLONG_MIN,
                  LLONG_MAX, ULLONG_MAX, ULLONG_MAX, ULLONG_MAX),
      parsed_case("%% %%%d%% %%", 3),
      parsed_case("%d %d %u %x %hhu", UINT_MAX, 0x80000000u, -1, -1, -1),
  };
  // The order of the two calls matters below: the generic entry is the file's second line and the
  // parsed one its third.
  for (const ParsedCase& c : cases) {
    SCOPED_TRACE(c.format);
    open_log_file("parsed.log");
    c.generic();
    c.parsed();
    close_log_file();
    const std::string log = read_file("parsed.log");
    // first and second are the starts of the two entries, but third is the position of the newline
    // that ends the parsed one, hence no + 1.
    const size_t first = log.find('\n') + 1, second = log.find('\n', first) + 1, third = log.find('\n', second);
    ASSERT_NE(third, std::string::npos);
    // The time stamps are compared too, which works because the clock stands still between the two
    // entries. The - 1 drops the generic entry's newline, as the other side stops before its own.
    EXPECT_EQ(log.substr(second, third - second), log.substr(first, second - first - 1));
  }
  // Nothing is written while the log is closed.
  const LogFormat closed("%d");
  closed.write({1});
  // The last 20 characters are exactly "Closing log file...\n". Had the late write reached the
  // file, it would stand behind them.
  const std::string after = read_file("parsed.log");
  EXPECT_EQ(after.substr(after.size() - 20), "Closing log file...\n");
  // A conversion it does not take, or a byte the log would escape, is the
  // program's own error, found at the format's first use.
  EXPECT_DEATH(LogFormat("%s"), "");
  // A width from the arguments is accepted by write_log_entry but not by a parsed format. The
  // empty pattern matches whatever is printed, so only the death itself is checked.
  EXPECT_DEATH(LogFormat("%*d"), "");
  // A tab in a format handed to write_log_entry may be escaped while writing; a parsed format has
  // to refuse it when it is constructed.
  EXPECT_DEATH(LogFormat("a\tb"), "");
}

// An entry far longer than any buffer is one whole line, its control bytes
// escaped wherever they fall.
TEST_F(LogTest, ALongEntryIsOneLineWithItsControlBytesEscaped) {
  std::string text(5000, 'a');
  // The three control bytes stand first, inside and last. That leaves 4320 plain bytes between the
  // first two (1 to 4320) and 677 between the last two (4322 to 4998), the counts used in the
  // expected line.
  text[0] = '\n';
  text[4321] = '\x1B';
  text[4999] = '\x9B';
  open_log_file("long.log");
  write_log_entry("<%s>", text.c_str());
  close_log_file();
  const std::string log = read_file("long.log");
  const size_t first = log.find('\n') + 1;
  std::string expected = " 9:05:03.07 - <\\x0A" + std::string(4320, 'a') + "\\x1B" + std::string(677, 'a') +
                         "\\x9B>\n";
  // Only as much as the expected entry is compared, newline included, so the closing line behind
  // it plays no part.
  EXPECT_EQ(log.substr(first, expected.size()), expected);
}

// Exactly the C0 controls, DEL and the C1 controls are escaped, at every
// place in an entry: first, last, and each place of an eight-byte run.
TEST_F(LogTest, EachControlByteIsEscapedWhereverItFalls) {
  // All 255 * 17 = 4335 entries go into one log and are compared in one go at the end. The newline
  // byte is among those escaped, so it cannot split an entry.
  open_log_file("bytes.log");
  std::string expected;
  // Starts at 1 because a zero byte would end the text passed to %s.
  for (int byte = 1; byte < 256; ++byte) {
    // Seventeen start positions put the byte at each offset of an eight-byte run twice, and once
    // more at the start of a third run.
    for (size_t before = 0; before <= 16; ++before) {
      // The tail's length runs from 0 to 8 and starts again, so the byte is also tried as the last
      // one: alone with before = 0, and after nine letters with before = 9.
      const std::string after(before % 9, 'z');
      const std::string text = std::string(before, 'a') + char(byte) + after;
      write_log_entry("%s", text.c_str());
      // Bytes from 0xA0 up are expected unchanged, as are the printable ASCII ones.
      const bool control = byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
      char code[8];
      snprintf(code, sizeof code, "\\x%02X", unsigned(byte));
      expected += " 9:05:03.07 - " + std::string(before, 'a') + (control ? code : std::string(1, char(byte))) +
                  after + "\n";
    }
  }
  close_log_file();
  const std::string log = read_file("bytes.log");
  const size_t first = log.find('\n') + 1;
  // Stops here if the log is too short, before the large comparison below prints both texts.
  ASSERT_GE(log.size(), first + expected.size());
  EXPECT_EQ(log.substr(first, expected.size()), expected);
}

TEST_F(LogTest, EntriesWithoutAnOpenLogOrFormatAreDropped) {
  write_log_entry("before open");
  open_log_file("test.log");
  // The log is open at this point, so it is the null format alone that makes this entry disappear.
  write_log_entry(nullptr);
  close_log_file();
  write_log_entry("after close");
  close_log_file();  // a second close writes nothing either
  std::string log = read_file("test.log");
  EXPECT_EQ(log.find("before"), std::string::npos);
  EXPECT_EQ(log.find("after"), std::string::npos);
  // Two newlines are the opening and closing lines. The count also shows that neither the null
  // format nor the second close added a line.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

// Opening a log while another is open has to finish the first one properly, with its closing line,
// and send later entries only to the second.
TEST_F(LogTest, ReopeningClosesTheFirstLog) {
  open_log_file("first.log");
  open_log_file("second.log");
  write_log_entry("entry");
  close_log_file();
  std::string first = read_file("first.log");
  EXPECT_NE(first.find("Closing log file...\n"), std::string::npos);
  EXPECT_EQ(first.find("entry"), std::string::npos);
  std::string second = read_file("second.log");
  // Position 0 means that the second file begins with its own opening line and took nothing over
  // from the first.
  EXPECT_EQ(second.find(" 9:05:03.07 - Opened Log File second.log"), 0u);
}

TEST_F(LogTest, LogThatCannotBeCreatedLeavesNoLog) {
  ASSERT_EQ(mkdir("taken", 0755), 0);  // a folder where the file should be
  open_log_file("taken");
  // The flag has to stay 0 after a failed open. The entry that follows has no file to go to, and
  // the test passes if that call simply returns.
  EXPECT_EQ(log_file_open, 0);
  write_log_entry("dropped");
}

TEST_F(LogTest, OpenfileLogsAttemptAndFailure) {
  open_log_file("test.log");
  // With 0 as the last argument a missing file gives a null pointer and log lines. With 1, as in
  // NullDetailAndFileHeader below, it ends the program.
  EXPECT_EQ(openfile("missing.dat", "rb", 0), nullptr);
  write_file("present.dat", "x");
  EXPECT_EQ(fileexists("present.dat"), 1);
  EXPECT_EQ(fileexists("missing.dat"), 0);
  close_log_file();
  std::string log = read_file("test.log");
  EXPECT_NE(log.find(" - Attempting to open file 'missing.dat' in mode 'rb'\n"), std::string::npos);
  // The text behind "Mem = " is left unchecked, as it depends on the machine.
  EXPECT_NE(log.find(" -      Failed to open file missing.dat, Mem = "), std::string::npos);
  EXPECT_EQ(log.find("present.dat"), std::string::npos) << "fileexists logs nothing";
}

TEST_F(LogTest, FileSizeIgnoresPosition) {
  write_file("five.dat", "12345");
  FILE* f = openfile("five.dat", "rb", 0);
  ASSERT_NE(f, nullptr);
  fgetc(f);
  fgetc(f);
  // Two bytes have been read, so the position is 2. The size must still be the full 5, and the
  // next check shows that the position was put back.
  EXPECT_EQ(get_filesize(f), 5);
  EXPECT_EQ(ftell(f), 2);
  fclose(f);
}

// The second argument is the block to be replaced and the result takes its place, so the old
// pointer must not be used after the call. A null text or a size of 0 gives null instead of a new
// block; an empty text still gives a block holding its terminator.
TEST(CreatePtr, TextAndBlockForms) {
  char* kept = create_ptr("abc", nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept, "abc");
  // The cast selects the text form of create_ptr. Nothing else in the test releases kept, so this
  // call has to.
  EXPECT_EQ(create_ptr(static_cast<const char*>(nullptr), kept), nullptr);

  char* empty = create_ptr("", nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  auto* block = static_cast<unsigned char*>(create_ptr(16, empty));
  ASSERT_NE(block, nullptr);
  // A block requested by size arrives zero-filled, even when it replaces another one.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0);
  EXPECT_EQ(create_ptr(0, block), nullptr);
  // heap_check gives a positive value for an intact heap and a negative one for a damaged block,
  // as HeapCheckFindsADamagedGuard shows.
  EXPECT_GT(pc::heap_check(), 0);
}

// The source may lie inside the block being replaced, so create_ptr has to finish copying before
// it gives the old block up. Releasing first would read freed memory.
TEST(CreatePtr, ReplacingATextWithItselfOrItsTail) {
  char* text = create_ptr("abcdef", nullptr);
  text = create_ptr(text, text);
  EXPECT_STREQ(text, "abcdef");
  // The source now starts two bytes into the old block, so comparing the two pointers for equality
  // would not be enough to catch the overlap.
  text = create_ptr(text + 2, text);
  EXPECT_STREQ(text, "cdef");
  free_ptr(text);
  EXPECT_GT(pc::heap_check(), 0);
}

TEST(CreatePtr, HeapCheckFindsADamagedGuard) {
  char* text = create_ptr("12345", nullptr);
  EXPECT_GT(pc::heap_check(), 0);
  // "12345" takes 6 bytes with its terminator, indices 0 to 5, so index 6 is the first guard byte.
  char saved = text[6];
  // XOR with a nonzero value changes the byte whatever it held, which a fixed value could not
  // promise.
  text[6] = char(saved ^ 0x5A);  // one past the block's end
  EXPECT_LT(pc::heap_check(), 0);
  // The guard is restored before free_ptr so that the block is released intact.
  text[6] = saved;
  EXPECT_GT(pc::heap_check(), 0);
  free_ptr(text);
}

TEST(CreatePtr, ExhaustedHeapIsFatal) {
  ChildResult r = run_in_child([] {
    pc::headless::install();
    // With 0 the very next allocation fails, so this comes after the install and directly before
    // the call under test.
    pc::testing::fail_allocations_after(0);
    create_ptr(300, nullptr);
  });
  // Tells a regular exit from a death by signal, for which the status would mean nothing.
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, kFatalExitStatus);
  // The requested size, 300, has to appear in the report.
  EXPECT_NE(r.out.find("BUG: Could not allocate memory for pointer!\n    create_ptr() - *temp_ptr (300)\n\n\n"),
            std::string::npos)
      << r.out;
}

TEST(FatalReport, LinesAndExitThroughExitHooks) {
  ScratchDir dir;
  ChildResult r = run_in_child([] {
    pc::headless::install();
    open_log_file("bug.log");
    // The report prints the current errno, so it is cleared to make that line read "Success (0)"
    // whatever the calls before it left there.
    errno = 0;
    bug("Something broke", "%d", 5);
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, kFatalExitStatus);
  std::string expected_start =
      "An error has occured.  You should record this information along with\n"
      "conditions before the crash (filenames, actions, etc...), system info\n"
      "(CPU type, OS, memory, etc...) and send a bug report to...\n"
      "                 " + std::string(kBugReportAddress) + "\n\n"
      "farheapcheck() = ";
  // rfind with position 0 can match only at the start, so this is a prefix test. The prefix ends
  // before the heap check's value, which is not compared.
  EXPECT_EQ(r.out.rfind(expected_start, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("System Error Code = Success (0)\n\nBUG: Something broke\n    5\n\n\n"),
            std::string::npos)
      << r.out;
  // The child never closes its log itself, so a closing line at the end of the file shows that the
  // fatal exit still ran the log's cleanup.
  std::string log = read_file("bug.log");
  EXPECT_GE(log.size(), 20u);
  EXPECT_EQ(log.substr(log.size() - 20), "Closing log file...\n");
}

TEST(FatalReport, NullDetailAndFileHeader) {
  ChildResult plain = run_in_child([] {
    pc::headless::install();
    bug("No detail", nullptr);
  });
  // A null detail drops only the indented text: the message's own newline and the three that would
  // follow the detail remain, four in all.
  EXPECT_NE(plain.out.find("BUG: No detail\n\n\n\n"), std::string::npos) << plain.out;

  ChildResult file = run_in_child([] {
    pc::headless::install();
    openfile("no/such/file.dat", "rb", 1);
  });
  EXPECT_EQ(file.status, kFatalExitStatus);
  // A failed openfile puts the file utilities' header line in front of the usual report, at the
  // very start of the output.
  EXPECT_EQ(file.out.rfind("RELKIT File Utilities v0.20\nAn error has occured.", 0), 0u) << file.out;
  EXPECT_NE(file.out.find("BUG: Bad filename or file does not exist\n"
                          "    Filename = 'no/such/file.dat'\n   Mode = 'rb'\n\n\n"),
            std::string::npos)
      << file.out;
}

// One edit of a short text by a single character. The inserted or appended character is 'x'
// throughout, and an append ignores position.
struct EditCase {
  const char* name;
  const char* start;
  char op;  // 'a' chradd, 'c' chrcat, 'd' chrdel
  int position;
  const char* expected;
};

TEST(TextHelpers, InsertAppendDelete) {
  const EditCase cases[] = {
      {"add to empty", "", 'a', 0, "x"},
      {"add in the middle", "abcd", 'a', 2, "abxcd"},
      {"add at the end", "abcd", 'a', 4, "abcdx"},
      {"add beyond the end", "abcd", 'a', 5, "abcd"},
      {"add at negative", "abcd", 'a', -1, "abcd"},
      {"append", "ab", 'c', 0, "abx"},
      {"delete first", "abc", 'd', 0, "bc"},
      {"delete only", "a", 'd', 0, ""},
      {"delete behind last", "abc", 'd', 3, "abc"},
      {"delete negative", "abc", 'd', -1, "abc"},
  };
  for (const EditCase& c : cases) {
    // Sixteen bytes leave room for the longest start text, one more character and the terminator,
    // as the helpers edit in place.
    char buf[16];
    strcpy(buf, c.start);
    // Inserting accepts a position equal to the length (4 in "abcd" appends), while deleting needs
    // one below it. Positions outside the range leave the text as it was.
    if (c.op == 'a') chradd(buf, int16_t(c.position), 'x');
    if (c.op == 'c') chrcat(buf, 'x');
    if (c.op == 'd') chrdel(buf, int16_t(c.position));
    EXPECT_STREQ(buf, c.expected) << c.name;
  }
}

// Height is the number of newlines plus one, so "abc\n" has two lines, but an empty or null text
// has none. The width is not simply the longest line's length: in "abc\ndefgh" the five letters
// after the newline give 6.
TEST(TextHelpers, WidthAndHeightOfMultiLineTexts) {
  struct {
    const char* text;
    int width, height;
  } cases[] = {
      {"Nothing to save!", 16, 1},
      {"abcde\nfgh", 5, 2},
      {"abc\ndefgh", 6, 2},
      {"abc\n", 3, 2},
      {"Could not load file '%s'\n     %s", 24, 2},
      {"", 0, 0},
      {nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    // Streaming a null char pointer is not allowed in standard C++, so the failure message
    // substitutes a word for it.
    EXPECT_EQ(w_strlen(c.text), c.width) << (c.text ? c.text : "null");
    EXPECT_EQ(w_strhgt(c.text), c.height) << (c.text ? c.text : "null");
  }
}

TEST(TextHelpers, ScreenSizeFollowsTheMode) {
  // There is no fixture here, so the test installs the platform itself and starts from its 80 by
  // 25 text screen.
  pc::headless::install();
  EXPECT_EQ(get_screenwidth(), 80);
  EXPECT_EQ(get_screenheight(), 25);
  pc::set_text_mode(pc::kModeC4350);
  // The height has to be asked of the current mode each time; a value remembered from the first
  // call would still be 25.
  EXPECT_EQ(get_screenheight(), 50);
}

struct QuoteCase {
  const char* name;
  std::string text;
  bool plain;          // shows_plainly
  std::string quoted;  // quoted
};
// Without a printer of its own, gtest would show a parameter of this type as raw bytes.
PRINTS_AS_ITS_NAME(QuoteCase)

// A code point from U+0080 to U+FFFF as UTF-8.
std::string utf8(uint32_t code) {
  // Two bytes carry 5 and 6 bits: U+061C gives 0xC0 | 0x18 = 0xD8 and 0x80 | 0x1C = 0x9C. A code
  // below U+0080 must not be passed, as it would get an overlong form.
  if (code < 0x800) return {char(0xC0 | code >> 6), char(0x80 | (code & 0x3F))};
  // Three bytes carry 4, 6 and 6 bits: U+202E gives 0xE2, 0x80 and 0xAE, the bytes expected
  // escaped in the table below.
  return {char(0xE0 | code >> 12), char(0x80 | (code >> 6 & 0x3F)), char(0x80 | (code & 0x3F))};
}

// Two shell forms are expected. Plain text goes in '...', where a quote closes the string, adds \'
// and reopens it: it's becomes 'it'\''s'. Text with something to escape goes in $'...', where a
// quote is just \'. Bash reads at most two hex digits after \x, so the "e" of "exe.sh" behind \xAE
// is not swallowed.
const QuoteCase kQuoteCases[] = {
    {"PlainAscii", "save0", true, "'save0'"},
    {"PlainUtf8", "caf\xc3\xa9", true, "'caf\xc3\xa9'"},
    {"AQuote", "it's", true, "'it'\\''s'"},
    {"AnEscape", "a\x1b[2J", false, "$'a\\e[2J'"},
    {"AC1Control", "\xc2\x9b", false, "$'\\xC2\\x9B'"},
    {"RightToLeftOverride", "txt" + utf8(0x202E) + "exe.sh", false, "$'txt\\xE2\\x80\\xAEexe.sh'"},
    {"LeftToRightEmbedding", utf8(0x202A), false, "$'\\xE2\\x80\\xAA'"},
    {"RightToLeftEmbedding", utf8(0x202B), false, "$'\\xE2\\x80\\xAB'"},
    {"PopDirectionalFormatting", utf8(0x202C), false, "$'\\xE2\\x80\\xAC'"},
    {"LeftToRightOverride", utf8(0x202D), false, "$'\\xE2\\x80\\xAD'"},
    {"LeftToRightIsolate", utf8(0x2066), false, "$'\\xE2\\x81\\xA6'"},
    {"RightToLeftIsolate", utf8(0x2067), false, "$'\\xE2\\x81\\xA7'"},
    {"FirstStrongIsolate", utf8(0x2068), false, "$'\\xE2\\x81\\xA8'"},
    {"PopDirectionalIsolate", "a" + utf8(0x2069) + "b", false, "$'a\\xE2\\x81\\xA9b'"},
    {"LeftToRightMark", utf8(0x200E), false, "$'\\xE2\\x80\\x8E'"},
    {"RightToLeftMark", utf8(0x200F), false, "$'\\xE2\\x80\\x8F'"},
    {"ArabicLetterMark", utf8(0x061C), false, "$'\\xD8\\x9C'"},
    {"AQuoteBesideAnOverrideEscaped", "it's" + utf8(0x202E), false, "$'it\\'s\\xE2\\x80\\xAE'"},
    // The neighbours of the controls are ordinary characters.
    {"NarrowNoBreakSpaceAfterTheOverrides", utf8(0x202F), true, "'" + utf8(0x202F) + "'"},
    {"ParagraphSeparatorBeforeThem", utf8(0x2029), true, "'" + utf8(0x2029) + "'"},
    {"InhibitSymmetricSwappingAfterTheIsolates", utf8(0x206A), true, "'" + utf8(0x206A) + "'"},
    {"HebrewLettersStayAsTheyAre", utf8(0x05D0) + utf8(0x05D1), true, "'" + utf8(0x05D0) + utf8(0x05D1) + "'"},
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

// What a terminal would act on, or would show in another order, is escaped
// byte by byte; everything else is shown as it is.
TEST_P(Quoting, EscapesWhatATerminalWouldNotShowAsItIs) {
  const QuoteCase& c = GetParam();
  // The two calls have to agree: a text that shows plainly gets the '...' form, and one that does
  // not gets $'...'.
  EXPECT_EQ(shows_plainly(c.text), c.plain);
  EXPECT_EQ(quoted(c.text), c.quoted);
}

// gtest accepts only letters, digits and underscores in the names of parameterised tests, and no
// name twice, which a new entry in the table has to respect.
INSTANTIATE_TEST_SUITE_P(Texts, Quoting, ::testing::ValuesIn(kQuoteCases), CaseName());

}  // namespace
