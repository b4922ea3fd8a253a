// What the editor's sources share beyond its interface in relkit.h: the
// record lookup, the unknown-enchantment text, whether the form holds edits
// and dropping the focus.
#pragma once

#include <cstdint>

#include "game/common/dagfile.h"

// Shown for a slot value that no enchant_types row names.
constexpr const char* kUnknownEnchantment = "??? Unknown Enchantment ???";

// The item record at `index` that the form may show and edit, else null.
inline ITEM_RECORD* item_record(int16_t index) {
  return static_cast<ITEM_RECORD*>(decoded_record(index, RECORD_ITEM));
}

// Whether the player changed a field of the form since it showed
// current_item or last stored it (get_values).
bool form_edited();
// Stores the fields the player changed on the form into `item`, as
// get_values does for the shown record, without taking them as shown.
void store_form(ITEM_RECORD& item);

// No child keeps the focus; the cursor goes until a field takes it again.
void drop_focus();
