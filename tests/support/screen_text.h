// Screens as text: a rectangle of headless cells shown in Unicode, so an
// expected screen reads like the screen and a failure shows both.
#pragma once

#include <cstdint>
#include <string>

// The characters of the rectangle, rows joined by '\n'.
std::string screen_text(int column, int row, int width, int height);
// One letter a cell for the attributes of the rectangle, from `legend`:
// legend[i] stands for the attribute legend_attrs[i]; others show as '?'.
std::string screen_attrs(int column, int row, int width, int height, const std::string& legend,
                         const std::basic_string<uint8_t>& legend_attrs);
