// Passes and modal loops: the snapshots a pass reads, one pass over a
// window, and run_modal, the one modal loop.
#pragma once

#include "common/gui_gen/window_type.h"

// The order of a pass's two snapshots. Loops take the keyboard's first; the
// dialogs take the mouse's first (its event, then the pointer), so a mouse
// event that arrives with their key test reaches their widgets a pass later.
enum class SnapshotOrder { kKeyboardFirst, kMouseFirst };

// The snapshots every widget of one pass reads: keyboard.check() and the
// left button's mouse.check(0).
void take_snapshots(SnapshotOrder order = SnapshotOrder::kKeyboardFirst);

// One pass over a window: the snapshots, then its event_loop().
GUI_RETURN window_pass(WINDOW_TYPE& window, SnapshotOrder order = SnapshotOrder::kKeyboardFirst);

// The rest of the pass sees no key.
void forget_key_snapshot();

// Passes over `window` until closes(pass result) is true, then the key
// snapshot is emptied: the key that closed the loop belongs to it, and the
// outer pass that opened the loop reads the same snapshot afterwards (its
// focused button would take an Enter again and reopen the loop).
template <class Closes>
void run_modal(WINDOW_TYPE& window, Closes closes,
               SnapshotOrder order = SnapshotOrder::kKeyboardFirst) {
  while (!closes(window_pass(window, order))) {
  }
  forget_key_snapshot();
}
