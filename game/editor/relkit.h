// The editor application: its state, the form and its widgets, moving
// between records and searching, start-up, main loop and shutdown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/guitext.h"

// The program's version, as its window title shows it.
constexpr const char* kRelkitVersion = "0.1b";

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

// ---- The program -------------------------------------------------------------

// Start-up, the pass loop until done, shutdown. Returns the exit status, 1.
int relkit_main();

// Configures and places every widget, fills the lists, switches to 80 x 50.
// Once per process.
void relkit_init();

// One pass of the main loop: repaint the fields if asked, poll the keyboard
// and the mouse once, run the main window's pass, the enchantment buttons
// and the hot keys.
void relkit_pass();

// ---- Form and record ---------------------------------------------------------

// Shows current_item on the form (empties it when there is none).
int16_t post_values();
// Stores the form into current_item's record.
int16_t get_values();
// Selects the entry of the Type list whose value is `row` (-1: "? Unknown").
int16_t set_typelist(const int16_t row);
// Selects the entry of the Picture list whose value is picture `id`.
int16_t set_piclist(const int16_t id);

// ---- Navigation and search ---------------------------------------------------

// Circular walks from `start` in direction `step` (+1 or -1), `start` last.
int16_t find_nextitem(const int16_t start, const int16_t step);
int16_t find_next_magicitem(const int16_t start, const int16_t step);
// Tells the user when there is nothing to search for or nothing matches.
int16_t find_searchitem(const int16_t start, const int16_t step, const char* pattern);

// ---- Callbacks ---------------------------------------------------------------

int16_t menu_next();
int16_t menu_prev();
int16_t menu_nextmag();
int16_t menu_prevmag();
int16_t menu_find();
int16_t menu_findnext();
int16_t menu_findprev();
int16_t menu_sell();
int16_t menu_fix();
int16_t menu_load();
int16_t menu_save();
int16_t menu_exit();
// Puts the item shown back as it was loaded or last saved and shows it;
// does nothing when it already is and the form holds no edit.
int16_t menu_undo();
// F1: the help box over the form, which is left as it was.
int16_t menu_help();

// ---- The status line -------------------------------------------------------------

// The start line the form is built with, the help key at its end.
const std::string& initial_status_text();
// Brings the status line up to date after a pass that took input;
// `after_action` when the pass ran an action that may have changed any record.
void show_status(bool after_action);

// ---- Unsaved changes -----------------------------------------------------------

// 1 when a decoded record of the loaded tree differs from what was loaded
// or last saved; the form's values count once get_values has taken them.
int16_t unsaved_changes();
// 1 to go on: nothing is unsaved, or the player answered yes when asked
// whether to `question` ("Leave", ...) without saving.
int16_t may_discard_changes(const char* question);
// The mark's answer: unsaved_changes() as it would be after get_values,
// which is not run (the shown record is left as it is). Every record is
// compared again only `after_action`; otherwise only the shown one.
void refresh_unsaved_mark(bool after_action);
int16_t unsaved_mark();
// Copies the records just loaded into dagfile, as what later edits are
// compared with and undo puts back; after every successful load. Sales from
// then on are what an undo takes out of total_cost again.
void remember_loaded_records();
// Releases that copy, at shutdown.
void forget_loaded_records();
// Writes the edits not saved (the form's values taken first) beside the
// slot's tree, under the first free name of SAVETREE.DAT.relkit-rescue,
// SAVETREE.DAT.relkit-rescue-2 ... (the tree's own name as spelt on disk);
// nothing else is touched. 1 with the file's full path in `kept`, 0 when
// nothing is unsaved, -1 with the reason in `kept`.
int16_t keep_unsaved_edits(char* kept, size_t size);
// Before the process ends on `signal_number`: the edits kept, the log told,
// and a line for standard error naming the file (or why it could not be).
void keep_edits_on_signal(int signal_number);

// The enchantment chooser: the chosen slot value, or `value` when cancelled.
int32_t edit_enchantment(const int32_t value);
// Offers the record for sale and, if the user agrees, turns it into a
// letter of credit worth the price; the result is always 0.
int16_t sell_item(const int16_t record_index);
// The slot chooser: 1 with the chosen tree's path in filename, 0 cancelled.
int16_t load_game();
