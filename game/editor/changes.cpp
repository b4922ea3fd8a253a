// The Changes window: a list box of the lines of every record that differs
// from its loaded version (only the records written since are looked at),
// in the dialogs' look.
#include "game/editor/changes.h"

#include "common/guitext.h"
#include "common/keyboard.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/character_sheet.h"
#include "game/editor/field_text.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "game/editor/form_layout.h"
#include "game/editor/touched_records.h"

// ---- Widgets: constructed in this order, destroyed in the reverse -------------

namespace {

WINDOW_TEXT changes_window;
LIST_TEXT changes_list;
LABEL_TEXT changes_hint;
int16_t changes_list_index = 0;

// The window is built first and so destroyed last: this last-built object
// unlinks its children first, while they all live.
struct ChangesWindowRelease {
  ~ChangesWindowRelease() { changes_window.destroy(); }
} changes_window_release;

using namespace layout;

constexpr short kListRows = 28;

// The record's lines between its loaded version and itself.
std::vector<std::string> lines_of(int16_t index) {
  BASE_RECORD* record = dagfile.records[index];
  if (record->type == RECORD_ITEM) {
    ITEM_RECORD before = *static_cast<ITEM_RECORD*>(record);
    before.data = nullptr;  // the record's raw bytes: not the stand-in's to free
    before.data_size = 0;
    if (!loaded_version(index, before)) return {};
    return change_lines(index, before, *record);
  }
  if (record->type == RECORD_CHARACTER) {
    CHAR_RECORD before = *static_cast<CHAR_RECORD*>(record);
    before.data = nullptr;
    before.data_size = 0;
    if (!loaded_version(index, before)) return {};
    return change_lines(index, before, *record);
  }
  return {};
}

// Closes the window on `record`: the form shows an item, the sheet a character.
void show_record(int16_t record) {
  if (decoded_record(record, RECORD_CHARACTER)) {
    open_character_sheet(record);
    return;
  }
  if (!item_record(record)) return;
  current_item = record;
  post_values();
  redraw = 1;
}

}  // namespace

std::vector<ChangeLine> unsaved_change_lines() {
  std::vector<ChangeLine> lines;
  int16_t count = 0;
  const int16_t* touched = touched_records(&count);
  for (int16_t i = 0; i < count; ++i) {
    const int16_t index = touched[i];
    if (index >= dagfile.num_records || !record_changed_since_loaded(index)) continue;
    for (std::string& text : lines_of(index)) lines.push_back({index, std::move(text)});
  }
  return lines;
}

void build_changes_window() {
  // The dialogs' look: white frame on light grey, blue title.
  changes_window.init(2, 7, 78, 36, "Changes", 1, 1, 7, 0, 15, 1);
  build(changes_window,
        {list(changes_list, 74, kListRows, kListRows, 7, {2, 2}, &changes_list_index),
         label(changes_hint, "Enter or a double click shows the record; Escape closes.", 0, 7,
               {3, 32})});
}

int16_t menu_changes() {
  get_values();
  drop_focus();
  const std::vector<ChangeLine> lines = unsaved_change_lines();
  if (lines.empty()) {
    msg_window("Changes", "No changes since the save was loaded");
    return 1;
  }
  changes_list.destroy();
  for (const ChangeLine& line : lines) changes_list.add_dual_tail(line.text.c_str(), line.record);
  changes_list.move_abs(0);
  changes_window.get_back();
  changes_window.focus = -1;
  changes_window.change_focus(changes_list_index);
  changes_window.draw();
  int16_t chosen = -1;
  run_modal(changes_window, [&chosen](const GUI_RETURN& pass) {
    if (keyboard.get_esc_state()) return true;
    if (pass.code != GUI_ACTIVATED || pass.index != changes_list_index) return false;
    chosen = int16_t(changes_list.get_dual_value());
    return true;
  });
  changes_window.change_focus(-1);
  changes_window.put_back();
  redraw = 1;
  if (chosen >= 0) show_record(chosen);
  return 1;
}
