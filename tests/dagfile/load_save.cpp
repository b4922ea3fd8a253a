/*
 * Loads and saves through the one global `dagfile`, so `save_bytes` writes whatever tree the last
 * `load_bytes` left there.
 */
#include "tests/dagfile/load_save.h"

#include "game/common/dagfile.h"
#include "tests/support/scratch_dir.h"

short load_bytes(const std::string& bytes, short flags, const char* path) {
  write_file(path, bytes);
  return dagfile.load(path, flags);
}

std::string save_bytes(short flags) {
  if (!dagfile.save("tree.dat", "out.dat", flags))
    return "<save failed, code " + std::to_string(df_err_code) + ">";
  return read_file("out.dat");
}
