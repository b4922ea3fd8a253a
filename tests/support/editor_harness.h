// Driving the whole editor headless: where the form's parts are, scripts
// that press them, the run of relkit_main in a child process, and reading
// back what it shows and what it stored.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/common/dagfile.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/support/child.h"
#include "tests/support/save_tree.h"

namespace hl = pc::headless;

struct Cell {
  int column;
  int row;
};

// The form's parts as screen cells, columns and rows from 1 (the window sits
// at 1, 1). A button's cell lies inside it; a field's is its first text cell,
// where a click goes into it and where its text shows.
namespace form {
constexpr Cell kFix{73, 5}, kSell{73, 9}, kNextMag{73, 15}, kPrevMag{73, 19}, kNext{73, 24},
    kPrev{73, 28}, kLoad{73, 34}, kSave{73, 38}, kExit{73, 42};
constexpr Cell kFind{60, 34}, kFindNext{60, 38}, kFindPrev{60, 42};
constexpr Cell kName{16, 3}, kType{16, 5}, kCost{16, 7}, kCalcCost{16, 8}, kUses{41, 7},
    kMaxUses{53, 7}, kWeight{16, 10}, kPoints{41, 10}, kMaterial{16, 12}, kConstruction{47, 12},
    kPicture{16, 14}, kColor{47, 14};
// The drop buttons right of the three list fields.
constexpr Cell kTypeDrop{48, 5}, kMaterialDrop{32, 12}, kPictureDrop{32, 14};
constexpr Cell kRecord{4, 46}, kFile{4, 47};
// An enchantment slot: its text, the button's caption, a cell inside the button.
inline Cell enchant(int slot) { return {9, 19 + 2 * slot}; }
inline Cell enchant_caption(int slot) { return {45, 19 + 2 * slot}; }
inline Cell enchant_button(int slot) { return {48, 19 + 2 * slot}; }

// The slot chooser: button k, its caption and the label beside it.
inline Cell slot_button(int k) { return {k < 3 ? 11 : 43, 14 + 5 * (k % 3)}; }
inline Cell slot_caption(int k) { return {k < 3 ? 9 : 41, 14 + 5 * (k % 3)}; }
inline Cell slot_label(int k) { return {k < 3 ? 18 : 50, 14 + 5 * (k % 3)}; }
constexpr Cell kLoadCancel{63, 28};

// The enchantment chooser.
constexpr Cell kOk{55, 16}, kCancel{55, 23}, kChangeFrom{27, 27};
inline Cell list_row(int row) { return {20, 14 + row}; }
}  // namespace form

// The Character window (Alt+C): its frame's corners, the count label, a
// field's first text cell, a cell inside each button.
namespace sheet {
constexpr Cell kTopLeft{12, 15}, kBottomRight{67, 35};
constexpr Cell kCount{16, 17}, kName{31, 19}, kGold{31, 21};
inline Cell statistic(int i) { return {31, 23 + i}; }
constexpr Cell kNext{24, 33}, kPrev{38, 33}, kClose{52, 33};
}  // namespace sheet

constexpr uint16_t kAltHeld = pc::kAlt | pc::kLeftAlt;

// Runs relkit_main in a child in the current directory (a test's
// ScratchDir): `setup` first, after the headless machine is installed, then
// the editor on `script`, which must end it (end_editor). The child's status
// is 1 when the editor ended normally. The user's state folder is `state`
// in the current directory.
ChildResult run_editor(const std::function<void()>& setup, hl::Script script);
inline void no_setup() {}

hl::Script& press(hl::Script& s, Cell c);
hl::Script& alt(hl::Script& s, char c);
// Ctrl with a letter, as the keyboard reads it: its control character.
hl::Script& ctrl(hl::Script& s, char c);
hl::Script& end_editor(hl::Script& s);
// Alt+X with edits that are not saved: the prompt shows, Y leaves.
hl::Script& leave_without_saving(hl::Script& s);
// Load, then the slot's button.
hl::Script& load_slot(hl::Script& s, int k);
// Save, the message that slot 0's tree was saved, Enter.
hl::Script& save_and_confirm(hl::Script& s);
// Clicks into a field, goes to its end and takes back `width` characters.
hl::Script& clear_field(hl::Script& s, Cell field, int width);
// Empties a field as clear_field does and types a new text.
hl::Script& retype(hl::Script& s, Cell field, const std::string& text, int old_length = 40);

// The child ended with `status` and no sanitizer report (UndefinedBehavior-
// Sanitizer ends a process with status 1, the editor's own).
inline void expect_status(const ChildResult& r, int status, const std::string& what = "") {
  EXPECT_TRUE(r.exited) << what << "\n" << r.err;
  EXPECT_EQ(r.status, status) << what << "\n" << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
}

inline void expect_ended_normally(const ChildResult& r) {
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

// Text of `width` cells at a cell, with trailing blanks removed.
std::string text_at(Cell c, int width);
// Whether some screen row holds `text`.
bool screen_shows(const std::string& text);
// The whole screen as text, for failure messages.
std::string whole_screen();

// Where load_tree puts its tree, and slot 0's tree in a game folder.
constexpr const char* kTreePath = "savetree.dat";
constexpr const char* kTree0 = "save0/SAVETREE.DAT";

// Puts the tree into the editor as loading a slot does: items and characters
// decoded, the first item record after index 0 shown.
void load_tree(const SaveTree& tree);
// The item record at `index`, else null.
ITEM_RECORD* item_at(int16_t index);
