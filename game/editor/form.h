// The editor's form: its state, its widgets in their construction order and
// the indexes its windows gave them. The layers above reach the state the
// callbacks share through this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/guitext.h"
#include "game/common/dagfile.h"
#include "game/editor/field_text.h"

// ---- State -------------------------------------------------------------------

extern int16_t current_item;
extern int16_t file_loaded;
extern char filename[100];
extern int32_t total_cost;
extern int16_t char_index;
extern char search_string[102];
extern int16_t done;
extern int16_t redraw;
extern int32_t enchant_values[10];
extern int16_t picture_value;
extern int16_t item_group;
extern int16_t item_subgroup;

// ---- Widgets, in their declaration (construction) order -----------------------

extern WINDOW_TEXT main_window;
extern TEXT_FIELD_TEXT name;
extern LABEL_TEXT enchant_label;
extern LABEL_TEXT item_label;
extern LABEL_TEXT file_label;
extern TEXT_FIELD_TEXT search_label;
extern TEXT_FIELD_TEXT cost;
extern TEXT_FIELD_TEXT usage;
extern TEXT_FIELD_TEXT max_usage;
extern TEXT_FIELD_TEXT calc_cost;
extern TEXT_FIELD_TEXT weight;
extern TEXT_FIELD_TEXT construction;
extern TEXT_FIELD_TEXT color;
extern TEXT_FIELD_TEXT enchant_points;
extern TEXT_FIELD_TEXT enchant[10];
extern BUTTON_TEXT enchant_but[10];
extern DRAGLIST_TEXT type;
extern DRAGLIST_TEXT material;
extern DRAGLIST_TEXT picture;
extern BUTTON_TEXT next_but;
extern BUTTON_TEXT prev_but;
extern BUTTON_TEXT load_but;
extern BUTTON_TEXT save_but;
extern BUTTON_TEXT exit_but;
extern BUTTON_TEXT next_magic_but;
extern BUTTON_TEXT prev_magic_but;
extern BUTTON_TEXT del_but;
extern BUTTON_TEXT fix_but;
extern BUTTON_TEXT sell_but;
extern BUTTON_TEXT find_but;
extern BUTTON_TEXT findnext_but;
extern BUTTON_TEXT findprev_but;
extern WINDOW_TEXT enchant_window;
extern BUTTON_TEXT ok_but;
extern BUTTON_TEXT cancel_but;
extern TEXT_FIELD_TEXT enchant_label2;
extern LIST_TEXT enchant_list;
extern LABEL_TEXT enchant_label1;
extern WINDOW_TEXT load_window;
extern BUTTON_TEXT loadcancel_but;
extern BUTTON_TEXT game_but[6];
extern LABEL_TEXT game_label[6];
// The status rows' last line (row 49): how to start, the unsaved-edits mark.
extern LABEL_TEXT status_label;

// Child indexes the windows gave the buttons and the list when placed.
extern int16_t enchant_but_index[10];
extern int16_t game_index[6];
extern int16_t ok_index, cancel_index, list_index, loadcancel_index;
extern int16_t next_index, prev_index, load_index, save_index, exit_index, next_magic_index,
    prev_magic_index, del_index, fix_index, sell_index, find_index, findnext_index,
    findprev_index;

// ---- Building -----------------------------------------------------------------

// Configures and places every widget of the three windows (the main one
// titled `title`, its status row reading `status_line`) and fills the lists.
// The buttons run nothing until the layer above gives them their actions.
// Once per process.
void build_form(const char* title, const char* status_line);

// No child keeps the focus; the cursor goes until a field takes it again.
void drop_focus();
