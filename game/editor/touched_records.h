// Which records of the loaded tree the editor has written since the tree was
// loaded or last saved. Only these can differ from what was loaded, so the
// unsaved mark and the list of changes look at them alone, never the tree.
//
// Every action that writes a record touches it (touch_record), whether or
// not the write changed anything; a load or a save forgets them all.
#pragma once

#include <cstdint>

// Record `index` was written (an index outside the tree is ignored).
void touch_record(int16_t index);
// After a load or a save: nothing written since.
void forget_touched_records();

// The records touched in record order, `count` of them; valid until the
// next touch or forget.
const int16_t* touched_records(int16_t* count);

// The records touched since the last call, in the order of their first
// touch since then, `count` of them; the next call starts afresh. For one
// who keeps an answer per touched record and needs only the new ones.
const int16_t* take_new_touches(int16_t* count);
