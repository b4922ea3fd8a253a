// The editor's actions on a whole item or a whole save: unsaved changes and
// undo, the enchantment chooser, selling and fixing, loading and saving,
// and the unsaved edits kept beside the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class BASE_RECORD;

// The text of a df_err_code.
const char* error_text(int16_t code);
// 1 when kept edits were taken in place of the loaded tree (kept_edits.h),
// or a decoded record of the loaded tree differs from what was loaded or
// last saved; the form's values count once get_values has taken them.
// Only the records written since are compared (touched_records.h).
int16_t unsaved_changes();
// How many records differ so; 0 with nothing loaded.
int16_t changed_records();
// Whether record `index` is one of them.
bool record_changed_since_loaded(int16_t index);
// Record `index` as it was loaded or last saved, into `stand_in` (a copy
// of the record, of its class); false when there is no such version.
bool loaded_version(int16_t index, BASE_RECORD& stand_in);
// 1 to go on: nothing is unsaved, or the player answered yes when asked
// whether to `question` ("Leave", ...) without saving.
int16_t may_discard_changes(const char* question);
// The mark's answer: unsaved_changes() as it would be after get_values,
// which is not run (the shown record is left as it is). `focused_only`
// after a pass that only typed into the focused field: only that field is
// compared again.
void refresh_unsaved_mark(bool focused_only);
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

// The enchantment chooser: the chosen slot value, or `value` when cancelled.
int32_t edit_enchantment(const int32_t value);
// The chooser for enchantment slot `slot` of the shown item (its Add or
// Change button): the choice goes into enchant_values and the slot's text.
void edit_enchantment_slot(int slot);
// Offers the record for sale and, if the user agrees, turns it into a
// letter of credit worth the price; the result is always 0.
int16_t sell_item(const int16_t record_index);
// Loads the tree at `path` as the Load button does once a slot is chosen:
// items and characters decoded, the file held and stamped, the first item
// record current, the sold total back to 0, the character found, and what
// was loaded kept as what later edits are compared with. 0 when the load
// fails, df_err_code saying why; nothing on the form changes either way.
int16_t load_save_tree(const char* path);
// A slot's name as its SAVENAME.TXT (`dos_path`) holds it and the slot
// chooser shows it: at most 20 bytes, up to a line break or other control
// byte. False when there is no such file.
bool read_slot_name(const char* dos_path, std::string* name);
// How a save tells what happened: the editor's boxes, or a command's lines.
struct SaveReport {
  void (*failed)(const char* why);  // refused or failed; why null: no reason known
  bool (*go_on_without_backup)();   // the backup could not be made: go on?
  void (*saved)();
  void (*reload_failed)(const char* why);  // saved, but not loaded again
  // The tree changed on disk since the load; null: failed with the reason.
  void (*changed)();
  // The slot's first tree could not be kept beside it: go on? Null: failed,
  // and the save stops.
  bool (*go_on_without_first_tree)();
};
enum class SaveOutcome { kSaved, kNotSaved, kNoBackup };
// Saves the tree loaded into dagfile (load_save_tree) through its held tree,
// the slot locked: a new file, the old tree as the backup, one rename, the
// folders synced, the tree loaded again; each outcome told to `report`.
// kNoBackup: the backup (or the first tree kept) failed and the report chose
// not to go on; the new tree stays under the temporary name.
SaveOutcome save_held_tree(const SaveReport& report);
// The slot chooser: 1 with the chosen tree's path in filename, 0 cancelled.
int16_t load_game();

int16_t menu_sell();
int16_t menu_fix();
int16_t menu_load();
int16_t menu_save();
// Puts character record `index` back as it was loaded or last saved; 1
// when that changed it.
int16_t undo_character(int16_t index);
// Puts the item shown back as it was loaded or last saved and shows it;
// does nothing when it already is and the form holds no edit.
int16_t menu_undo();
