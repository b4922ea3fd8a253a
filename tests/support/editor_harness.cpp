/*
 * Runs the whole editor in a child process on a prepared script, and gives tests short helpers to
 * build that script and to look at the result. The script helpers take a script by reference,
 * append their steps and hand the same script back, so calls chain. The screen readers and the
 * tree helpers work on the headless screen and on the global dagfile, so they belong in the
 * process where the editor's state lives.
 */
#include "tests/support/editor_harness.h"

#include <unistd.h>

#include <cstdlib>

#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "game/editor/relkit.h"

// The headless machine is installed before `setup`, so `setup` may already use it, and the script
// is handed over before relkit_main starts. What relkit_main returns becomes the child's exit
// status.
ChildResult run_editor(const std::function<void()>& setup, hl::Script script) {
  return run_in_child([&] {
    // The user's state folder (the copied item) inside the test's folder.
    char here[4096];
    if (getcwd(here, sizeof here)) setenv("XDG_STATE_HOME", (std::string(here) + "/state").c_str(), 1);
    hl::install();
    setup();
    hl::run(std::move(script));
    exit(relkit_main());
  });
}

hl::Script& press(hl::Script& s, Cell c) { return s.click(c.column, c.row); }

hl::Script& alt(hl::Script& s, char c) { return s.key(hl::alt_key(c), kAltHeld); }

hl::Script& ctrl(hl::Script& s, char c) {
  // Keeps the high byte of the plain key and puts the control character in the low byte: 'c' is
  // 0x63, and 0x63 & 0x1F gives 3. Upper and lower case give the same low byte.
  const uint8_t control = uint8_t(c & 0x1F);
  return s.key(uint16_t(hl::char_key(c) & 0xFF00) | control, pc::kCtrl | pc::kLeftCtrl);
}

hl::Script& end_editor(hl::Script& s) { return alt(s, 'x'); }

hl::Script& leave_without_saving(hl::Script& s) {
  end_editor(s).check([] { CHILD_CHECK(screen_shows("Unsaved Changes")); });
  return s.key(hl::char_key('y'));
}

hl::Script& load_slot(hl::Script& s, int k) {
  press(s, form::kLoad);
  return press(s, form::slot_button(k));
}

hl::Script& save_and_confirm(hl::Script& s) {
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("Saved File"));
    CHILD_CHECK(screen_shows("Successfully saved file 'save0\\savetree.dat'"));
  });
  return s.key(hl::kEnter);
}

// End comes first because Backspace takes the character before the cursor. `width` must be at
// least the text's length, or the start of the old text stays.
hl::Script& clear_field(hl::Script& s, Cell field, int width) {
  press(s, field).key(hl::kEnd);
  for (int i = 0; i < width; ++i) s.key(hl::kBackspace);
  return s;
}

hl::Script& retype(hl::Script& s, Cell field, const std::string& text, int old_length) {
  return clear_field(s, field, old_length).type(text);
}

std::string text_at(Cell c, int width) {
  std::string t = hl::text(c.column, c.row, width);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Searches row by row, so a text that wraps onto the next row is not found.
bool screen_shows(const std::string& text) {
  for (int row = 1; row <= pc::screen_rows(); ++row)
    if (hl::text(1, row, 80).find(text) != std::string::npos) return true;
  return false;
}

std::string whole_screen() { return hl::rect(1, 1, 80, pc::screen_rows()); }

void load_tree(const SaveTree& tree) {
  tree.write(kTreePath);
  if (!load_save_tree(kTreePath))
    child_check(false, std::string("the fixture tree loads: ") + df_err_msg[df_err_code]);
}

// Null both for an index outside the loaded records and for a record of another type, which the
// cast rejects.
ITEM_RECORD* item_at(int16_t index) {
  if (index < 0 || index >= dagfile.num_records) return nullptr;
  return dynamic_cast<ITEM_RECORD*>(dagfile.records[index]);
}
