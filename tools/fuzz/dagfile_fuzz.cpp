// Fuzz target over load and save: whatever loads must save back byte for
// byte, with each decode setting, and nothing may crash or trip a sanitizer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/genutil.h"
#include "game/common/dagfile.h"

namespace {

std::string g_dir, g_in, g_out, g_log;

void remove_files() {
  unlink(g_in.c_str());
  unlink(g_out.c_str());
  unlink(g_log.c_str());
  rmdir(g_dir.c_str());
}

void set_up() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string templ = std::string(base) + "/relkit-fuzz-XXXXXX";
  if (!mkdtemp(templ.data())) {
    perror("mkdtemp");
    abort();
  }
  g_dir = templ;
  g_in = g_dir + "/SAVETREE.DAT";
  g_out = g_dir + "/SAVETREE.TMP";
  g_log = g_dir + "/relkit.log";
  atexit(remove_files);
}

[[noreturn]] void fail(const char* what, short flags) {
  fprintf(stderr, "dagfile_fuzz: %s (flags %d, code %d)\n", what, flags, df_err_code);
  abort();
}

std::string read_all(const std::string& path) {
  std::string bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    fclose(f);
  }
  return bytes;
}

void check_slots(short flags) {
  if (dagfile.num_records < 0 || dagfile.num_records > MAX_RECORDS) fail("record count out of range", flags);
  for (int i = 0; i < MAX_RECORDS; ++i)
    if ((dagfile.records[i] != nullptr) != (i < dagfile.num_records)) fail("stale or empty record slot", flags);
  if ((dagfile.extra_data == nullptr) != (dagfile.extra_size == 0)) fail("extra bytes out of step", flags);
}

// What the editor does with a loaded tree, short of changing it.
void look_at_records() {
  for (int i = 0; i < dagfile.num_records; ++i) {
    BASE_RECORD* r = dagfile.records[i];
    if (r->type != RECORD_ITEM || !r->loaded) continue;
    auto* item = static_cast<ITEM_RECORD*>(r);
    find_item(item->group, item->subgroup);
    find_picture(item);
    for (int32_t e : item->enchantments) find_enchantment(e);
    item->compute_cost();
  }
}

void round_trip(const uint8_t* data, size_t size, short flags) {
  if (!dagfile.load(g_in.c_str(), flags)) {
    if (df_err_code < 1 || df_err_code >= DF_NUM_ERRORS) fail("load failed without a code", flags);
    if (dagfile.extra_size != 0) fail("failed load kept extra bytes", flags);
    check_slots(flags);
    return;
  }
  check_slots(flags);
  look_at_records();
  if (!dagfile.save(g_in.c_str(), g_out.c_str(), flags)) fail("a loaded tree did not save", flags);
  std::string out = read_all(g_out);
  if (out.size() != size || memcmp(out.data(), data, size) != 0) fail("saved tree differs from the input", flags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (set_up(), true);
  (void)ready;
  FILE* f = fopen(g_in.c_str(), "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror("dagfile_fuzz: writing the input");
    abort();
  }
  // Every log line is formatted (names without terminators included); the
  // log is made anew for each input, so it holds only the last one.
  open_log_file(g_log.c_str());
  for (short flags : {short(6), short(0), short(DF_LOAD_ALL)}) round_trip(data, size, flags);
  dagfile.destroy();
  return 0;
}
