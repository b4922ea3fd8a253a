// The character sheet (Alt+C): the Character window over the form, one
// character record of the tree at a time, its edits stored as the form's
// are.
#pragma once

#include <cstdint>

// Opens the sheet on character record `index`, or on the first character
// record when `index` is not one; the form is left as it was.
int16_t open_character_sheet(int16_t index);
// Alt+C.
int16_t menu_character();
