// Fuzz target over the import of a JSON file into a loaded tree: whatever
// the bytes, nothing may crash or trip a sanitizer; a file refused changes
// no byte of the tree in memory; a file taken leaves a tree whose own export
// imports back with nothing to change.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/tree_json.h"
#include "platform/pc.h"
#include "tools/demo_trees.h"

namespace {

std::string g_dir, g_tree;

void remove_files() {
  unlink(g_tree.c_str());
  rmdir(g_dir.c_str());
}

void set_up() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string templ = std::string(base) + "/relkit-import-fuzz-XXXXXX";
  if (!mkdtemp(templ.data())) {
    perror("mkdtemp");
    abort();
  }
  g_dir = templ;
  g_tree = g_dir + "/SAVETREE.DAT";
  const std::string tree = demo_tree(0);
  FILE* f = fopen(g_tree.c_str(), "wb");
  if (!f || fwrite(tree.data(), 1, tree.size(), f) != tree.size() || fclose(f) != 0) abort();
  atexit(remove_files);
}

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "import_fuzz: %s\n", what);
  abort();
}

// Every decoded record's fields, in order.
std::string decoded_bytes() {
  std::string bytes;
  uint8_t fields[MAX_DECODED_SIZE];
  for (int16_t i = 0; i < dagfile.num_records; ++i) {
    const BASE_RECORD* r = dagfile.records[i];
    if (r && r->loaded) bytes.append(reinterpret_cast<char*>(fields), r->encode_fields(fields));
  }
  return bytes;
}

std::string exported(uint64_t hash) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (!f || !export_tree(dagfile, nullptr, hash, f)) fail("no export");
  fclose(f);
  std::string out(text, size);
  free(text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    set_up();
    ready = true;
  }
  if (!dagfile.load(g_tree.c_str(), DF_LOAD_ITEMS_AND_CHARACTERS)) fail("the tree does not load");
  const uint64_t hash = pc::tree_content_hash(dagfile.held);
  const std::string before = decoded_bytes();
  const bool force = size > 0 && (data[0] & 1);
  const ImportOutcome outcome =
      import_json(dagfile, hash, std::string(reinterpret_cast<const char*>(data), size), force, "fuzz");
  if (!outcome.errors.empty()) {
    if (!outcome.changes.empty() || decoded_bytes() != before) fail("a refused file changed the tree");
    return 0;
  }
  if (outcome.changes.empty() != (decoded_bytes() == before)) fail("changes not as listed");
  const ImportOutcome again = import_json(dagfile, hash, exported(hash), false, "export");
  if (!again.errors.empty() || !again.changes.empty()) fail("the tree's own export does not import back unchanged");
  return 0;
}
