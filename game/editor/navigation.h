// Moving between records and searching them, and the callbacks of the
// buttons and keys that do it.
#pragma once

#include <cstdint>

// Circular walks from `start` in direction `step` (+1 or -1), `start` last.
int16_t find_nextitem(const int16_t start, const int16_t step);
int16_t find_next_magicitem(const int16_t start, const int16_t step);
// Tells the user when there is nothing to search for or nothing matches.
int16_t find_searchitem(const int16_t start, const int16_t step, const char* pattern);

// Each stores the form, moves current_item and shows it.
int16_t menu_next();
int16_t menu_prev();
int16_t menu_nextmag();
int16_t menu_prevmag();
// Asks for a search text, then finds the next match.
int16_t menu_find();
int16_t menu_findnext();
int16_t menu_findprev();
