// What the editor tells a player on the screen: the help box (F1) and the
// status rows' last line.
#pragma once

#include <cstdint>
#include <string>

// The start line the form is built with, the help key at its end.
const std::string& initial_status_text();
// Brings the status line up to date after a pass that took input or acted.
void show_status();
// F1: the help box over the form, which is left as it was.
int16_t menu_help();
