// Terminal input decoding: the key strings of the four terminal types as
// their terminfo entries give them, the common variants, mouse reports in
// both encodings, and telling a lone Escape from an Alt prefix by time.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/pc.h"
#include "platform/term_input.h"
#include "platform/terminfo.h"

namespace {

using pc::term::InputDecoder;
using pc::term::InputEvent;

// The three masks are what show() prints in its second field: Shift is 0002, Ctrl 0104 and Alt
// 0208, so Alt with Shift reads 020A. Ctrl and Alt each set a bit for either key and one for the
// left key, as a terminal does not say which side was pressed.
constexpr uint16_t kShift = pc::kLeftShift;
constexpr uint16_t kCtrl = pc::kCtrl | pc::kLeftCtrl;
constexpr uint16_t kAlt = pc::kAlt | pc::kLeftAlt;

// Loads each terminal type once and keeps its decoder for the life of the test program. The
// reference stays good while other types are added, because a std::map does not move its elements.
// Callers copy the decoder before feeding it.
const InputDecoder& decoder_for(const std::string& term) {
  static std::map<std::string, InputDecoder> decoders;
  auto found = decoders.find(term);
  if (found != decoders.end()) return found->second;
  pc::term::TerminalType type;
  std::string error;
  // An EXPECT does not end the function, so after a failed load a decoder is still built and
  // cached. The failure is therefore reported at the first use of that type only, and later cases
  // show up as wrong keys.
  EXPECT_TRUE(pc::term::load_terminal_type(term.c_str(), &type, &error)) << error;
  return decoders.emplace(term, InputDecoder(type.keys)).first->second;
}

// Everything the bytes decode to, arriving at once and then left alone.
std::vector<InputEvent> decode(const std::string& term, const std::string& bytes) {
  // A copy, so that bytes held back, a pressed button or an open paste from one case cannot reach
  // the next.
  InputDecoder d = decoder_for(term);
  std::vector<InputEvent> out;
  d.feed(bytes.data(), bytes.size(), 1000, out);
  // Settles what feed() had to hold back as ambiguous: a lone "\x1b" gives no event until this
  // call turns it into K 011B.
  d.expire(1000 + InputDecoder::kEscapeTimeoutMs, out);
  return out;
}

// Writes events as one line that can be compared whole: "K word flags;" in hexadecimal for a key,
// "W-" or "W+" for the wheel away or towards, and M, P or R with button, column and row for a
// move, press or release. No events give "", which is how a case says that its bytes are dropped.
std::string show(const std::vector<InputEvent>& events) {
  std::string s;
  char text[48];
  for (const InputEvent& e : events) {
    // `word` and `flags` are read for keys only; an event of another kind is taken as a mouse
    // event and read through `action`, `button`, `column` and `row`.
    if (e.kind == InputEvent::kKey)
      snprintf(text, sizeof text, "K %04X %04X;", e.word, e.flags);
    else if (e.action == pc::MouseAction::kWheelUp || e.action == pc::MouseAction::kWheelDown)
      snprintf(text, sizeof text, "W%c %d,%d;", e.action == pc::MouseAction::kWheelUp ? '-' : '+',
               e.column, e.row);
    else
      snprintf(text, sizeof text, "%c%d %d,%d;",
               e.action == pc::MouseAction::kMove ? 'M' : e.action == pc::MouseAction::kPress ? 'P' : 'R',
               e.button, e.column, e.row);
    s += text;
  }
  return s;
}

// `word` holds the BIOS scan code in its high byte and the character in its low byte: Enter,
// 0x1C0D, is scan code 1C with character 0D, and Up, 0x4800, has no character. `bytes` ends at its
// first NUL, so a sequence with a zero byte cannot be given here.
struct KeyCase {
  const char* term;
  const char* name;
  const char* bytes;
  uint16_t word;
  uint16_t flags;
};

// The case's key as show() prints it.
std::string shown_word(const KeyCase& k) {
  // Must use the same format as the key branch of show(), since the tests compare the two strings.
  // Two 16-bit values need 12 characters and the terminator.
  char text[24];
  snprintf(text, sizeof text, "K %04X %04X;", k.word, k.flags);
  return text;
}

// The terminal is part of each case because the same bytes can be different keys: ESC Tab is
// Alt+Tab on xterm-256color and Shift+Tab on linux. A literal is split where a hexadecimal digit
// follows an escape, as in "\x1b" "9", since C++ would otherwise read the digit as part of the
// escape.
const KeyCase kKeyCases[] = {
    // xterm-256color: application cursor keys, SS3 function keys.
    {"xterm-256color", "Up (kcuu1)", "\x1bOA", 0x4800, 0},
    {"xterm-256color", "Home (khome)", "\x1bOH", 0x4700, 0},
    {"xterm-256color", "End (kend)", "\x1bOF", 0x4F00, 0},
    {"xterm-256color", "F1 (kf1)", "\x1bOP", 0x3B00, 0},
    {"xterm-256color", "F5 (kf5)", "\x1b[15~", 0x3F00, 0},
    {"xterm-256color", "F12 (kf12)", "\x1b[24~", 0x8600, 0},
    {"xterm-256color", "Delete (kdch1)", "\x1b[3~", 0x5300, 0},
    {"xterm-256color", "Shift+Tab (kcbt)", "\x1b[Z", 0x0F00, kShift},
    {"xterm-256color", "keypad 5 (kb2)", "\x1bOE", 0x4C00, 0},
    {"xterm-256color", "Backspace (kbs)", "\x7f", 0x0E08, 0},
    {"xterm-256color", "Ctrl+Up", "\x1b[1;5A", 0x8D00, kCtrl},
    {"xterm-256color", "Ctrl+Page Up", "\x1b[5;5~", 0x8400, kCtrl},
    {"xterm-256color", "Alt+F4", "\x1b[1;3S", 0x6B00, kAlt},
    {"xterm-256color", "Shift+F12", "\x1b[24;2~", 0x8800, kShift},
    {"xterm-256color", "Alt+X", "\x1bx", 0x2D00, kAlt},
    {"xterm-256color", "Alt+Shift+X", "\x1bX", 0x2D00, kAlt | kShift},
    {"xterm-256color", "Alt+9", "\x1b" "9", 0x8000, kAlt},
    {"xterm-256color", "Alt+Tab", "\x1b\t", 0xA500, kAlt},
    {"xterm-256color", "Escape alone", "\x1b", 0x011B, 0},
    {"xterm-256color", "Enter", "\r", 0x1C0D, 0},
    {"xterm-256color", "Ctrl+C", "\x03", 0x2E03, kCtrl},
    {"xterm-256color", "Ctrl+Z", "\x1a", 0x2C1A, kCtrl},
    {"xterm-256color", "modifyOtherKeys Ctrl+A", "\x1b[27;5;97~", 0x1E01, kCtrl},
    {"xterm-256color", "Alt+[ cut short", "\x1b[", 0x1A00, kAlt},
    // screen-256color: Home and End as VT220 keys.
    {"screen-256color", "Home (khome)", "\x1b[1~", 0x4700, 0},
    {"screen-256color", "End (kend)", "\x1b[4~", 0x4F00, 0},
    {"screen-256color", "Up (kcuu1)", "\x1bOA", 0x4800, 0},
    {"screen-256color", "F1 (kf1)", "\x1bOP", 0x3B00, 0},
    {"screen-256color", "F10 (kf10)", "\x1b[21~", 0x4400, 0},
    {"screen-256color", "Page Down (knp)", "\x1b[6~", 0x5100, 0},
    {"screen-256color", "Insert (kich1)", "\x1b[2~", 0x5200, 0},
    // tmux-256color: as screen, with xterm's modified keys.
    {"tmux-256color", "Home (khome)", "\x1b[1~", 0x4700, 0},
    {"tmux-256color", "End (kend)", "\x1b[4~", 0x4F00, 0},
    {"tmux-256color", "Shift+F1 (kf13)", "\x1b[1;2P", 0x5400, kShift},
    {"tmux-256color", "Ctrl+F5 (kf29)", "\x1b[15;5~", 0x6200, kCtrl},
    {"tmux-256color", "Shift+Home (kHOM)", "\x1b[1;2H", 0x4700, kShift},
    {"tmux-256color", "Ctrl+End", "\x1b[1;5F", 0x7500, kCtrl},
    {"tmux-256color", "Shift+Tab (kcbt)", "\x1b[Z", 0x0F00, kShift},
    // linux console: its own function keys, Shift+Tab and keypad 5.
    {"linux", "F1 (kf1)", "\x1b[[A", 0x3B00, 0},
    {"linux", "F5 (kf5)", "\x1b[[E", 0x3F00, 0},
    {"linux", "F6 (kf6)", "\x1b[17~", 0x4000, 0},
    {"linux", "Shift+F3 (kf13)", "\x1b[25~", 0x5600, kShift},
    {"linux", "Shift+Tab (kcbt is ESC Tab)", "\x1b\t", 0x0F00, kShift},
    {"linux", "keypad 5 (kb2)", "\x1b[G", 0x4C00, 0},
    {"linux", "Home (khome)", "\x1b[1~", 0x4700, 0},
    {"linux", "End (kend)", "\x1b[4~", 0x4F00, 0},
    {"linux", "Up (kcuu1)", "\x1b[A", 0x4800, 0},
    {"linux", "Delete (kdch1)", "\x1b[3~", 0x5300, 0},
    {"linux", "Alt+X", "\x1bx", 0x2D00, kAlt},
    {"linux", "Backspace (kbs)", "\x7f", 0x0E08, 0},
};

// In the modified sequences the number after the semicolon is 1 plus 1 for Shift, 2 for Alt and 4
// for Ctrl. So "\x1b[1;5A" is Up with 5 = 1 + 4, Ctrl, and the expected word changes from 4800 to
// 8D00 as well as the flags.
TEST(TerminalKeys, EveryTerminalTypesSequencesBecomeBiosKeyWords) {
  for (const KeyCase& k : kKeyCases) {
    // Comparing whole strings also catches a surplus event, such as a key followed by stray
    // characters from the tail of its sequence.
    EXPECT_EQ(show(decode(k.term, k.bytes)), shown_word(k)) << k.term << ": " << k.name;
  }
}

// Each form of the keys that type no character (alone, with Shift, Ctrl,
// Alt) and of the control characters that have a key of their own, as
// xterm's modified-key reports and the kitty keyboard's CSI u give them.
const KeyCase kFormCases[] = {
    {"xterm-256color", "F11", "\x1b[23~", 0x8500, 0},
    {"xterm-256color", "Shift+F11", "\x1b[23;2~", 0x8700, kShift},
    {"xterm-256color", "Alt+F11", "\x1b[23;3~", 0x8B00, kAlt},
    {"xterm-256color", "Ctrl+F12", "\x1b[24;5~", 0x8A00, kCtrl},
    {"xterm-256color", "Alt+keypad 5", "\x1b[1;3E", 0x4C00, kAlt},
    {"xterm-256color", "Ctrl+keypad 5", "\x1b[1;5E", 0x8F00, kCtrl},
    {"xterm-256color", "Ctrl+Insert", "\x1b[2;5~", 0x9200, kCtrl},
    {"xterm-256color", "Alt+Delete", "\x1b[3;3~", 0xA300, kAlt},
    {"xterm-256color", "Ctrl+Left", "\x1b[1;5D", 0x7300, kCtrl},
    {"xterm-256color", "Alt+Down", "\x1b[1;3B", 0xA000, kAlt},
    {"xterm-256color", "Ctrl+Page Down", "\x1b[6;5~", 0x7600, kCtrl},
    {"xterm-256color", "Ctrl+Home", "\x1b[1;5H", 0x7700, kCtrl},
    {"xterm-256color", "Ctrl+Shift+Tab", "\x1b[1;5Z", 0x0F00, kCtrl | kShift},
    {"xterm-256color", "keypad Enter", "\x1bOM", 0x1C0D, 0},
    {"xterm-256color", "Ctrl+keypad Enter", "\x1bO5M", 0x1C0D, kCtrl},
    {"xterm-256color", "Ctrl+Enter", "\x1b[13;5u", 0x1C0A, kCtrl},
    {"xterm-256color", "Alt+Enter", "\x1b[13;3u", 0x1C00, kAlt},
    {"xterm-256color", "line feed", "\n", 0x1C0D, 0},
    {"xterm-256color", "Ctrl+line feed", "\x1b[10;5u", 0x1C0D, kCtrl},
    {"xterm-256color", "Alt+line feed", "\x1b[10;3u", 0x1C00, kAlt},
    {"xterm-256color", "Shift+Tab as a character", "\x1b[9;2u", 0x0F00, kShift},
    {"xterm-256color", "Ctrl+Tab", "\x1b[9;5u", 0x9400, kCtrl},
    {"xterm-256color", "Alt+Shift+Tab: Shift wins", "\x1b[9;4u", 0x0F00, kAlt | kShift},
    {"xterm-256color", "Backspace as 0x08", "\x08", 0x0E08, 0},
    {"xterm-256color", "Ctrl+Backspace", "\x1b[127;5u", 0x0E7F, kCtrl},
    {"xterm-256color", "Alt+Backspace", "\x1b\x7f", 0x0E00, kAlt},
    {"xterm-256color", "Alt+Space", "\x1b[32;3u", 0x3920, kAlt},
    {"xterm-256color", "Ctrl+Space", "\x1b[32;5u", 0x3920, kCtrl},
    {"xterm-256color", "Alt+Escape", "\x1b[27;3u", 0x0100, kAlt},
    {"xterm-256color", "Ctrl+Escape", "\x1b[27;5u", 0x011B, kCtrl},
    {"xterm-256color", "Ctrl+\\", "\x1c", 0x2B1C, kCtrl},
    {"xterm-256color", "Ctrl+6", "\x1e", 0x071E, kCtrl},
    {"xterm-256color", "Ctrl+-", "\x1f", 0x0C1F, kCtrl},
};

// A modifier can change the scan code, the character or only the flags. Left goes from 4B00 to
// 7300 with Ctrl; Enter keeps scan code 1C and gets character 0A with Ctrl and 00 with Alt; Ctrl
// with line feed stays 1C0D. Where Shift and another modifier meet on Tab, the word is that of
// Shift+Tab, 0F00.
TEST(TerminalKeys, EveryFormOfTheKeysWithoutACharacterAndOfTheControlKeys) {
  for (const KeyCase& k : kFormCases) {
    // The terminal is left out of the message because every row of this table names
    // xterm-256color.
    EXPECT_EQ(show(decode(k.term, k.bytes)), shown_word(k)) << k.name;
  }
}

// These forms must work whatever the terminfo entry says, so each terminal type is given all of
// them, including those its own entry does not list.
TEST(TerminalKeys, HomeAndEndInEveryFormAnyTerminalSends) {
  for (const char* term : {"xterm-256color", "screen-256color", "tmux-256color", "linux"}) {
    // The message prints `home + 1` to leave out the Escape byte, which would otherwise act on the
    // terminal showing the failure.
    for (const char* home : {"\x1b[H", "\x1b[1~", "\x1bOH", "\x1b[7~"})
      EXPECT_EQ(show(decode(term, home)), "K 4700 0000;") << term << " " << home + 1;
    // End has the same four shapes as Home, with F for H, 4 for 1 and 8 for 7.
    for (const char* end : {"\x1b[F", "\x1b[4~", "\x1bOF", "\x1b[8~"})
      EXPECT_EQ(show(decode(term, end)), "K 4F00 0000;") << term << " " << end + 1;
  }
}

TEST(TerminalKeys, TextBecomesCharacterKeysWithTheirScanCodes) {
  // Plain text carries no modifier report, so Shift is derived from the character: "a" gives 1E61
  // with flags 0000, "Z" gives 2C5A with 0002.
  EXPECT_EQ(show(decode("xterm-256color", "aZ1 ")),
            "K 1E61 0000;K 2C5A 0002;K 0231 0000;K 3920 0000;");
  // Letters outside ASCII as their code page 437 bytes; others are dropped.
  EXPECT_EQ(show(decode("xterm-256color", "\xc3\xa9\xc3\x84\xe2\x82\xac\xce\xb1")),
            "K 0082 0000;K 008E 0000;K 00E0 0000;");
}

TEST(TerminalKeys, BrokenAndUnknownSequencesLeaveWhatFollowsIntact) {
  // The whole report up to its final "c" must be swallowed; if decoding gave up earlier, its
  // digits would arrive as typed characters before the "a".
  EXPECT_EQ(show(decode("xterm-256color", "\x1b[?1;2c" "a")), "K 1E61 0000;") << "a device report";
  // An Escape inside an unfinished sequence drops what came before and starts afresh, so only the
  // Up key is left, without the Shift that the 2 would have meant.
  EXPECT_EQ(show(decode("xterm-256color", "\x1b[1;2\x1b[A")), "K 4800 0000;") << "cut by a new one";
  EXPECT_EQ(show(decode("xterm-256color", "\x1b[I\x1b[O" "b")), "K 3062 0000;") << "focus reports";
  // Of two Escapes in a row the first is a key of its own, 011B, and the second starts the
  // sequence for Down. Down has flags 0000, so the first is not taken as an Alt prefix.
  EXPECT_EQ(show(decode("xterm-256color", "\x1b\x1b[B")), "K 011B 0000;K 5000 0000;");
}

// `bytes` is a std::string, unlike in the key tables, because some cases are put together at run
// time from x10() results that must outlive the initialiser.
struct MouseCase {
  const char* name;
  std::string bytes;
  const char* shown;
};

// Builds a report in which each number is one byte, raised by 32 to clear the control characters:
// x10(0, 10, 5) ends in the bytes 32, 42 and 37. A byte ends at 255, so this form reaches column
// 223 at most.
std::string x10(int code, int column, int row) {
  return std::string("\x1b[M") + char(32 + code) + char(32 + column) + char(32 + row);
}

// In the report's code 0, 1 and 2 are left, middle and right, while the events number them 0, 2
// and 1; hence code 2 gives P1. 32 is added for motion, 16 for Ctrl and 64 for the wheel: 80 = 64
// + 16 is a wheel step away with Ctrl, which the event does not show.
TEST(TerminalMouse, ReportsInEitherEncodingBecomeDriverEvents) {
  // The release cases send a press first, since an X10 release has code 3 for whichever button it
  // was. In the urxvt form, without "<", the code itself is raised by 32, so 32 is a left press
  // there but motion with the left button in SGR.
  const MouseCase cases[] = {
      {"SGR left press", "\x1b[<0;10;5M", "P0 10,5;"},
      {"SGR left release", "\x1b[<0;10;5M\x1b[<0;12;6m", "P0 10,5;R0 12,6;"},
      {"SGR motion, no button", "\x1b[<35;11;5M", "M0 11,5;"},
      {"SGR motion, left held", "\x1b[<32;80;50M", "M0 80,50;"},
      {"SGR right press", "\x1b[<2;1;1M", "P1 1,1;"},
      {"SGR middle press", "\x1b[<1;3;4M", "P2 3,4;"},
      {"SGR with Ctrl held", "\x1b[<16;7;8M", "P0 7,8;"},
      {"SGR wheel away and towards", "\x1b[<64;1;1M\x1b[<65;20;7M", "W- 1,1;W+ 20,7;"},
      {"SGR wheel with Ctrl held", "\x1b[<80;3;4M", "W- 3,4;"},
      {"SGR sideways wheel is no step", "\x1b[<66;1;1M\x1b[<67;1;1M", ""},
      {"SGR extra buttons are ignored", "\x1b[<128;1;1M\x1b[<129;1;1M", ""},
      {"X10 wheel away and towards", x10(64, 30, 12) + x10(65, 31, 12), "W- 30,12;W+ 31,12;"},
      {"SGR beyond 223 columns", "\x1b[<35;300;120M", "M0 300,120;"},
      {"X10 left press", x10(0, 10, 5), "P0 10,5;"},
      {"X10 release names no button", x10(0, 10, 5) + x10(3, 11, 5), "P0 10,5;R0 11,5;"},
      {"X10 motion", x10(35, 40, 25), "M0 40,25;"},
      {"X10 drag", x10(32, 41, 25), "M0 41,25;"},
      {"urxvt press", "\x1b[32;10;5M", "P0 10,5;"},
  };
  // Each case runs for all four types, as the report's form must be told from the bytes and not
  // from the terminal's name.
  for (const char* term : {"xterm-256color", "screen-256color", "tmux-256color", "linux"})
    for (const MouseCase& c : cases) EXPECT_EQ(show(decode(term, c.bytes)), c.shown) << term << ": " << c.name;
}

// Everything the bytes decode to in a locale that is not UTF-8.
std::vector<InputEvent> decode_eight_bit(const std::string& bytes) {
  // Loaded anew at each call and not taken from decoder_for(), whose cached decoders are built
  // without naming an encoding.
  pc::term::TerminalType type;
  std::string error;
  EXPECT_TRUE(pc::term::load_terminal_type("xterm-256color", &type, &error)) << error;
  // The encoding is passed outright, so the result does not depend on the locale in which the
  // tests run.
  InputDecoder d(type.keys, pc::term::Encoding::kEightBitMeta);
  std::vector<InputEvent> out;
  d.feed(bytes.data(), bytes.size(), 1000, out);
  d.expire(1000 + InputDecoder::kEscapeTimeoutMs, out);
  return out;
}

// Has no terminal field: the tests that use these tables choose the types to run them under.
// `shown` is in the form show() writes.
struct BytesCase {
  const char* name;
  const char* bytes;
  const char* shown;
};

// In UTF-8 a character is always text: the accented letters whose numbers
// are also xterm's 8-bit meta form of Alt+S, Alt+F, Alt+U and Alt+X are
// typed (code page 437's byte, or nothing where it has none), never keys.
// Only a byte that is no part of a valid sequence is an 8-bit meta key.
TEST(TerminalKeys, InUtf8ACharacterIsTextAndOnlyAByteNoCharacterHoldsIsMeta) {
  // A meta key is the byte less 0x80: F8 gives 78, "x", so Alt+X, and C1 gives 41, "A", so Alt
  // with Shift, flags 020A. E6 could start a three-byte character, but F8 cannot continue it, so
  // the two become Alt+F and Alt+X. In the Escape case the prefix is used up without an event.
  const BytesCase cases[] = {
      {"o acute (Alt+S's number) is typed", "\xc3\xb3", "K 00A2 0000;"},
      {"capital O acute has no byte: nothing", "\xc3\x93", ""},
      {"ae (Alt+F's number) is typed", "\xc3\xa6", "K 0091 0000;"},
      {"capital AE is typed", "\xc3\x86", "K 0092 0000;"},
      {"o tilde (Alt+U's number) has no byte: nothing", "\xc3\xb5", ""},
      {"o slash (Alt+X's number) has no byte: nothing", "\xc3\xb8", ""},
      {"capital O slash: nothing", "\xc3\x98", ""},
      {"e acute is typed", "\xc3\xa9", "K 0082 0000;"},
      {"a three-byte character is whole", "\xe2\x94\x80", "K 00C4 0000;"},
      {"a word: S, v, ae, r, d", "Sv\xc3\xa6rd", "K 1F53 0002;K 2F76 0000;K 0091 0000;K 1372 0000;K 2064 0000;"},
      {"Alt+X as the byte F8, which starts nothing", "\xf8", "K 2D00 0208;"},
      {"Alt+Z and Alt+U, bytes no UTF-8 starts", "\xfa\xf5", "K 2C00 0208;K 1600 0208;"},
      {"Alt+Shift+A as C1, never a lead", "\xc1", "K 1E00 020A;"},
      {"Alt+S (F3, a lead) then a", "\xf3" "a", "K 1F00 0208;K 1E61 0000;"},
      {"Alt+F (E6, a lead) then Alt+X", "\xe6\xf8", "K 2100 0208;K 2D00 0208;"},
      {"Alt+S (F3) alone, at the time-out", "\xf3", "K 1F00 0208;"},
      {"a continuation byte alone is meta too", "\xb1" "b", "K 7800 0208;K 3062 0000;"},
      {"Escape and o acute: the letter, no Alt", "\x1b\xc3\xb3", "K 00A2 0000;"},
  };
  // The bytes above 0x7F are read by the encoding and not by the terminal's key strings, so two
  // unlike types must agree.
  for (const char* term : {"xterm-256color", "linux"})
    for (const BytesCase& c : cases)
      EXPECT_EQ(show(decode(term, c.bytes)), c.shown) << term << ": " << c.name;
}

// Where the locale is not UTF-8 a byte above 0x7F cannot be text: each is
// Alt with its low seven bits, 0xF3 Alt+S as xterm's meta key sends it.
TEST(TerminalKeys, WithoutUtf8EveryHighByteIsAnEightBitMetaKey) {
  // Here C3 B8 is not joined to a character: C3 less 0x80 is "C", Alt+Shift+C, and B8 is "8",
  // Alt+8. Escape before F8 gives the same flags as F8 alone, as Alt is already set.
  const BytesCase cases[] = {
      {"F3 is Alt+S", "\xf3", "K 1F00 0208;"},
      {"E6 is Alt+F", "\xe6", "K 2100 0208;"},
      {"F5 is Alt+U", "\xf5", "K 1600 0208;"},
      {"F8 is Alt+X", "\xf8", "K 2D00 0208;"},
      {"D3 is Alt+Shift+S", "\xd3", "K 1F00 020A;"},
      {"a UTF-8 pair is two keys", "\xc3\xb8", "K 2E00 020A;K 7F00 0208;"},
      {"plain letters around it", "a\xf3" "b", "K 1E61 0000;K 1F00 0208;K 3062 0000;"},
      {"Escape before a meta byte adds nothing", "\x1b\xf8", "K 2D00 0208;"},
      {"Escape-prefixed Alt as ever", "\x1bs", "K 1F00 0208;"},
  };
  for (const BytesCase& c : cases) EXPECT_EQ(show(decode_eight_bit(c.bytes)), c.shown) << c.name;
}

TEST(TerminalKeys, TheEnvironmentsLocaleNamesTheEncoding) {
  // LC_ALL goes before LANG when it is not empty, and an empty value counts as not set; the rows
  // with "C" and "C.UTF-8" in both orders check this.
  const struct {
    const char* lc_all;
    const char* lang;
    pc::term::Encoding encoding;
  } cases[] = {
      {"", "C.UTF-8", pc::term::Encoding::kUtf8},
      {"", "C", pc::term::Encoding::kEightBitMeta},
      {"", "POSIX", pc::term::Encoding::kEightBitMeta},
      {"C", "C.UTF-8", pc::term::Encoding::kEightBitMeta},
      {"C.UTF-8", "C", pc::term::Encoding::kUtf8},
      {"", "xx_NOWHERE.UTF-8", pc::term::Encoding::kUtf8},  // not installed: its name
      {"", "xx_NOWHERE.ISO-8859-1", pc::term::Encoding::kEightBitMeta},
  };
  const char* saved = getenv("LANG");
  // The text is copied before the loop, because setenv() may overwrite or release the string that
  // getenv() pointed to.
  const std::string lang = saved ? saved : "";
  for (const auto& c : cases) {
    // LC_CTYPE ranks between LC_ALL and LANG, so one inherited from the user's shell would hide
    // the LANG under test.
    unsetenv("LC_CTYPE");
    setenv("LC_ALL", c.lc_all, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(pc::term::encoding_of_environment(), c.encoding)
        << "LC_ALL=" << c.lc_all << " LANG=" << c.lang;
  }
  unsetenv("LC_ALL");
  // `saved` serves only to tell whether LANG was set at all, as an empty LANG and a missing one
  // are different states; the value comes from the copy.
  if (saved) setenv("LANG", lang.c_str(), 1); else unsetenv("LANG");
}

// A paste between the terminal's brackets is typed text only: printable
// ASCII arrives as characters; line ends, tabs, Escapes, control and
// non-ASCII bytes are dropped, so nothing pasted is a key.
TEST(TerminalPaste, IsTypedTextAndNeverKeys) {
  // In the case with a sequence inside, only its Escape is dropped: "[", "A" and "x" come through
  // as three characters and no Up key. The case after the paste shows the state ending with it,
  // since "\r" and F8 are Enter and Alt+X again.
  const BytesCase cases[] = {
      {"letters", "\x1b[200~Ab\x1b[201~", "K 1E41 0002;K 3062 0000;"},
      {"accented letters are dropped", "\x1b[200~S\xc3\xa6r\x1b[201~", "K 1F53 0002;K 1372 0000;"},
      {"line ends, tab, Escape and Ctrl+S are dropped", "\x1b[200~a\r\n\t\x1b\x13y\x1b[201~",
       "K 1E61 0000;K 1579 0000;"},
      {"a sequence inside is text", "\x1b[200~\x1b[Ax\x1b[201~", "K 1A5B 0000;K 1E41 0002;K 2D78 0000;"},
      {"meta bytes are dropped", "\x1b[200~\xf8z\x1b[201~", "K 2C7A 0000;"},
      {"keys again after it", "\x1b[200~y\x1b[201~\r\xf8", "K 1579 0000;K 1C0D 0000;K 2D00 0208;"},
      {"an empty paste", "\x1b[200~\x1b[201~q", "K 1071 0000;"},
  };
  for (const char* term : {"xterm-256color", "tmux-256color"})
    for (const BytesCase& c : cases)
      EXPECT_EQ(show(decode(term, c.bytes)), c.shown) << term << ": " << c.name;
  // The same byte F3 stands inside and after the brackets: the first is dropped, the second is
  // Alt+S.
  EXPECT_EQ(show(decode_eight_bit("\x1b[200~a\xf3" "b\x1b[201~\xf3")),
            "K 1E61 0000;K 3062 0000;K 1F00 0208;")
      << "without UTF-8 a pasted high byte is no key either";
}

TEST(TerminalPaste, BracketsSplitOverReadsAndAnEndThatNeverComes) {
  // One decoder is kept for the whole test, because what it remembers between reads is the thing
  // tested.
  InputDecoder d = decoder_for("xterm-256color");
  std::vector<InputEvent> out;
  auto feed = [&](const std::string& bytes, uint64_t ms) { d.feed(bytes.data(), bytes.size(), ms, out); };
  // Both brackets are cut in the middle: "\x1b[20" with "0~" opens the paste, and "\x1b[2" with
  // "01~" closes it.
  feed("\x1b[20", 1000);
  feed("0~a\x1b[2", 1001);
  EXPECT_EQ(d.ms_until_expiry(1001), -1) << "no time-out wakes the program for a paste";
  // The start of the closing bracket is held at this point. Were it dropped at the Escape
  // time-out, "01~" would be typed as text and the paste would stay open.
  d.expire(1001 + InputDecoder::kEscapeTimeoutMs, out);  // a slow paste: still one
  feed("01~", 1100);
  // Enter shows that the paste has ended, since within one a "\r" is dropped.
  feed("\r", 1101);
  EXPECT_EQ(show(out), "K 1E61 0000;K 1C0D 0000;") << "Enter after the paste is a key";

  out.clear();
  // This paste gets no closing bracket. Its "\r" gives no event, nor does the next one, 1 ms
  // before the silence is long enough.
  feed("\x1b[200~b\r", 2000);
  feed("\r", 2000 + InputDecoder::kPasteSilenceMs - 1);
  EXPECT_EQ(show(out), "K 3062 0000;") << "within the paste";
  out.clear();
  // The silence counts from the latest bytes, not from the start of the paste: they came at 2000 +
  // kPasteSilenceMs - 1, so this moment is kPasteSilenceMs + 1 after them.
  const uint64_t later = 2000 + 2 * InputDecoder::kPasteSilenceMs;
  feed("\xf8", later);
  d.expire(later + InputDecoder::kEscapeTimeoutMs, out);
  EXPECT_EQ(show(out), "K 2D00 0208;") << "after a silence the keys are keys again";
}

// `byte` fed at 1000 ms is still held 1 ms before the time-out.
void expect_held_at_1000(InputDecoder& d, char byte, std::vector<InputEvent>& out) {
  const int timeout = InputDecoder::kEscapeTimeoutMs;
  d.feed(&byte, 1, 1000, out);
  // Must leave the byte in place: the decoder goes back to the caller still holding it, and the
  // callers go on from there.
  d.expire(1000 + timeout - 1, out);
  EXPECT_EQ(show(out), "") << "still within the time-out";
  // The wait is measured from the feed at 1000, so calling expire() early does not start it again.
  EXPECT_EQ(d.ms_until_expiry(1000 + timeout - 1), 1);
}

// A meta byte that starts a UTF-8 character waits for its continuation only
// until the Escape time-out; a byte that cannot continue it ends the wait.
TEST(TerminalTiming, AMetaByteThatMayStartACharacterWaitsForTheTimeOutOnly) {
  const int timeout = InputDecoder::kEscapeTimeoutMs;
  InputDecoder d = decoder_for("xterm-256color");
  std::vector<InputEvent> out;
  expect_held_at_1000(d, '\xf3', out);
  // The limit is inclusive: exactly kEscapeTimeoutMs after the byte it is settled, as meta key F3
  // less 0x80, "s".
  d.expire(1000 + timeout, out);
  EXPECT_EQ(show(out), "K 1F00 0208;") << "Alt+S";
  // -1 means that nothing is held, so a caller need not wake for the decoder.
  EXPECT_EQ(d.ms_until_expiry(1000 + timeout), -1);

  out.clear();
  // The three bytes come 1 ms apart and no expire() is called, so the character must come out of
  // the feeds alone.
  d.feed("\xe2", 1, 2000, out);
  d.feed("\x94", 1, 2001, out);
  d.feed("\x80", 1, 2002, out);
  EXPECT_EQ(show(out), "K 00C4 0000;") << "a character split over reads";

  out.clear();
  d.feed("\xe1", 1, 3000, out);
  // Escape cannot continue the character begun by E1, so that byte becomes Alt+A at once, and the
  // Escape must still be kept as the start of Up.
  d.feed("\x1b[A", 3, 3001, out);
  EXPECT_EQ(show(out), "K 1E00 0208;K 4800 0000;") << "Alt+A, then Up at once";
}

TEST(TerminalTiming, ALoneEscapeWaitsForTheTimeOutAndAPrefixWithinItIsAlt) {
  const int timeout = InputDecoder::kEscapeTimeoutMs;
  InputDecoder d = decoder_for("xterm-256color");
  std::vector<InputEvent> out;
  expect_held_at_1000(d, '\x1b', out);
  // One millisecond inside the limit, so the held Escape is still a prefix and joins the "x" in a
  // single event.
  d.feed("x", 1, 1000 + timeout - 1, out);
  EXPECT_EQ(show(out), "K 2D00 0208;") << "Alt+X";

  out.clear();
  d.feed("\x1b", 1, 2000, out);
  // No expire() came between, so feed() itself must see from its time that the old Escape has run
  // out, and give it as a key before it reads the "x".
  d.feed("x", 1, 2000 + timeout, out);
  EXPECT_EQ(show(out), "K 011B 0000;K 2D78 0000;") << "Escape, then x";

  out.clear();
  // The sequence is cut after its "[" and again before its final byte; 5 is Ctrl, so it comes out
  // as one Ctrl+Left with no Alt+[ on the way.
  d.feed("\x1b[", 2, 3000, out);
  d.feed("1;5", 3, 3005, out);
  d.feed("D", 1, 3010, out);
  EXPECT_EQ(show(out), "K 7300 0104;") << "a sequence split over reads";
  EXPECT_EQ(d.ms_until_expiry(3010), -1);

  out.clear();
  d.feed("\x1b[1;", 4, 4000, out);
  // A sequence that already has parameters is dropped here without an event, unlike a bare
  // "\x1b[", which the key table expects as Alt+[.
  d.expire(4000 + timeout, out);
  d.feed("\xc3", 1, 4100, out);
  d.feed("\xa9", 1, 4101, out);
  EXPECT_EQ(show(out), "K 0082 0000;") << "a sequence cut short is dropped; UTF-8 split over reads";
}

}  // namespace

#include "platform/backend.h"
#include "platform/headless.h"

namespace {

// Code page 437's 0xE0 is a letter typed by a terminal; only with a scan code
// is it the prefix of a grey key.
TEST(TerminalKeys, AlphaReachesTheProgramAsACharacterNotAGreyKeyPrefix) {
  // Sets up the headless machine first, as the keys below are pushed to and read from the platform
  // layer itself, without a decoder.
  pc::headless::install();
  // Scan code 0 with character E0 is the letter and takes one read. The next word has the same low
  // byte but scan code 48, so it takes two: first 0, then the scan code.
  pc::push_key(0x00E0, 0);
  pc::push_key(0x48E0, 0);
  // The order of the three reads matters: were the letter taken for a prefix, this first read
  // would give 0 and the ones after it would be out of step.
  EXPECT_EQ(pc::rt_getch(), 0xE0);
  EXPECT_EQ(pc::rt_getch(), 0);
  EXPECT_EQ(pc::rt_getch(), 0x48);
}

}  // namespace
