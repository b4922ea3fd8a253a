// The form's fields: showing the current item record on the form, telling
// which fields the player changed and storing back only those.
#pragma once

#include <cstdint>

#include "common/guitext.h"
#include "game/common/dagfile.h"
#include "game/editor/field_text.h"

// Shows current_item on the form (empties it when there is none).
int16_t post_values();
// Stores the form into current_item's record.
int16_t get_values();
// Selects the entry of the Type list whose value is `row` (-1: "? Unknown").
int16_t set_typelist(const int16_t row);
// Selects the entry of the Picture list whose value is picture `id`.
int16_t set_piclist(const int16_t id);
// Whether the player changed a field of the form since it showed
// current_item or last stored it (get_values).
bool form_edited();
// Whether the form, stored into a copy of current_item's record, would
// differ from `version` (that record as it was loaded); `record_differs`
// says whether the record itself does. With `focused_only`, when the record
// and the form are the ones of the last call (the form not shown or stored
// since), only the focused field is looked at again, which is all a typed
// key can change.
bool form_differs_from(const ITEM_RECORD& version, bool record_differs, bool focused_only);
// The form holds what it showed (form_edited is false): the verdict is the
// record's, `record_differs`. When the record holds its loaded bytes, the
// next form_differs_from needs to look again only at the focused field.
void form_unedited(bool record_differs);
// Stores the fields the player changed on the form into `item`, as
// get_values does for the shown record, without taking them as shown;
// whether there was one.
bool store_form(ITEM_RECORD& item);
// Repaints what an action can change: every field, the enchantment buttons,
// the record, file and search labels; not the frame, not the fixed labels.
void draw_fields();

// A number typed as the form's number fields take it (decimal, 0x for
// hexadecimal, a leading 0 for octal, blanks around), wholly and within
// lowest .. highest: true with it in `value`; else false, `value` untouched.
bool read_number(const char* text, int64_t lowest, int64_t highest, int64_t* value);
// A record's name of ITEM_NAME_SIZE bytes set from a text: cut to 31
// characters and ended; the bytes after its end stay as they were.
void store_name(char* name, const char* text);
// A field's text, empty when it has none.
const char* field_text(const TEXT_FIELD& field);
// The item record at `index` that the form may show and edit, else null.
inline ITEM_RECORD* item_record(int16_t index) {
  return static_cast<ITEM_RECORD*>(decoded_record(index, RECORD_ITEM));
}
