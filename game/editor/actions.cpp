// The editor's actions on a whole item or a whole save: the enchantment
// chooser, selling and fixing, undo, the slot chooser, loading and saving,
// and the unsaved edits kept in a file of their own.
#include "game/editor/actions.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/fileutil.h"
#include "common/genutil.h"
#include "common/keyboard.h"
#include "common/guitext.h"
#include "game/common/dagfile.h"
#include "game/common/snapshot.h"
#include "game/editor/character_form.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "game/editor/kept_edits.h"
#include "game/editor/navigation.h"
#include "game/editor/touched_records.h"
#include "platform/pc.h"

namespace {

constexpr const char* kChangedOnDisk = "The file changed on disk since it was loaded";
constexpr const char* kWriteProtected = "The file is write-protected";
constexpr const char* kSlotBusy = "Another program is saving this slot; try again";
constexpr const char* kOwnerNotKept = "The file belongs to another user, who would lose it";
constexpr const char* kForbiddenLink = "It is a link another user made in a shared folder";
constexpr const char* kSlotFolderGone = "the slot folder is gone";
constexpr const char* kSlotFolderMoved = "the slot folder was moved or replaced since the load";
// Beside the tree, after its own name: the tree as it was before the slot's
// first save, kept for good.
constexpr const char* kFirstTreeSuffix = ".relkit-orig";
constexpr const char* kFirstTreeNotKept = "the slot's first tree could not be kept beside it";
constexpr const char* kKeptEditsChanged = "The file of kept edits changed since it was loaded";

// The decoded records as they were loaded (or saved and reloaded): what the
// tree in memory is compared with to find edits that are not saved.
DAG_SNAPSHOT loaded_records;

// What each record's sales since then added to total_cost: undoing the
// record takes its sales out of the total again.
int32_t sold_since_loaded[MAX_RECORDS];

// The length of a text up to its first line break or other control byte.
size_t one_line_length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0' && uint8_t(text[n]) >= 0x20 && uint8_t(text[n]) != 0x7F) ++n;
  return n;
}

// Appends a character unless the text already fills a buffer of `size`.
void append_bounded(char* text, size_t size, char c) {
  if (strlen(text) + 1 < size) chrcat(text, c);
}

}  // namespace

const char* error_text(int16_t code) {
  return code >= 0 && code < DF_NUM_ERRORS ? df_err_msg[code] : "Unknown error";
}

// ---- Unsaved changes and undo ----------------------------------------------

namespace {

// Whether each record written since the load differs from what was loaded,
// as last compared, and how many do. Only records touched since then are
// compared again: an unsaved change costs a record, not the tree.
bool record_changed[MAX_RECORDS];
int16_t changed_count = 0;

void settle_touched_records() {
  int16_t count = 0;
  const int16_t* fresh = take_new_touches(&count);
  for (int16_t i = 0; i < count; ++i) {
    const int16_t index = fresh[i];
    const BASE_RECORD* record = index < dagfile.num_records ? dagfile.records[index] : nullptr;
    const bool now = record && loaded_records.record_differs(index, *record);
    if (now == record_changed[index]) continue;
    record_changed[index] = now;
    changed_count = int16_t(changed_count + (now ? 1 : -1));
  }
}

}  // namespace

// Kept edits taken in place of the slot's tree are unsaved as a whole: their
// undecoded records may differ from the tree's too.
int16_t unsaved_changes() { return kept_edits_taken() || changed_records() > 0 ? 1 : 0; }

int16_t changed_records() {
  if (!file_loaded) return 0;
  settle_touched_records();
  return changed_count;
}

bool record_changed_since_loaded(int16_t index) {
  if (!file_loaded || index < 0 || index >= MAX_RECORDS) return false;
  settle_touched_records();
  return record_changed[index];
}

bool loaded_version(int16_t index, BASE_RECORD& stand_in) {
  return file_loaded && loaded_records.copy_into(index, stand_in) != 0;
}

namespace {

// What the changed records are, as the prompt names them: the items, the
// character (or characters), or both.
const char* changed_kinds() {
  int items = 0, characters = 0;
  for (int16_t i = 0; i < dagfile.num_records && i < MAX_RECORDS; ++i) {
    if (!record_changed[i]) continue;
    const BASE_RECORD* record = dagfile.records[i];
    if (record && record->type == RECORD_CHARACTER)
      ++characters;
    else
      ++items;
  }
  if (characters == 0) return "the items";
  if (items == 0) return characters == 1 ? "the character" : "the characters";
  return characters == 1 ? "the items and the character" : "the items and the characters";
}

}  // namespace

int16_t may_discard_changes(const char* question) {
  const int16_t changed = changed_records();
  if (changed == 0 && !kept_edits_taken()) return 1;
  drop_focus();
  // Kept edits may differ from the tree only in bytes no field shows.
  if (changed == 0)
    return prompt_window("Unsaved Changes",
                         "The kept edits loaded in place of the tree are not saved.\n\n"
                         "%s without saving [Y/N]?",
                         question);
  return prompt_window("Unsaved Changes",
                       "The changes to %s are not saved.\n%d record%s changed.\n\n"
                       "%s without saving [Y/N]?",
                       changed_kinds(), int(changed), changed == 1 ? "" : "s", question);
}

int16_t menu_undo() {
  if (!file_loaded || !item_record(current_item)) return 1;
  const bool edited = form_edited();
  get_values();
  const bool restored = loaded_records.restore(dagfile, current_item) != 0;
  if (!restored && !edited) return 1;
  if (restored) {
    touch_record(current_item);
    total_cost = int32_t(uint32_t(total_cost) - uint32_t(sold_since_loaded[current_item]));
    sold_since_loaded[current_item] = 0;
  }
  post_values();
  redraw = 1;
  return 1;
}

int16_t undo_character(int16_t index) {
  if (!file_loaded || !decoded_record(index, RECORD_CHARACTER)) return 0;
  if (!loaded_records.restore(dagfile, index)) return 0;
  touch_record(index);
  return 1;
}

namespace {

// The mark's two halves: the records other than the one shown, and the
// shown one as the form would store it.
int16_t others_unsaved = 0;
int16_t shown_unsaved = 0;

// Loads and saves so far: a copy of a loaded record is of one of them.
uint32_t loads = 0;

// The shown record as it was loaded, decoded once for each record shown.
struct LoadedVersion {
  int16_t index = -1;
  uint32_t load = 0;
  bool present = false;
  ITEM_RECORD record;
} loaded_shown;

const ITEM_RECORD* loaded_version_of_shown(const ITEM_RECORD& item) {
  if (loaded_shown.index != current_item || loaded_shown.load != loads) {
    loaded_shown.record = item;
    loaded_shown.record.data = nullptr;  // the record's raw bytes: not the copy's to free
    loaded_shown.record.data_size = 0;
    loaded_shown.present = loaded_records.copy_into(current_item, loaded_shown.record) != 0;
    loaded_shown.index = current_item;
    loaded_shown.load = loads;
  }
  return loaded_shown.present ? &loaded_shown.record : nullptr;
}

// The shown item as get_values would leave it, compared with what was
// loaded, neither the record nor what the form remembers of it touched.
int16_t shown_item_unsaved(bool focused_only, bool shown_changed) {
  ITEM_RECORD* item = item_record(current_item);
  if (!item) return 0;
  // A form the player left alone stores nothing: the record answers for it.
  if (!focused_only && !form_edited()) {
    form_unedited(shown_changed);
    return shown_changed;
  }
  const ITEM_RECORD* version = loaded_version_of_shown(*item);
  if (!version) return 1;
  return form_differs_from(*version, shown_changed, focused_only) ? 1 : 0;
}

}  // namespace

void refresh_unsaved_mark(bool focused_only) {
  if (!file_loaded) {
    others_unsaved = shown_unsaved = 0;
    return;
  }
  settle_touched_records();
  const bool shown_changed =
      current_item >= 0 && current_item < MAX_RECORDS && record_changed[current_item];
  others_unsaved = changed_count - (shown_changed ? 1 : 0) > 0 ? 1 : 0;
  // With another record changed the mark is on whatever the form holds.
  shown_unsaved = others_unsaved ? 0 : shown_item_unsaved(focused_only, shown_changed);
}

int16_t unsaved_mark() {
  return file_loaded && (kept_edits_taken() || others_unsaved || shown_unsaved) ? 1 : 0;
}

void remember_loaded_records() {
  loaded_records.take(dagfile);
  ++loads;
  memset(sold_since_loaded, 0, sizeof sold_since_loaded);
  forget_touched_records();
  memset(record_changed, 0, sizeof record_changed);
  changed_count = 0;
}

void forget_loaded_records() { loaded_records.destroy(); }

// ---- Enchantments -----------------------------------------------------------

int32_t edit_enchantment(const int32_t value) {
  bool accepted = true;
  enchant_window.get_back();
  short row = find_enchantment(value);
  if (row < 0) {
    enchant_list.move_abs(0);
    enchant_label2.change_text(kUnknownEnchantment);
  } else {
    enchant_list.move_abs(row);
    enchant_label2.change_text(enchant_types[row].name);
  }
  enchant_window.draw();

  run_modal(enchant_window, [&accepted](const GUI_RETURN& pass) {
    if (pass.code != GUI_ACTIVATED) return false;
    if (pass.index == cancel_index) accepted = false;
    return pass.index == ok_index || pass.index == list_index || pass.index == cancel_index;
  });

  enchant_window.put_back();
  if (!accepted) return value;
  // Ok on the entry the slot already stands for keeps the slot's own bytes:
  // an entry with any parameter would write its -1 over the stored one.
  if (row >= 0 && enchant_list.selected == row) return value;
  return int32_t(enchant_list.get_dual_value());
}

void edit_enchantment_slot(int slot) {
  drop_focus();
  enchant_values[slot] = edit_enchantment(enchant_values[slot]);
  enchant[slot].change_text(enchantment_name(enchant_values[slot]));
  redraw = 1;
}

// ---- Selling and fixing -------------------------------------------------------

int16_t sell_item(const int16_t record_index) {
  char_index = find_char();
  ITEM_RECORD* item = item_record(record_index);
  if (!item) return 0;

  // 32-bit arithmetic as the original machine did it: the product wraps.
  const int32_t half = item->compute_cost() / 2;
  int32_t price = half;
  if (char_index >= 0) {
    const auto* character = static_cast<const CHAR_RECORD*>(dagfile.records[char_index]);
    const int32_t stat = character->stats[5];
    const int32_t product = int32_t(uint32_t(half) * uint32_t(stat - 50));
    price = int32_t(uint32_t(half) + uint32_t(product / 121));
  }

  // The item's name with each placeholder %it standing for the kind's name
  // as the Type list shows it, cut to the buffer.
  char text[102] = "";
  const char* kind = type.field ? field_text(*type.field) : "";
  const char* item_name = item->name;
  for (int i = 0; i < ITEM_NAME_SIZE && item_name[i] != '\0'; ++i) {
    if (item_name[i] == '%' && i + 2 < ITEM_NAME_SIZE && item_name[i + 1] == 'i' &&
        item_name[i + 2] == 't') {
      for (const char* k = kind; *k; ++k) append_bounded(text, sizeof text, *k);
      i += 2;
    } else {
      append_bounded(text, sizeof text, item_name[i]);
    }
  }

  if (!prompt_window("Sell Item",
                     "Do you wish to sell the item:\n\n     %s\n\nFor a total of %ld gp......[Y/N]?",
                     text, long(price)))
    return 0;

  total_cost = int32_t(uint32_t(total_cost) + uint32_t(price));
  sold_since_loaded[record_index] =
      int32_t(uint32_t(sold_since_loaded[record_index]) + uint32_t(price));
  item->cost = price;
  item->group = LETTER_OF_CREDIT_GROUP;
  item->subgroup = LETTER_OF_CREDIT_SUBGROUP;
  item->picture = LETTER_OF_CREDIT_PICTURE;
  item->picture2 = LETTER_OF_CREDIT_PICTURE;
  item->weight = 0;
  strcpy(item->name, "Letter of Credit");
  for (int32_t& slot : item->enchantments) slot = EMPTY_ENCHANTMENT;
  touch_record(record_index);
  return 0;
}

int16_t menu_sell() {
  get_values();
  drop_focus();
  sell_item(current_item);
  // Without an item to sell no prompt was opened to take the key that asked
  // for the sale, and the rest of the pass would read it.
  forget_key_snapshot();
  redraw = 1;
  post_values();
  return 1;
}

int16_t menu_fix() {
  // The copy first: change_text frees the text it replaces.
  char maximum[64];
  snprintf(maximum, sizeof maximum, "%s", field_text(max_usage));
  usage.change_text(maximum);
  redraw = 1;
  return 1;
}

// ---- Loading and saving -------------------------------------------------------

namespace {

// Two folders for one slot (SAVE0 and save0): the lookup takes one of them,
// and the log names both and the one taken, so the other is not missed silently.
void log_slot_spellings(int k) {
  char slot[8];
  snprintf(slot, sizeof slot, "save%01d", k);
  std::string alike;
  int count = 0;
  for (const std::string& folder : pc::folders_in(".", true)) {
    if (strcasecmp(folder.c_str(), slot) != 0) continue;
    alike += (count++ ? ", '" : "'") + folder + "'";
  }
  if (count < 2) return;
  char used[64];
  pc::resolve_path(slot, used, sizeof used);
  write_log_entry("Slot folders %s differ only in letter case: using '%s'", alike.c_str(), used);
}

}  // namespace

bool read_slot_name(const char* dos_path, std::string* name) {
  FILE* f = openfile(dos_path, "rb", 0);
  if (!f) return false;
  char slot_name[21] = "";
  size_t n = fread(slot_name, 1, 20, f);
  slot_name[n] = '\0';
  // One line: the label would draw a line break as a move to the next row,
  // below the chooser where nothing puts the screen back.
  slot_name[one_line_length(slot_name)] = '\0';
  *name = slot_name;
  pc::file_close(f);
  return true;
}

namespace {

// Slot k's button and label shown when its tree exists, the label reading
// the slot's SAVENAME.TXT.
void show_slot(int k) {
  log_slot_spellings(k);
  char path[32];
  snprintf(path, sizeof path, "save%01d\\savetree.dat", k);
  const bool present = fileexists(path) != 0;
  game_but[k].visible = present;
  game_label[k].visible = present;

  snprintf(path, sizeof path, "save%01d\\savename.txt", k);
  std::string slot_name;
  game_label[k].change_text(read_slot_name(path, &slot_name) ? slot_name.c_str() : "<unknown>");
  // A label draws whatever its visible flag says: an empty text keeps a
  // hidden slot's name off the chooser.
  if (!present) game_label[k].change_text("");
}

// The chooser's loop: 1 with `filename` naming the chosen slot's tree, 0
// when it is cancelled.
int16_t choose_slot() {
  int16_t result = 0;
  run_modal(load_window, [&result](const GUI_RETURN& pass) {
    bool closes = false;
    if (pass.code == GUI_ACTIVATED) {
      if (pass.index == loadcancel_index) {
        result = 0;
        closes = true;
      }
      for (int k = 0; k < 6; ++k) {
        if (pass.index == game_index[k]) {
          snprintf(filename, sizeof filename, "save%01d\\savetree.dat", k);
          result = 1;
          closes = true;
        }
      }
    }
    if (keyboard.get_esc_state()) {
      result = 0;
      closes = true;
    }
    return closes;
  });
  return result;
}

}  // namespace

int16_t load_game() {
  for (int k = 0; k < 6; ++k) show_slot(k);
  load_window.get_back();
  load_window.draw();
  const int16_t result = choose_slot();
  load_window.put_back();
  file_label.change_text(filename);
  return result;
}

int16_t load_save_tree(const char* path) {
  if (!dagfile.load(path, DF_LOAD_ITEMS_AND_CHARACTERS)) return 0;
  current_item = find_nextitem(0, +1);
  file_loaded = 1;
  total_cost = 0;
  char_index = find_char();
  remember_loaded_records();
  return 1;
}

namespace {

// What a failed load left in dagfile must never be saved: nothing can be
// saved until a load succeeds.
void forget_loaded_tree() {
  file_loaded = 0;
  current_item = find_nextitem(0, +1);
}

// Tells the user why the load failed.
void forget_failed_load(const char* why) {
  error_window("File Error", "Could not load file '%s'\n     %s", filename, why);
  forget_loaded_tree();
}

// A link the load would not follow says so; every other failure has its code.
const char* load_error_text(int16_t code, int load_errno) {
  return code == DF_ERR_NOT_OPEN && load_errno == EACCES ? kForbiddenLink : error_text(code);
}

int16_t load_chosen_slot() {
  get_values();
  drop_focus();
  if (!may_discard_changes("Load another save")) return 1;
  if (!load_game()) return 1;

  drop_kept_edits();
  errno = 0;
  if (!load_save_tree(filename)) {
    forget_failed_load(load_error_text(df_err_code, errno));
  } else {
    switch (offer_kept_edits()) {
      case 1:
        // The kept tree's records, compared with the slot's as loaded.
        current_item = find_nextitem(0, +1);
        char_index = find_char();
        break;
      case -1: forget_failed_load(error_text(df_err_code)); break;
      default: break;
    }
  }
  redraw = 1;
  post_values();
  return 1;
}

// The editor's report of a save: its boxes.
void report_failed_save(const char* why) {
  if (why)
    error_window("File Error", "Could not save file '%s'\n     %s", filename, why);
  else
    error_window("File Error", "Could not save file '%s'", filename);
}

// The file name of a path of ours (its last part), for a message box.
const char* last_part(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// A tree changed on disk takes no save. Where the loaded file still holds
// the bytes the load read (the name was given to another file) and the slot
// folder is where it was loaded, the edits can be kept beside the tree as a
// signal keeps them; else no whole tree can be made of them there.
void refuse_changed_tree() {
  if (!unsaved_changes() || pc::tree_folder_state(dagfile.held) != pc::TreeState::kWritable ||
      !pc::tree_bytes_intact(dagfile.records_file())) {
    report_failed_save(kChangedOnDisk);
    return;
  }
  if (!prompt_window("File Error", "Could not save file '%s'\n     %s\n\nKeep your edits in %s%s? [Y/N]",
                     filename, kChangedOnDisk, pc::tree_slot_name(dagfile.held), kRescueSuffix))
    return;
  char kept[4096];
  if (keep_unsaved_edits(kept, sizeof kept) == 1) {
    write_log_entry("Kept the unsaved edits in %s", kept);
    msg_window("Edits Kept", "Your edits are kept in %s\nbeside the slot's tree.", last_part(kept));
  } else {
    write_log_entry("Could not keep the unsaved edits: %s", kept);
    error_window("File Error", "The edits could not be kept:\n     %s", kept);
  }
}

const SaveReport kSaveBoxes = {
    report_failed_save,
    [] { return prompt_window("File Error", "Failed to create backup....Continue [Y/N]?") != 0; },
    [] { msg_window("Saved File", "Successfully saved file '%s'", filename); },
    [](const char* why) {
      error_window("File Error", "Could not load file '%s'\n     %s", filename, why);
      redraw = 1;
      post_values();
    },
    refuse_changed_tree,
    [] {
      return prompt_window("File Error", "Failed to keep %s%s....Continue [Y/N]?",
                           pc::tree_slot_name(dagfile.held), kFirstTreeSuffix) != 0;
    }};

// Whether the held tree may be replaced by a save now; reported when not.
bool tree_may_be_replaced(pc::HeldTree* tree, const SaveReport& report) {
  switch (pc::tree_state(tree)) {
    case pc::TreeState::kWritable: return true;
    case pc::TreeState::kWriteProtected: report.failed(kWriteProtected); break;
    case pc::TreeState::kOwnerNotKept: report.failed(kOwnerNotKept); break;
    case pc::TreeState::kChanged:
      if (report.changed)
        report.changed();
      else
        report.failed(kChangedOnDisk);
      break;
    case pc::TreeState::kGone: report.failed(error_text(DF_ERR_NOT_OPEN)); break;
  }
  return false;
}

// Kept edits taken in place of the tree give the undecoded records: their
// file must still hold the bytes loaded from it; reported when not.
bool kept_edits_intact(const SaveReport& report) {
  if (!dagfile.source || pc::tree_bytes_intact(dagfile.source)) return true;
  report.failed(kKeptEditsChanged);
  return false;
}

// Every step works on the tree the load resolved and holds (its folders and
// its file), never on the path again.

// The tree in memory written to a new file of the save's own, unless the
// slot's tree may not be written or changed on disk since the load; false,
// reported, when there is nothing to put in its place.
bool write_new_file(pc::HeldTree* tree, const SaveReport& report) {
  if (!tree_may_be_replaced(tree, report) || !kept_edits_intact(report)) return false;
  if (!dagfile.save_new_file(DF_LOAD_ITEMS_AND_CHARACTERS)) {
    report.failed(error_text(df_err_code));
    return false;
  }
  // A change in place while the records were copied makes the new file a mix.
  if (!tree_may_be_replaced(tree, report) || !kept_edits_intact(report)) {
    pc::tree_discard_new_file(tree);
    return false;
  }
  return true;
}

// The old tree becomes the backup. False when it could not and the user
// chose not to go on; the new file then stays under the temporary name.
bool back_up_old_tree(pc::HeldTree* tree, const SaveReport& report) {
  if (pc::tree_back_up(tree) != 0 && !report.go_on_without_backup()) {
    pc::tree_leave_new_file(tree);
    return false;
  }
  return true;
}

// The first time the slot's tree is replaced, the tree as it was is kept
// too, under a name no later save replaces. False when it could not and the
// user chose not to go on; the new file then stays under the temporary name.
bool keep_first_tree(pc::HeldTree* tree, const SaveReport& report) {
  char first[320];
  snprintf(first, sizeof first, "%.255s%s", pc::tree_slot_name(tree), kFirstTreeSuffix);
  if (pc::tree_keep_first(tree, first) != 0) {
    write_log_entry("Could not keep the first tree as %s: %s", first, strerror(errno));
    if (!report.go_on_without_first_tree) report.failed(kFirstTreeNotKept);
    if (!report.go_on_without_first_tree || !report.go_on_without_first_tree()) {
      pc::tree_leave_new_file(tree);
      return false;
    }
  }
  return true;
}

// One rename: the slot holds either the whole old tree or the whole new one.
bool replace_tree(pc::HeldTree* tree, const SaveReport& report) {
  if (pc::tree_replace(tree) != 0) {
    const bool moved = errno == ESTALE;
    // A backup that is still the tree itself would follow the game's next
    // rewrite of the tree in place.
    pc::tree_keep_backup_apart(tree);
    if (moved) {
      // The slot now leads elsewhere: nothing of this save is left for it.
      pc::tree_discard_new_file(tree);
      report.failed(kChangedOnDisk);
      return false;
    }
    pc::tree_leave_new_file(tree);
    report.failed(nullptr);
    return false;
  }
  return true;
}

// The tree as the reload reads it from the new file while that file's sync
// runs: the editor's container once the new file is the tree. The container
// must describe the file then on disk: later saves copy the undecoded
// records from the positions of this load.
DAG_FILE reloaded;

// The records the editor held before the save and the blocks of the tree
// of two saves ago go once the player has the screen back.
void free_old_files() {
  reloaded.destroy();
  pc::tree_free_old_files(dagfile.held);
}

// The new file, now the tree, is what the editor holds. The save is
// reported before a failed reload is.
bool take_reload_and_report(pc::HeldTree* tree, bool reload_worked, int16_t reload_error, bool synced,
                            const SaveReport& report) {
  dagfile.take_reload(reloaded);
  if (reload_worked) remember_loaded_records();
  pc::tree_unlock(tree);

  if (synced)
    report.saved();
  else
    report.failed(error_text(DF_ERR_WRITE));
  pc::when_idle(free_old_files);
  kept_edits_saved(synced);

  if (!reload_worked) {
    forget_loaded_tree();
    report.reload_failed(error_text(reload_error));
  }
  return synced;
}

// The steps between taking the slot's lock and giving it back. The new file
// takes the tree's name only once it is durable; the reload reads it
// meanwhile, from the page cache.
SaveOutcome save_steps(pc::HeldTree* tree, const SaveReport& report) {
  if (!write_new_file(tree, report)) return SaveOutcome::kNotSaved;
  bool reload_worked = reloaded.load_for(tree, true, DF_LOAD_ITEMS_AND_CHARACTERS) != 0;
  int16_t reload_error = df_err_code;
  SaveOutcome failed = SaveOutcome::kNotSaved;
  if (pc::tree_new_file_synced(tree) != 0) {
    pc::tree_discard_new_file(tree);
    report.failed(error_text(DF_ERR_WRITE));
  } else if (!back_up_old_tree(tree, report) || !keep_first_tree(tree, report)) {
    failed = SaveOutcome::kNoBackup;
  } else if (replace_tree(tree, report)) {
    // Some file systems (a FAT through FUSE) show a written file whole only
    // once it is closed or renamed: where the new file did not read back,
    // the tree is read as it now stands, after the replace.
    if (!reload_worked) {
      reload_worked = reloaded.load_for(tree, false, DF_LOAD_ITEMS_AND_CHARACTERS) != 0;
      reload_error = df_err_code;
    }
    return take_reload_and_report(tree, reload_worked, reload_error, pc::tree_sync_folders(tree) == 0, report)
               ? SaveOutcome::kSaved
               : SaveOutcome::kNotSaved;
  }
  reloaded.destroy();
  return failed;
}

int16_t save_loaded_tree() {
  drop_focus();
  if (!file_loaded || !dagfile.held) {
    error_window("Warning", "Nothing to save!");
    return 1;
  }
  get_values();
  return save_held_tree(kSaveBoxes) == SaveOutcome::kNoBackup ? 0 : 1;
}

}  // namespace

SaveOutcome save_held_tree(const SaveReport& report) {
  pc::HeldTree* tree = dagfile.held;
  if (pc::tree_lock(tree) != 0) {
    report.failed(kSlotBusy);
    return SaveOutcome::kNotSaved;
  }
  const SaveOutcome outcome = save_steps(tree, report);
  pc::tree_unlock(tree);
  return outcome;
}

// ---- Edits kept when the program is ended ------------------------------------

namespace {

// The kind of the rescue's temporary name: SAVETREE.DAT.relkit-rescue-tmp-<random>.
constexpr const char* kRescueTemporary = "rescue-tmp";

// `tree` is one name of a folder, at most 255 bytes.
void rescue_name(const char* tree, int number, char* out, size_t size) {
  if (number == 1)
    snprintf(out, size, "%.255s%s", tree, kRescueSuffix);
  else
    snprintf(out, size, "%.255s%s-%d", tree, kRescueSuffix, number);
}

// Why the rescue cannot be written beside the tree: the slot's path leads
// elsewhere or its folder is gone; null when it can.
const char* folder_refusal() {
  switch (pc::tree_folder_state(dagfile.held)) {
    case pc::TreeState::kGone: return kSlotFolderGone;
    case pc::TreeState::kWritable: return nullptr;
    default: return kSlotFolderMoved;
  }
}

// The reason a file beside the tree failed, from the failing call's errno
// (read-only file system, permission denied, ...), else the container's.
const char* beside_failure(int error) {
  if (error == ENOENT && folder_refusal()) return folder_refusal();
  return error ? strerror(error) : error_text(df_err_code);
}

// The tree in memory written whole beside the tree under a temporary name
// of ours (in `name`), the undecoded records copied from the loaded file
// itself: null, or why there is no such file.
const char* write_tree_copy(char* name, size_t size) {
  if (const char* why = folder_refusal()) return why;
  // The loaded file rewritten in place would make the copy a mix of two
  // trees; one renamed over or removed still holds the bytes loaded.
  if (!pc::tree_bytes_intact(dagfile.records_file())) return kChangedOnDisk;
  name[0] = '\0';
  errno = 0;
  if (!dagfile.save_temporary_beside(kRescueTemporary, name, size, DF_LOAD_ITEMS_AND_CHARACTERS)) {
    const char* why = beside_failure(errno);
    if (name[0]) pc::tree_remove_beside(dagfile.held, name);
    return why;
  }
  if (!pc::tree_bytes_intact(dagfile.records_file())) {
    pc::tree_remove_beside(dagfile.held, name);
    return kChangedOnDisk;
  }
  return nullptr;
}

// The written copy given the first free rescue name; 1, or -1 with why in `kept`.
int16_t name_rescue(const char* temporary, char* kept, size_t size) {
  const char* tree = pc::tree_slot_name(dagfile.held);
  char rescue[320];
  int error = EEXIST;
  for (int number = 1; number <= kRescueNames && error == EEXIST; ++number) {
    rescue_name(tree, number, rescue, sizeof rescue);
    if (pc::tree_name_beside(dagfile.held, temporary, rescue) == 0) {
      char folder[4096];
      pc::tree_slot_folder(dagfile.held, folder, sizeof folder);
      snprintf(kept, size, "%s/%s", folder, rescue);
      if (pc::tree_sync_folders(dagfile.held) != 0)
        write_log_entry("The folder of %s could not be synced", kept);
      return 1;
    }
    error = errno;  // other than EEXIST, every later name would fail alike
  }
  snprintf(kept, size, "%s", error == EEXIST ? "every name for it is taken" : beside_failure(error));
  pc::tree_remove_beside(dagfile.held, temporary);
  return -1;
}

}  // namespace

int16_t keep_unsaved_edits(char* kept, size_t size) {
  get_values();
  get_character();
  if (!unsaved_changes()) return 0;
  // Under the slot's lock where it can be had: another editor's load or
  // save takes no temporary file of a running rescue for a stray. Written
  // under a temporary name first, then given the rescue name in one step:
  // a reader never finds half a rescue under it.
  const bool locked = pc::tree_lock(dagfile.held) == 0;
  char temporary[320];
  int16_t result = -1;
  if (const char* why = write_tree_copy(temporary, sizeof temporary))
    snprintf(kept, size, "%s", why);
  else
    result = name_rescue(temporary, kept, size);
  if (locked) pc::tree_unlock(dagfile.held);
  return result;
}

int16_t menu_load() { return load_chosen_slot(); }

int16_t menu_save() { return save_loaded_tree(); }
