// What the editor's sources share beyond its interface in relkit.h: the
// record lookup and the steps every action around a dialog takes.
#pragma once

#include <cstdint>

#include "game/common/dagfile.h"

// Shown for a slot value that no enchant_types row names.
constexpr const char* kUnknownEnchantment = "??? Unknown Enchantment ???";

// The record at `index` when it is of `type` and was decoded by the load,
// else null.
BASE_RECORD* decoded_record(int16_t index, int8_t type);
// The item record at `index` that the form may show and edit, else null.
inline ITEM_RECORD* item_record(int16_t index) {
  return static_cast<ITEM_RECORD*>(decoded_record(index, RECORD_ITEM));
}

// No child keeps the focus; the cursor goes until a field takes it again.
void drop_focus();

// The key that closed a dialog belongs to the dialog. The window pass whose
// callback opened it goes on to hand the same snapshot to the focused child,
// the button that opened the dialog, and the hot keys after that pass read
// it too: an Enter left there would run the action again (bring the dialog
// straight back, save once more over the backup).
void forget_key();
