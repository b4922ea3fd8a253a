// What the editor tells a player on the screen: the help box (F1) and the
// status rows' last line.
#pragma once

#include <cstdint>
#include <string>

// The start line the form is built with, the help key at its end.
const std::string& initial_status_text();
// Brings the status line up to date after a pass that took input or acted;
// `typed_only` after a pass of one key and no action, which can have
// changed only the focused field.
void show_status(bool typed_only = false);
// F1: the help box over the form, which is left as it was.
int16_t menu_help();
