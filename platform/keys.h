// The PC's keys as its BIOS reports them. A key word holds the key's scan
// code in the high byte and its character (0 for none) in the low byte; a
// key without a character is told by its extended code, which takes the
// scan code's place (Alt, Ctrl and Shift give some keys codes of their own).
#pragma once

#include <cstdint>

namespace pc {

// Scan codes, and the extended codes of keys without a character.
namespace scan {
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;  // Shift+Tab too, without the character
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kSpace = 0x39;

constexpr uint8_t kQ = 0x10, kW = 0x11, kE = 0x12, kR = 0x13, kT = 0x14, kY = 0x15, kU = 0x16,
                  kI = 0x17, kO = 0x18, kP = 0x19;
constexpr uint8_t kA = 0x1E, kS = 0x1F, kD = 0x20, kF = 0x21, kG = 0x22, kH = 0x23, kJ = 0x24,
                  kK = 0x25, kL = 0x26;
constexpr uint8_t kZ = 0x2C, kX = 0x2D, kC = 0x2E, kV = 0x2F, kB = 0x30, kN = 0x31, kM = 0x32;

constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                  kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;

constexpr uint8_t kF11 = 0x85, kF12 = 0x86;

// The cursor block and the keypad.
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kPadMinus = 0x4A;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kPad5 = 0x4C;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;

constexpr uint8_t kCtrlTab = 0x94;
constexpr uint8_t kAltTab = 0xA5;

// Alt with the top row: 1 to 9, 0, - and = have codes of their own.
constexpr uint8_t kAlt1 = 0x78;
constexpr uint8_t kAlt0 = 0x81;
constexpr uint8_t kAltMinus = 0x82;
constexpr uint8_t kAltEquals = 0x83;
}  // namespace scan

// The keys a terminal names that type no character, by their scan code, and
// the extended code each gives alone, with Shift, with Ctrl and with Alt.
// Tab stands for Shift+Tab (a terminal names Tab only with Shift), Enter for
// keypad Enter.
struct ExtendedForms {
  uint8_t scan_code, shift, ctrl, alt;
};
inline constexpr ExtendedForms kExtendedForms[] = {
    {scan::kUp, 0x48, 0x8D, 0x98},
    {scan::kDown, 0x50, 0x91, 0xA0},
    {scan::kLeft, 0x4B, 0x73, 0x9B},
    {scan::kRight, 0x4D, 0x74, 0x9D},
    {scan::kHome, 0x47, 0x77, 0x97},
    {scan::kEnd, 0x4F, 0x75, 0x9F},
    {scan::kPgUp, 0x49, 0x84, 0x99},
    {scan::kPgDn, 0x51, 0x76, 0xA1},
    {scan::kIns, 0x52, 0x92, 0xA2},
    {scan::kDel, 0x53, 0x93, 0xA3},
    {scan::kPad5, 0x4C, 0x8F, 0x4C},
    {scan::kTab, 0x0F, 0x0F, 0x0F},
    {scan::kEnter, 0x1C, 0x1C, 0x1C},
    {scan::kF1, 0x54, 0x5E, 0x68},
    {scan::kF2, 0x55, 0x5F, 0x69},
    {scan::kF3, 0x56, 0x60, 0x6A},
    {scan::kF4, 0x57, 0x61, 0x6B},
    {scan::kF5, 0x58, 0x62, 0x6C},
    {scan::kF6, 0x59, 0x63, 0x6D},
    {scan::kF7, 0x5A, 0x64, 0x6E},
    {scan::kF8, 0x5B, 0x65, 0x6F},
    {scan::kF9, 0x5C, 0x66, 0x70},
    {scan::kF10, 0x5D, 0x67, 0x71},
    {scan::kF11, 0x87, 0x89, 0x8B},
    {scan::kF12, 0x88, 0x8A, 0x8C},
};
// The row of `scan_code`; null for a key not in the table.
constexpr const ExtendedForms* extended_forms(uint8_t scan_code) {
  for (const ExtendedForms& forms : kExtendedForms)
    if (forms.scan_code == scan_code) return &forms;
  return nullptr;
}

namespace scan {
constexpr uint8_t kCtrlEnd = extended_forms(kEnd)->ctrl;
constexpr uint8_t kCtrlHome = extended_forms(kHome)->ctrl;
}  // namespace scan

constexpr uint16_t key_word(uint8_t scan_code, uint8_t character = 0) {
  return uint16_t(scan_code << 8 | character);
}
constexpr uint8_t scan_code_of(uint16_t word) { return uint8_t(word >> 8); }
constexpr uint8_t character_of(uint16_t word) { return uint8_t(word & 0xFF); }

// Whole key words of keys the programs and their tests name, each made
// from its scan code.
namespace key {
constexpr uint16_t kEsc = key_word(scan::kEsc, 0x1B);
constexpr uint16_t kBackspace = key_word(scan::kBackspace, 0x08);
constexpr uint16_t kTab = key_word(scan::kTab, '\t');
constexpr uint16_t kShiftTab = key_word(scan::kTab);
constexpr uint16_t kEnter = key_word(scan::kEnter, '\r');
constexpr uint16_t kHome = key_word(scan::kHome);
constexpr uint16_t kUp = key_word(scan::kUp);
constexpr uint16_t kPgUp = key_word(scan::kPgUp);
constexpr uint16_t kLeft = key_word(scan::kLeft);
constexpr uint16_t kPad5 = key_word(scan::kPad5);
constexpr uint16_t kRight = key_word(scan::kRight);
constexpr uint16_t kEnd = key_word(scan::kEnd);
constexpr uint16_t kDown = key_word(scan::kDown);
constexpr uint16_t kPgDn = key_word(scan::kPgDn);
constexpr uint16_t kIns = key_word(scan::kIns);
constexpr uint16_t kDel = key_word(scan::kDel);
constexpr uint16_t kCtrlEnd = key_word(scan::kCtrlEnd);
constexpr uint16_t kCtrlHome = key_word(scan::kCtrlHome);
constexpr uint16_t kF1 = key_word(scan::kF1);
}  // namespace key

// The US layout: the scan code of the key that types printable ASCII
// character `c` (0 when no key does), and whether Shift is held for it.
uint8_t us_scan_code(char c, bool* shifted = nullptr);
// The extended code of Alt held with the key of `scan_code`.
uint8_t alt_code(uint8_t scan_code);

}  // namespace pc
