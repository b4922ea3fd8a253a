/*
 * Builds save trees as byte strings, writes them to disk and passes them through the load and save
 * of dagfile. save_bytes names tree.dat as its source, so load_bytes with its default path comes
 * first.
 */
#include "tests/dagfile/trees.h"

#include "game/common/dagfile.h"
#include "tests/support/scratch_dir.h"

std::string pattern(size_t n, uint8_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    // The modulus leaves 0 to 254, so adding 1 gives 1 to 255 and no zero byte appears.
    c = char(((x >> 16) % 255) + 1);
  }
  return s;
}

Tree::Tree() {
  for (int i = 0; i < 19; ++i) bytes += char(0xA0 + i);
}

Tree& Tree::record(uint8_t type, const std::string& body, bool zero_prefix) {
  if (zero_prefix) bytes += le32(0);
  // The stored length counts the type byte too: a 177-byte body is stored as 178.
  bytes += le32(uint32_t(body.size() + 1));
  bytes += char(type);
  bytes += body;
  return *this;
}

Tree& Tree::end_marker() {
  bytes += std::string(8, '\0');
  return *this;
}

Tree& Tree::raw(const std::string& more) {
  bytes += more;
  return *this;
}

std::string item_body(size_t remainder, uint8_t seed) { return pattern(177 + remainder, seed); }
std::string char_body(size_t remainder, uint8_t seed) { return pattern(207 + remainder, seed); }

short load_bytes(const std::string& bytes, short flags, const char* path) {
  write_file(path, bytes);
  return dagfile.load(path, flags);
}

std::string save_bytes(short flags) {
  if (!dagfile.save("tree.dat", "out.dat", flags))
    return "<save failed, code " + std::to_string(df_err_code) + ">";
  return read_file("out.dat");
}
