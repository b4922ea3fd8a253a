// Code page 437, the character set of the text cells, in Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// Byte 0 shows as a blank; 1 to 31 and 127 as their glyphs.
extern const char32_t kCp437[256];
// Writes the UTF-8 form of one byte (1 to 3 bytes) and returns its length.
size_t cp437_to_utf8(uint8_t byte, char* out);
std::string cp437_to_utf8(const std::string& bytes);

}  // namespace pc
