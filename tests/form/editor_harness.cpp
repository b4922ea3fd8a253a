/*
 * Starts the editor on a prepared tree and a script of input, and gives tests access to its screen
 * and records. run_editor installs the headless machine first, then runs the setup, then the
 * script, all inside the child.
 */
#include "tests/form/editor_harness.h"

#include <cstdlib>

#include "game/editor/relkit.h"

void load_tree(const SaveTree& tree) {
  tree.write(kTreePath);
  if (!dagfile.load(kTreePath, 6)) {
    child_check(false, std::string("the fixture tree loads: ") + df_err_msg[df_err_code]);
  }
  file_loaded = 1;
  remember_loaded_records();
  current_item = find_nextitem(0, 1);
}

ChildResult run_editor(const std::function<void()>& setup, hl::Script script) {
  ScratchDir dir;
  return run_in_child([&] {
    hl::install();
    setup();
    hl::run(std::move(script));
    // The editor's return value becomes the child's exit status, which the parent test examines.
    exit(relkit_main());
  });
}

hl::Script& end_editor(hl::Script& script) { return script.key(hl::alt_key('x'), kAltHeld); }

hl::Script& leave_without_saving(hl::Script& script) {
  end_editor(script).check([] { CHILD_CHECK(screen_shows("Unsaved Changes")); });
  return script.key(hl::char_key('y'));
}

ITEM_RECORD* item_at(int16_t index) {
  if (index < 0 || index >= dagfile.num_records) return nullptr;
  // The cast yields null for a record that is not an item, the same answer as for an index out of
  // range.
  return dynamic_cast<ITEM_RECORD*>(dagfile.records[index]);
}

std::string row_text(int column, int row, int width) { return hl::text(column, row, width); }

bool screen_shows(const std::string& text) {
  for (int row = 1; row <= pc::screen_rows(); ++row)
    if (hl::text(1, row, 80).find(text) != std::string::npos) return true;
  return false;
}

hl::Script& clear_field(hl::Script& script, Cell field, int width) {
  script.click(field.column, field.row).key(hl::kEnd);
  // One Backspace per cell is enough for a full field; surplus presses meet an empty one.
  for (int i = 0; i < width; ++i) script.key(hl::kBackspace);
  return script;
}
