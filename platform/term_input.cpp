#include "platform/term_input.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/pc.h"

namespace pc::term {
namespace {

constexpr char kEsc = 0x1B;
// The brackets a terminal puts around a paste while mode 2004 is on.
constexpr char kPasteStart[] = "\x1b[200~";
constexpr char kPasteEnd[] = "\x1b[201~";

uint16_t flags_of(uint8_t modifiers) {
  uint16_t flags = 0;
  if (modifiers & kModShift) flags |= kLeftShift;
  if (modifiers & kModCtrl) flags |= kCtrl | kLeftCtrl;
  if (modifiers & (kModAlt | kModMeta)) flags |= kAlt | kLeftAlt;
  return flags;
}

bool has_alt(uint8_t modifiers) { return (modifiers & (kModAlt | kModMeta)) != 0; }

// The key that Ctrl is held with for a control character no letter gives;
// 0 for the others.
char ctrl_punctuation_key(char32_t c) {
  static const struct {
    char32_t character;
    char key;
  } kCtrlPunctuation[] = {{0x00, '2'}, {0x1C, '\\'}, {0x1D, ']'}, {0x1E, '6'}, {0x1F, '-'}};
  for (const auto& p : kCtrlPunctuation)
    if (p.character == c) return p.key;
  return 0;
}

InputEvent key_event(uint16_t word, uint16_t flags) {
  InputEvent e;
  e.kind = InputEvent::kKey;
  e.word = word;
  e.flags = flags;
  return e;
}

// Parameters of a CSI sequence: numbers split at ';', sub-parameters after
// ':' dropped, a missing number as -1.
std::vector<int> csi_params(const std::string& body) {
  std::vector<int> params;
  int value = -1;
  bool skipping = false;
  for (char ch : body) {
    if (ch == ';') {
      params.push_back(value);
      value = -1;
      skipping = false;
    } else if (ch == ':') {
      skipping = true;
    } else if (ch >= '0' && ch <= '9' && !skipping) {
      value = (value < 0 ? 0 : value) * 10 + (ch - '0');
      if (value > 100000) value = 100000;
    }
  }
  params.push_back(value);
  return params;
}

// The keys that CSI and SS3 sequences alike name by their final letter.
bool lettered_key(char final_byte, uint8_t* scan_code) {
  static const struct {
    char letter;
    uint8_t scan_code;
  } kLettered[] = {
      {'A', scan::kUp},   {'B', scan::kDown}, {'C', scan::kRight}, {'D', scan::kLeft},
      {'H', scan::kHome}, {'F', scan::kEnd},  {'E', scan::kPad5},  {'P', scan::kF1},
      {'Q', scan::kF2},   {'R', scan::kF3},   {'S', scan::kF4},
  };
  for (const auto& l : kLettered) {
    if (l.letter == final_byte) {
      *scan_code = l.scan_code;
      return true;
    }
  }
  return false;
}

int utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // not a lead byte
}

constexpr char32_t kMalformed = 0xFFFFFFFF;

// The code page 437 byte above 0x7F that shows `c`, or 0.
uint8_t cp437_byte(char32_t c) {
  for (int byte = 0x80; byte < 0x100; ++byte)
    if (kCp437[byte] == c) return uint8_t(byte);
  return 0;
}

// True when a byte after the lead is no continuation byte: the character is
// malformed already, whatever else arrives.
bool broken_before(const std::string& p, size_t available) {
  for (size_t i = 1; i < available; ++i)
    if ((uint8_t(p[i]) & 0xC0) != 0x80) return true;
  return false;
}

// Decodes a complete UTF-8 character of `length` bytes; kMalformed when a
// continuation byte is missing.
char32_t utf8_decode(const char* p, int length) {
  if (length == 1) return uint8_t(p[0]);
  char32_t c = uint8_t(p[0]) & (0xFF >> (length + 1));
  for (int i = 1; i < length; ++i) {
    if ((uint8_t(p[i]) & 0xC0) != 0x80) return kMalformed;
    c = c << 6 | (uint8_t(p[i]) & 0x3F);
  }
  return c;
}

// How far the CSI sequence at the front of `p` (ESC [ ...) reaches:
// parameter and intermediate bytes, then one final byte.
struct CsiExtent {
  enum State { kComplete, kIncomplete, kBroken } state;
  size_t length;  // kComplete: the whole sequence; kBroken: the bytes before the break
};
CsiExtent csi_extent(const std::string& p) {
  for (size_t i = 2; i < p.size(); ++i) {
    unsigned char ch = uint8_t(p[i]);
    if (ch >= 0x20 && ch <= 0x3F) continue;
    if (ch >= 0x40 && ch <= 0x7E) return {CsiExtent::kComplete, i + 1};
    // A byte no sequence holds: what came before it was broken.
    return {CsiExtent::kBroken, i};
  }
  return {CsiExtent::kIncomplete, p.size()};
}

// The key words of the control characters that have a key of their own (and
// space): alone, with Shift (0: as alone), with Ctrl and with Alt. Alt
// leaves the scan code without the character.
struct ControlWords {
  char32_t character;
  uint16_t plain, shift, ctrl, alt;
};
const ControlWords kControlWords[] = {
    {0x1B, key::kEsc, 0, key::kEsc, key_word(scan::kEsc)},
    {'\r', key::kEnter, 0, key_word(scan::kEnter, '\n'), key_word(scan::kEnter)},
    // Line feed: what some terminals send for keypad Enter, and pasted line ends.
    {'\n', key::kEnter, 0, key::kEnter, key_word(scan::kEnter)},
    {'\t', key::kTab, key::kShiftTab, key_word(scan::kCtrlTab), key_word(scan::kAltTab)},
    {0x08, key::kBackspace, 0, key_word(scan::kBackspace, 0x7F), key_word(scan::kBackspace)},
    {0x7F, key::kBackspace, 0, key_word(scan::kBackspace, 0x7F), key_word(scan::kBackspace)},
    {' ', key_word(scan::kSpace, ' '), 0, key_word(scan::kSpace, ' '),
     key_word(scan::kSpace, ' ')},
};

const ControlWords* control_words(char32_t c) {
  for (const ControlWords& words : kControlWords)
    if (words.character == c) return &words;
  return nullptr;
}

}  // namespace

InputEvent bios_key(uint8_t scan_code, uint8_t modifiers) {
  const ExtendedForms* forms = extended_forms(scan_code);
  uint16_t flags = flags_of(modifiers);
  if (!forms) return key_event(key_word(scan_code), flags);
  // A terminal names Tab only as Shift+Tab, and Enter only as keypad Enter,
  // which types the Enter character.
  if (scan_code == scan::kTab) return key_event(key::kShiftTab, flags | kLeftShift);
  if (scan_code == scan::kEnter) return key_event(key::kEnter, flags);
  uint8_t code = has_alt(modifiers)           ? forms->alt
                 : (modifiers & kModCtrl)     ? forms->ctrl
                 : (modifiers & kModShift)    ? forms->shift
                                              : forms->scan_code;
  return key_event(key_word(code), flags);
}

bool bios_char(char32_t c, uint8_t modifiers, InputEvent* event) {
  bool alt = has_alt(modifiers);
  bool ctrl = (modifiers & kModCtrl) != 0;
  uint16_t flags = flags_of(modifiers);
  // Ctrl with a letter, as the report of a modern terminal gives it.
  if (ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = c & 0x1F;
  if (const ControlWords* words = control_words(c)) {
    uint16_t word = (modifiers & kModShift) && words->shift ? words->shift
                    : alt                                   ? words->alt
                    : ctrl                                  ? words->ctrl
                                                            : words->plain;
    *event = key_event(word, flags);
    return true;
  }
  if (c >= 1 && c <= 26) {  // Ctrl+letter
    uint8_t scan = us_scan_code(char('a' + c - 1));
    *event = key_event(alt ? key_word(scan) : key_word(scan, uint8_t(c)), flags | kCtrl | kLeftCtrl);
    return true;
  }
  if (char held = ctrl_punctuation_key(c)) {
    *event = key_event(key_word(us_scan_code(held), uint8_t(c)), flags | kCtrl | kLeftCtrl);
    return true;
  }
  if (c > 0x20 && c < 0x7F) {
    bool shifted = false;
    uint8_t scan = us_scan_code(char(c), &shifted);
    if (scan == 0) return false;
    if (shifted) flags |= kLeftShift;
    *event = key_event(alt ? key_word(alt_code(scan)) : key_word(scan, uint8_t(c)), flags);
    return true;
  }
  if (uint8_t byte = c >= 0x80 ? cp437_byte(c) : 0) {
    *event = key_event(byte, flags & ~uint16_t(kAlt | kLeftAlt));
    return true;
  }
  return false;
}

Encoding encoding_of_environment() {
  // newlocale reads the same variables setlocale(LC_CTYPE, "") would.
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
    const char* codeset = nl_langinfo_l(CODESET, locale);
    bool utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
    freelocale(locale);
    return utf8 ? Encoding::kUtf8 : Encoding::kEightBitMeta;
  }
  // A locale this machine lacks: its name still says what the terminal sends.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = getenv(variable);
    if (name && *name) break;
  }
  if (name && (strcasestr(name, "UTF-8") || strcasestr(name, "UTF8"))) return Encoding::kUtf8;
  return Encoding::kEightBitMeta;
}

InputDecoder::InputDecoder(std::vector<KeyString> known, Encoding encoding)
    : known_(std::move(known)), encoding_(encoding) {}

void InputDecoder::feed(const char* bytes, size_t length, uint64_t now_ms,
                        std::vector<InputEvent>& out) {
  if (length == 0) return;
  expire(now_ms, out);
  if (pasting_ && now_ms - last_byte_ms_ >= uint64_t(kPasteSilenceMs)) {
    pasting_ = false;
    pending_.clear();
  }
  pending_.append(bytes, length);
  last_byte_ms_ = now_ms;
  while (!pending_.empty() && decode_one(out)) {
  }
}

void InputDecoder::expire(uint64_t now_ms, std::vector<InputEvent>& out) {
  // In a paste what waits is the start of its end bracket: the next bytes
  // decide, and no key comes of it either way.
  if (pasting_ || pending_.empty() || now_ms - last_byte_ms_ < uint64_t(kEscapeTimeoutMs)) return;
  if (pending_.size() == 1 && pending_[0] == kEsc) {
    emit_char(0x1B, 0, out);
  } else if (pending_.size() == 2 && pending_[0] == kEsc &&
             (pending_[1] == '[' || pending_[1] == 'O')) {
    emit_char(char32_t(pending_[1]), kModAlt, out);
  } else if (pending_.size() == 1 && uint8_t(pending_[0]) >= 0x80) {
    // A byte that could start a UTF-8 character, and none followed.
    emit_meta_byte(uint8_t(pending_[0]), out);
  }
  // Anything else left is a sequence cut short: dropped.
  pending_.clear();
}

int InputDecoder::ms_until_expiry(uint64_t now_ms) const {
  if (pending_.empty() || pasting_) return -1;
  uint64_t elapsed = now_ms - last_byte_ms_;
  return elapsed >= uint64_t(kEscapeTimeoutMs) ? 0 : int(kEscapeTimeoutMs - elapsed);
}

bool InputDecoder::decode_one(std::vector<InputEvent>& out) {
  if (pasting_) return decode_pasted(out);
  if (pending_[0] != kEsc) return decode_character(out);
  if (pending_.size() < 2) return false;
  switch (pending_[1]) {
    case kEsc:  // Escape, then whatever the second one starts
      emit_char(0x1B, 0, out);
      pending_.erase(0, 1);
      return true;
    case '[': return decode_csi(out);
    case 'O': return decode_ss3(out);
    default: return decode_alt_character(out);
  }
}

// Alt and the low seven bits of a byte above 0x7F, as an 8-bit meta key sends
// them: Alt+S is 0xF3.
void InputDecoder::emit_meta_byte(uint8_t byte, std::vector<InputEvent>& out) {
  emit_char(char32_t(byte & 0x7F), kModAlt, out);
}

// A character in UTF-8, always typed text (code page 437's byte for it, or
// nothing where it has none). A byte that starts none, or starts a malformed
// one, cannot be text: it is an 8-bit meta key. Without UTF-8 every byte
// above 0x7F is one.
bool InputDecoder::decode_character(std::vector<InputEvent>& out) {
  const uint8_t lead = uint8_t(pending_[0]);
  if (lead >= 0x80 && encoding_ != Encoding::kUtf8) {
    emit_meta_byte(lead, out);
    pending_.erase(0, 1);
    return true;
  }
  const int length = utf8_length(lead);
  char32_t c = kMalformed;
  if (length > 0) {
    size_t available = std::min(pending_.size(), size_t(length));
    if (!broken_before(pending_, available)) {
      if (available < size_t(length)) return false;
      c = utf8_decode(pending_.data(), length);
    }
  }
  if (c == kMalformed) {
    emit_meta_byte(lead, out);
    pending_.erase(0, 1);
    return true;
  }
  emit_char(c, 0, out);
  pending_.erase(0, size_t(length));
  return true;
}

// Inside a paste: printable ASCII reaches the program as typed characters;
// line ends, tabs, Escapes and every other byte are dropped, so nothing
// pasted acts as a key. The end bracket ends it.
bool InputDecoder::decode_pasted(std::vector<InputEvent>& out) {
  const size_t end_length = sizeof kPasteEnd - 1;
  if (pending_[0] == kEsc) {
    size_t compared = std::min(pending_.size(), end_length);
    if (pending_.compare(0, compared, kPasteEnd, compared) == 0) {
      if (compared < end_length) return false;
      pending_.erase(0, end_length);
      pasting_ = false;
      return true;
    }
  }
  const uint8_t byte = uint8_t(pending_[0]);
  if (byte >= 0x20 && byte < 0x7F) emit_char(char32_t(byte), 0, out);
  pending_.erase(0, 1);
  return true;
}

// ESC [: a CSI sequence, a linux console F-key or an X10 mouse report.
bool InputDecoder::decode_csi(std::vector<InputEvent>& out) {
  if (pending_.size() < 3) return false;
  size_t length;
  if (pending_[2] == '[') {  // linux console F1..F5: ESC [ [ letter
    if (pending_.size() < 4) return false;
    length = 4;
  } else if (pending_[2] == 'M') {  // X10 mouse report: three raw bytes follow
    if (pending_.size() < 6) return false;
    std::string report = take(6);
    emit_mouse(uint8_t(report[3]) - 32, uint8_t(report[4]) - 32, uint8_t(report[5]) - 32,
               false, out);
    return true;
  } else {
    CsiExtent extent = csi_extent(pending_);
    if (extent.state == CsiExtent::kBroken) {
      pending_.erase(0, extent.length);
      return true;
    }
    if (extent.state == CsiExtent::kIncomplete) {
      if (pending_.size() > 64) pending_.clear();
      return false;
    }
    length = extent.length;
  }
  std::string sequence = take(length);
  if (sequence == kPasteStart) {
    pasting_ = true;
    return true;
  }
  if (!match_known(sequence, out)) interpret_csi(sequence, out);
  return true;
}

// ESC O: an SS3 sequence, modifiers in digits before its letter.
bool InputDecoder::decode_ss3(std::vector<InputEvent>& out) {
  size_t i = 2;
  while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9') ++i;
  if (i >= pending_.size()) return false;
  std::string sequence = take(i + 1);
  if (!match_known(sequence, out)) interpret_ss3(sequence, out);
  return true;
}

// Escape and a character: a terminal's own string (linux sends Shift+Tab
// as ESC Tab) or the Alt prefix.
bool InputDecoder::decode_alt_character(std::vector<InputEvent>& out) {
  if (uint8_t(pending_[1]) >= 0x80 && encoding_ != Encoding::kUtf8) {
    pending_.erase(0, 1);  // Escape and a meta key: the meta key
    return true;
  }
  int length = utf8_length(uint8_t(pending_[1]));
  if (length == 0) {
    pending_.erase(0, 2);
    return true;
  }
  if (pending_.size() < size_t(1 + length)) return false;
  std::string sequence = take(size_t(1 + length));
  if (match_known(sequence, out)) return true;
  char32_t c = utf8_decode(sequence.data() + 1, length);
  if (c != kMalformed) emit_char(c, kModAlt, out);
  return true;
}

std::string InputDecoder::take(size_t length) {
  std::string front = pending_.substr(0, length);
  pending_.erase(0, length);
  return front;
}

bool InputDecoder::match_known(const std::string& sequence, std::vector<InputEvent>& out) {
  for (const KeyString& k : known_) {
    if (k.bytes == sequence) {
      emit_key(k.scan_code, k.modifiers, out);
      return true;
    }
  }
  return false;
}

void InputDecoder::emit_char(char32_t c, uint8_t modifiers, std::vector<InputEvent>& out) {
  InputEvent e;
  if (bios_char(c, modifiers, &e)) out.push_back(e);
}

void InputDecoder::emit_key(uint8_t scan_code, uint8_t modifiers, std::vector<InputEvent>& out) {
  out.push_back(bios_key(scan_code, modifiers));
}

void InputDecoder::emit_mouse(int code, int column, int row, bool release,
                              std::vector<InputEvent>& out) {
  if (code < 0 || (code & 128)) return;  // extra buttons
  static const int kDriverButton[3] = {0, 2, 1};  // reports count left, middle, right
  InputEvent e;
  e.kind = InputEvent::kMouse;
  e.column = column;
  e.row = row;
  int reported = code & 3;
  if (code & 64) {  // the wheel: 64 away from the user, 65 towards; 66, 67 sideways
    if (release || (code & 32) || reported > 1) return;
    e.action = reported == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
    out.push_back(e);
    return;
  }
  if (code & 32) {
    e.action = MouseAction::kMove;
    out.push_back(e);
    return;
  }
  if (reported == 3) {  // a release that does not say which button
    for (int b = 0; b < 3; ++b) {
      if (!(buttons_held_ & (1 << b))) continue;
      e.action = MouseAction::kRelease;
      e.button = b;
      out.push_back(e);
    }
    buttons_held_ = 0;
    return;
  }
  e.button = kDriverButton[reported];
  e.action = release ? MouseAction::kRelease : MouseAction::kPress;
  if (release)
    buttons_held_ &= ~(1 << e.button);
  else
    buttons_held_ |= 1 << e.button;
  out.push_back(e);
}

void InputDecoder::interpret_csi(const std::string& sequence, std::vector<InputEvent>& out) {
  char final_byte = sequence.back();
  if (sequence.size() == 4 && sequence[2] == '[') {
    if (final_byte >= 'A' && final_byte <= 'E')
      emit_key(uint8_t(scan::kF1 + (final_byte - 'A')), 0, out);
    return;
  }
  char leader = sequence[2];
  bool private_leader = leader >= 0x3C && leader <= 0x3F;
  std::string body = sequence.substr(private_leader ? 3 : 2, sequence.size() - (private_leader ? 4 : 3));
  std::vector<int> params = csi_params(body);
  auto param = [&](size_t i, int fallback) {
    return i < params.size() && params[i] >= 0 ? params[i] : fallback;
  };
  if (private_leader) {
    if (leader == '<' && (final_byte == 'M' || final_byte == 'm') && params.size() == 3)
      emit_mouse(param(0, -1), param(1, 0), param(2, 0), final_byte == 'm', out);
    return;
  }
  if (final_byte == 'M' && params.size() == 3) {  // urxvt mouse report
    emit_mouse(param(0, 0) - 32, param(1, 0), param(2, 0), false, out);
    return;
  }
  uint8_t modifiers = uint8_t(std::clamp(param(1, 1) - 1, 0, 15));
  uint8_t scan_code;
  if (lettered_key(final_byte, &scan_code)) {
    emit_key(scan_code, modifiers, out);
  } else if (final_byte == 'G') {
    emit_key(scan::kPad5, modifiers, out);
  } else if (final_byte == 'Z') {
    emit_key(scan::kTab, modifiers, out);
  } else if (final_byte == 'u') {
    emit_char(char32_t(param(0, 0)), modifiers, out);
  } else if (final_byte == '~') {
    if (param(0, 0) == 27)  // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
      emit_char(char32_t(param(2, 0)), modifiers, out);
    else
      emit_tilde_key(param(0, 0), modifiers, out);
  }
  // Anything else (focus reports and the like) is no key.
}

void InputDecoder::emit_tilde_key(int number, uint8_t modifiers, std::vector<InputEvent>& out) {
  struct Tilde {
    int number;
    uint8_t scan_code;
    uint8_t extra;  // modifiers the number itself implies
  };
  static const Tilde kTilde[] = {
      {1, scan::kHome, 0},  {2, scan::kIns, 0}, {3, scan::kDel, 0}, {4, scan::kEnd, 0},
      {5, scan::kPgUp, 0}, {6, scan::kPgDn, 0}, {7, scan::kHome, 0}, {8, scan::kEnd, 0},
      {11, scan::kF1, 0},   {12, scan::kF2, 0},    {13, scan::kF3, 0},    {14, scan::kF4, 0},
      {15, scan::kF5, 0},   {17, scan::kF6, 0},    {18, scan::kF7, 0},    {19, scan::kF8, 0},
      {20, scan::kF9, 0},   {21, scan::kF10, 0},   {23, scan::kF11, 0},   {24, scan::kF12, 0},
      // linux console and rxvt: Shift+F3 .. Shift+F10
      {25, scan::kF3, kModShift}, {26, scan::kF4, kModShift}, {28, scan::kF5, kModShift},
      {29, scan::kF6, kModShift}, {31, scan::kF7, kModShift}, {32, scan::kF8, kModShift},
      {33, scan::kF9, kModShift}, {34, scan::kF10, kModShift},
  };
  for (const Tilde& t : kTilde) {
    if (t.number == number) {
      emit_key(t.scan_code, uint8_t(modifiers | t.extra), out);
      return;
    }
  }
}

void InputDecoder::interpret_ss3(const std::string& sequence, std::vector<InputEvent>& out) {
  char final_byte = sequence.back();
  // Old xterms put the modifiers between O and the letter.
  uint8_t modifiers = 0;
  if (sequence.size() > 3) modifiers = uint8_t(std::clamp(atoi(sequence.c_str() + 2) - 1, 0, 15));
  uint8_t scan_code;
  if (lettered_key(final_byte, &scan_code)) {
    emit_key(scan_code, modifiers, out);
  } else if (final_byte == 'M') {
    emit_key(scan::kEnter, modifiers, out);
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    // The keypad in application mode: ESC O j .. ESC O y.
    static const char kKeypad[] = "*+,-./0123456789";
    emit_char(char32_t(kKeypad[final_byte - 'j']), 0, out);
  }
}

}  // namespace pc::term
