// The Character window over the form: its widgets and layout, and its fields
// as one table (showing a character record, telling which fields the player
// changed, storing back only those).
//
// A record is shown by post_character and stays the shown one until
// forget_character; get_character stores what was changed into it.
#pragma once

#include <cstdint>

#include "common/guitext.h"
#include "game/editor/field_text.h"

extern WINDOW_TEXT character_window;
extern LABEL_TEXT character_label;  // "Character 1 of N"
extern TEXT_FIELD_TEXT character_name;
extern TEXT_FIELD_TEXT character_gold;
extern TEXT_FIELD_TEXT character_stat[kNumStatistics];
extern BUTTON_TEXT character_next_but;
extern BUTTON_TEXT character_prev_but;
extern BUTTON_TEXT character_close_but;
extern int16_t character_next_index, character_prev_index, character_close_index;

// Configures and places the window's parts. Once per process.
void build_character_form();

// The character records of dagfile: how many, the place of `index` among
// them from 1 (0: not one), and the circular walk from `start` by `step`.
int16_t count_characters();
int16_t character_number(int16_t index);
int16_t find_nextchar(int16_t start, int16_t step);

// Shows character record `index` in the window (not drawn); 0 when it is
// not a decoded character record.
int16_t post_character(int16_t index);
// The record shown, -1 none.
int16_t shown_character();
// Whether a field was changed since it was shown or stored.
bool character_edited();
// Stores the changed fields into the shown record (text a number field
// cannot read leaves the record's value, and the field shows it again);
// 1 when there was a change to store.
int16_t get_character();
// Nothing shown any more: a later get_character stores nothing.
void forget_character();
// Repaints the label and the fields.
void draw_character_fields();
