// Running the whole editor headless in a child process, and reading back
// what it shows and what it stored.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/common/dagfile.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/support/save_tree.h"
#include "tests/support/child.h"

namespace hl = pc::headless;

constexpr uint16_t kAltHeld = pc::kAlt | pc::kLeftAlt;
constexpr const char* kTreePath = "savetree.dat";

// Puts the tree into the editor as loading a slot does: items and characters
// decoded, the first item record after index 0 shown.
void load_tree(const SaveTree& tree);

// In a fresh current folder and a child process: `setup` (after the headless
// machine is installed), then the editor on `script`, which must end it
// (end_editor). The child's status is 1 when the editor ended normally.
ChildResult run_editor(const std::function<void()>& setup, hl::Script script);
hl::Script& end_editor(hl::Script& script);
// Alt+X with edits that are not saved: the prompt shows, Y leaves.
hl::Script& leave_without_saving(hl::Script& script);

// The child ended with `status` and no sanitizer report (UndefinedBehavior-
// Sanitizer ends a process with status 1, the editor's own).
inline void expect_status(const ChildResult& r, int status, const std::string& what = "") {
  EXPECT_TRUE(r.exited) << what << "\n" << r.err;
  EXPECT_EQ(r.status, status) << what << "\n" << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
}

ITEM_RECORD* item_at(int16_t index);
// The text of one screen row from `column`, `width` cells, in code page 437.
std::string row_text(int column, int row, int width);
// Whether some screen row holds `text`.
bool screen_shows(const std::string& text);

// Screen cells of the form's parts (the window sits at column 1, row 1).
struct Cell { int column, row; };
constexpr Cell kNextButton{73, 24}, kPrevButton{73, 28}, kNextMagButton{73, 15},
    kPrevMagButton{73, 19}, kFindButton{60, 34}, kFindNextButton{60, 38},
    kFindPrevButton{60, 42}, kExitButton{73, 42};

// Clicks into a field at its first text cell and empties it.
hl::Script& clear_field(hl::Script& script, Cell field, int width);
