// Driving the whole editor headless: where its buttons and fields are,
// scripts that press them, and the run of relkit_main in a child process
// with a game folder in a scratch directory.
#pragma once

#include <functional>
#include <string>

#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/support/child.h"

namespace hl = pc::headless;

struct Cell {
  int column;
  int row;
};

// Screen cells (columns and rows from 1) to click, each inside its widget.
namespace at {
constexpr Cell kLoad{73, 34}, kSave{73, 38}, kExit{73, 42}, kSell{73, 9}, kFix{73, 5};
constexpr Cell kNext{73, 24};
constexpr Cell kName{16, 3}, kUses{41, 7};
inline Cell enchant_button(int slot) { return {48, 19 + 2 * slot}; }
// The slot chooser.
inline Cell slot_button(int k) { return {k < 3 ? 11 : 43, 14 + 5 * (k % 3)}; }
constexpr Cell kLoadCancel{63, 28};
// The enchantment chooser.
constexpr Cell kOk{55, 16}, kCancel{55, 23};
inline Cell list_row(int row) { return {20, 14 + row}; }
}  // namespace at

// Where the form shows its texts.
namespace shown {
constexpr Cell kName{16, 3}, kType{16, 5}, kCost{16, 7}, kCalcCost{16, 8}, kUses{41, 7},
    kMaxUses{53, 7}, kWeight{16, 10}, kPicture{16, 14}, kRecord{4, 46}, kFile{4, 47};
inline Cell enchant(int slot) { return {9, 19 + 2 * slot}; }
inline Cell enchant_caption(int slot) { return {45, 19 + 2 * slot}; }
// The chooser's labels and buttons.
inline Cell slot_label(int k) { return {k < 3 ? 18 : 50, 14 + 5 * (k % 3)}; }
inline Cell slot_caption(int k) { return {k < 3 ? 9 : 41, 14 + 5 * (k % 3)}; }
constexpr Cell kChangeFrom{27, 27};
}  // namespace shown

constexpr uint16_t kAltHeld = pc::kAlt | pc::kLeftAlt;

// Runs relkit_main in a child in the current directory (a test's
// ScratchDir); `setup` makes the game folder there first.
ChildResult run_editor(const std::function<void()>& setup, hl::Script script);

// Text of `width` cells at a cell, with trailing blanks removed.
std::string text_at(Cell c, int width);
bool screen_shows(const std::string& text);
// The whole screen as text, for failure messages.
std::string whole_screen();

hl::Script& press(hl::Script& s, Cell c);
// Load, then the slot's button.
hl::Script& load_slot(hl::Script& s, int k);
// Selects the whole text of a field and types a new one.
hl::Script& retype(hl::Script& s, Cell field, const std::string& text, int old_length = 40);
hl::Script& alt(hl::Script& s, char c);
hl::Script& end_editor(hl::Script& s);
// Alt+X with edits that are not saved: the prompt shows, Y leaves.
hl::Script& leave_without_saving(hl::Script& s);

// Slot 0's tree as a path the tests open.
constexpr const char* kTree0 = "save0/SAVETREE.DAT";
