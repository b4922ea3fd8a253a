/*
 * Refreshes the shared keyboard and mouse state in the chosen order, then runs one window pass
 * over it; the key fields can be emptied afterwards.
 */
#include "common/gui_gen/modal.h"

#include "common/keyboard.h"
#include "common/mouse.h"

void take_snapshots(SnapshotOrder order) {
  if (order == SnapshotOrder::kMouseFirst) {
    mouse.get_event(0);
    mouse.get_pos();
    keyboard.check();
  } else {
    keyboard.check();
    mouse.check(0);
  }
}

GUI_RETURN window_pass(WINDOW_TYPE& window, SnapshotOrder order) {
  take_snapshots(order);
  return window.event_loop();
}

void forget_key_snapshot() {
  keyboard.key_char = 0;
  keyboard.key_code = 0;
}
