// The list of changes (Alt+D): every field changed since the load or the
// last save, one line each in record order, as the form shows the values;
// Enter or a double click on a line shows its record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line of the list and the record it is about.
struct ChangeLine {
  int16_t record;
  std::string text;
};

// The lines as the window lists them (the form's values taken as they
// stand in the records).
std::vector<ChangeLine> unsaved_change_lines();

// Configures and places the window's parts. Once per process.
void build_changes_window();
// Alt+D.
int16_t menu_changes();
