// Terminal input as the PC would have seen it: bytes from a terminal become
// BIOS key words with their shift flags, and mouse reports become driver
// events at cells. Pure: no terminal needed, time comes from the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace pc::term {

// Modifier bits as xterm counts them (its parameter minus one).
enum Modifier : uint8_t { kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8 };

// A byte string a terminal type sends for a key (from its terminfo entry).
struct KeyString {
  std::string bytes;
  uint8_t scan_code;  // a key of kExtendedForms
  uint8_t modifiers;
};

struct InputEvent {
  enum Kind { kKey, kMouse } kind = kKey;
  uint16_t word = 0;    // BIOS key word: scan code << 8 | character
  uint16_t flags = 0;   // shift flags held with it
  MouseAction action = MouseAction::kMove;
  int button = 0;       // driver numbering: 0 left, 1 right, 2 middle
  int column = 0;       // from 1
  int row = 0;
};

// The BIOS word and flags of a key without a character (a scan code of
// kExtendedForms), with modifiers.
InputEvent bios_key(uint8_t scan_code, uint8_t modifiers);
// The BIOS word and flags of a character typed with modifiers (Alt from an
// Escape prefix, Ctrl for control characters); false when the PC had no
// such key (a character outside code page 437).
bool bios_char(char32_t character, uint8_t modifiers, InputEvent* event);

// Where the terminal's bytes may be text. In UTF-8 a character decoded is
// always a character, and only a byte that is no part of a valid sequence is
// an 8-bit meta key (Alt and the byte's low seven bits); in any other
// encoding every byte above 0x7F is such a key.
enum class Encoding { kUtf8, kEightBitMeta };

// The encoding the locale of the environment (LC_ALL, LC_CTYPE, LANG) names;
// the process's own locale is left as it is.
Encoding encoding_of_environment();

class InputDecoder {
 public:
  // A lone Escape is told from the start of a sequence by this much silence.
  static constexpr int kEscapeTimeoutMs = 40;
  // A paste whose end never comes ends after this much silence, so the
  // keyboard is not lost to it.
  static constexpr int kPasteSilenceMs = 1000;

  // `known` are the terminal type's own strings; they win over the built-in
  // reading of the sequences of the xterm, screen, tmux and linux families.
  explicit InputDecoder(std::vector<KeyString> known = {}, Encoding encoding = Encoding::kUtf8);

  // Bytes that arrived at `now_ms`; complete events are appended to `out`.
  void feed(const char* bytes, size_t length, uint64_t now_ms, std::vector<InputEvent>& out);
  // Resolves a pending Escape or broken sequence once the time-out has passed.
  void expire(uint64_t now_ms, std::vector<InputEvent>& out);
  // Milliseconds until expire would act; -1 when nothing is pending.
  int ms_until_expiry(uint64_t now_ms) const;
  bool pending() const { return !pending_.empty(); }

 private:
  // Decodes from the front of pending_; false when more bytes are needed.
  bool decode_one(std::vector<InputEvent>& out);
  bool decode_character(std::vector<InputEvent>& out);
  bool decode_csi(std::vector<InputEvent>& out);
  bool decode_ss3(std::vector<InputEvent>& out);
  bool decode_alt_character(std::vector<InputEvent>& out);
  bool decode_pasted(std::vector<InputEvent>& out);
  void emit_meta_byte(uint8_t byte, std::vector<InputEvent>& out);
  // The first `length` bytes of pending_, removed from it.
  std::string take(size_t length);
  void emit_char(char32_t c, uint8_t modifiers, std::vector<InputEvent>& out);
  void emit_key(uint8_t scan_code, uint8_t modifiers, std::vector<InputEvent>& out);
  void emit_mouse(int code, int column, int row, bool release, std::vector<InputEvent>& out);
  void interpret_csi(const std::string& sequence, std::vector<InputEvent>& out);
  void emit_tilde_key(int number, uint8_t modifiers, std::vector<InputEvent>& out);
  void interpret_ss3(const std::string& sequence, std::vector<InputEvent>& out);
  bool match_known(const std::string& sequence, std::vector<InputEvent>& out);

  std::vector<KeyString> known_;
  Encoding encoding_;
  // Between the terminal's paste brackets: text, never keys.
  bool pasting_ = false;
  std::string pending_;
  uint64_t last_byte_ms_ = 0;
  int buttons_held_ = 0;  // driver button bits, for reports that do not name the button
};

}  // namespace pc::term
