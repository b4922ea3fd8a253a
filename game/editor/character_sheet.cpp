// The character sheet's loop: Next and Prev move among the character
// records, Close or Escape close the window, Alt+U puts the shown character
// back as it was loaded; whatever was changed is stored on each of them.
#include "game/editor/character_sheet.h"

#include "common/guitext.h"
#include "common/keyboard.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/character_form.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "platform/pc.h"

namespace {

// The shown character's edits stored, then `index` shown and painted.
void show_character(int16_t index) {
  get_character();
  post_character(index);
  draw_character_fields();
}

// One pass's answer: true when the window closes.
bool sheet_pass(const GUI_RETURN& pass) {
  if (keyboard.get_esc_state()) return true;
  if (keyboard.get_alt_key(pc::scan::kU)) {
    get_character();
    undo_character(shown_character());
    show_character(shown_character());
    return false;
  }
  if (pass.code != GUI_ACTIVATED) return false;
  if (pass.index == character_close_index) return true;
  if (pass.index == character_next_index) show_character(find_nextchar(shown_character(), +1));
  if (pass.index == character_prev_index) show_character(find_nextchar(shown_character(), -1));
  return false;
}

}  // namespace

int16_t open_character_sheet(int16_t index) {
  get_values();
  drop_focus();
  if (!file_loaded) {
    msg_window("Character", "No save is loaded.");
    return 1;
  }
  const int16_t first = decoded_record(index, RECORD_CHARACTER)
                            ? index
                            : find_nextchar(int16_t(dagfile.num_records - 1), +1);
  if (first < 0) {
    msg_window("Character", "This save holds no character record.");
    return 1;
  }
  post_character(first);
  character_window.focus = -1;
  character_window.get_back();
  character_window.draw();
  run_modal(character_window, sheet_pass);
  get_character();
  forget_character();
  // No field keeps the flag of the focus for the next opening.
  character_window.change_focus(-1);
  character_window.put_back();
  // A field's cursor must not stay on the form.
  pc::set_cursor_visible(false);
  redraw = 1;
  return 1;
}

int16_t menu_character() { return open_character_sheet(-1); }
