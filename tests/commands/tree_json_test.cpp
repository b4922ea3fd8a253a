// The export in the editor's own process: every text beside a raw value is
// the one the form shows for that record, and the document goes out a
// piece at a time, never built whole.
#include "game/editor/tree_json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "game/editor/actions.h"
#include "game/editor/commands.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "platform/headless.h"
#include "platform/seams.h"
#include "tests/commands/fixtures.h"
#include "tests/support/child.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using nlohmann::json;

std::string shown(const TEXT_FIELD& field) { return pc::cp437_to_utf8(field_text(field)); }

// The first `count` characters of UTF-8 text: what a field of the form
// keeps of a longer text (width - 1 characters), where the export keeps all.
std::string first_chars(const std::string& text, int count) {
  size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n)
    do ++at;
    while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80);
  return text.substr(0, at);
}

// The whole export of dagfile into memory.
std::string exported() {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  const bool ok = export_tree(dagfile, nullptr, 0, f);
  fclose(f);
  std::string out(text, size);
  free(text);
  return ok ? out : "";
}

TEST(ExportTexts, AreWhatTheFormShowsForEveryItemOfEveryFixture) {
  ScratchDir dir;
  const ChildResult r = run_in_child([] {
    pc::headless::install();
    relkit_init();
    for (const Fixture& f : every_fixture()) {
      make_slot("SAVE0", f.bytes);
      CHILD_CHECK(load_save_tree("save0\\savetree.dat"));
      const json doc = json::parse(exported(), nullptr, false);
      CHILD_CHECK(!doc.is_discarded());
      for (const json& rec : doc["records"]) {
        const int16_t index = rec["index"].get<int16_t>();
        const std::string where = f.name + " record " + std::to_string(index) + ": ";
        if (rec["type"] == 3) {
          // The name up to its end mark, as the form shows a name.
          const std::string bytes = f.bytes.substr(walk_records(f.bytes).at(size_t(index)).body + kCharNameAt, 32);
          CHILD_CHECK_EQ(where + rec["name"]["text"].get<std::string>(),
                         where + pc::cp437_to_utf8(bytes.substr(0, strnlen(bytes.data(), 32))));
          continue;
        }
        current_item = index;
        post_values();
        // The form's field, and the export's text as much of it as the field holds.
        auto same = [&](const std::string& key, const std::string& text, const TEXT_FIELD& field) {
          CHILD_CHECK_EQ(where + key + " " + first_chars(text, field.width - 1),
                         where + key + " " + shown(field));
        };
        same("name", rec["name"]["text"], name);
        same("kind", rec["kind"]["text"], *type.field);
        same("material", rec["material"]["text"], *material.field);
        same("weight", rec["weight"]["text"], weight);
        same("picture", rec["picture"]["text"], *picture.field);
        same("computed value", std::to_string(rec["computed_value"]["value"].get<int64_t>()), calc_cost);
        for (int e = 0; e < NUM_ENCHANTMENTS; ++e)
          same("slot " + std::to_string(e), rec["enchantments"][e]["text"], enchant[e]);
      }
    }
  });
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
}

// A stream that counts what reaches it, write by write.
struct Writes {
  size_t total = 0;
  size_t largest = 0;
};

ssize_t count_write(void* cookie, const char*, size_t size) {
  auto* w = static_cast<Writes*>(cookie);
  w->total += size;
  w->largest = std::max(w->largest, size);
  return ssize_t(size);
}

TEST(Export, GoesOutAPieceAtATimeNeverWhole) {
  ScratchDir dir;
  const ChildResult r = run_in_child([] {
    make_slot("SAVE5", every_fixture()[8].bytes);  // the big demo tree: 2000 records
    CHILD_CHECK(load_save_tree("save5\\savetree.dat"));
    Writes writes;
    FILE* f = fopencookie(&writes, "w", cookie_io_functions_t{nullptr, count_write, nullptr, nullptr});
    setvbuf(f, nullptr, _IONBF, 0);
    CHILD_CHECK(export_tree(dagfile, nullptr, 0, f));
    fclose(f);
    CHILD_CHECK(writes.total > size_t(512) << 10);
    CHILD_CHECK(writes.largest < size_t(80) << 10);
  });
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
}

// A write that fails (a full disk) is an export that failed.
TEST(Export, AFailedWriteIsAFailedExport) {
  ScratchDir dir;
  const ChildResult r = run_in_child([] {
    make_slot("SAVE0", typical_tree());
    CHILD_CHECK(load_save_tree("save0\\savetree.dat"));
    FILE* full = fopen("/dev/full", "w");
    CHILD_CHECK(full != nullptr);
    CHILD_CHECK(!export_tree(dagfile, nullptr, 0, full));
    fclose(full);
    CHILD_CHECK(!exported().empty());
  });
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
}

// ---- The import's save --------------------------------------------------------

int import_edit() {
  const char* argv[] = {"import", "0", "edit.json"};
  return run_command(3, const_cast<char**>(argv));
}

void refuse_first_tree() {
  pc::testing::fail_file_op(pc::testing::FileOp::kLink, "savetree.dat.relkit-orig");
  pc::testing::fail_file_op(pc::testing::FileOp::kCopy, "savetree.dat.relkit-orig");
}

// The slot's first tree refused (no second name and no copy can be made
// under its name): the import says so and stops, the tree as it was, the new
// tree left as SAVETREE.TMP; once the cause is gone the import saves and
// keeps the first tree.
TEST(ImportSave, AFirstTreeThatCannotBeKeptStopsItAndTheRetryKeepsIt) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("SAVE0", original, "Zero");
  const ChildResult exported = run_in_child([] {
    const char* argv[] = {"export", "0", "-o", "doc.json"};
    exit(run_command(4, const_cast<char**>(argv)));
  });
  ASSERT_EQ(exported.status, 0) << exported.err;
  json doc = json::parse(read_file("doc.json"));
  for (json& r : doc["records"])
    if (r["index"] == 1) r["uses"]["raw"] = 1;
  write_file("edit.json", doc.dump());

  // Refused, then in the same process once the cause is gone.
  const ChildResult r = run_in_child([original] {
    refuse_first_tree();
    const int refused = import_edit();  // once: the check evaluates its arguments twice
    CHILD_CHECK_EQ(refused, 2);
    CHILD_CHECK(read_file("SAVE0/SAVETREE.DAT") == original);
    CHILD_CHECK(folder_listing("SAVE0") == (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK",
                                                                      "SAVETREE.DAT", "SAVETREE.TMP"}));
    pc::testing::clear_file_faults();
    const int retried = import_edit();
    CHILD_CHECK_EQ(retried, 0);
  });
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_NE(r.err.find("could not keep the slot's first tree as SAVETREE.DAT.relkit-orig; the new tree is "
                       "left as SAVETREE.TMP"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(read_file("SAVE0/SAVETREE.DAT.relkit-orig") == original);
  EXPECT_TRUE(read_file("SAVE0/SAVETREE.BAK") == original);
  EXPECT_TRUE(read_file("SAVE0/SAVETREE.DAT") != original);
  // The new tree the refused import left is the player's now: each import
  // loads the slot afresh.
  EXPECT_EQ(folder_listing("SAVE0"), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT",
                                                              "SAVETREE.DAT.relkit-orig", "SAVETREE.TMP"}));
}

}  // namespace
