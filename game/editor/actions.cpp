// The editor's actions on a whole item or a whole save: the enchantment
// chooser, selling and fixing, the slot chooser, loading and saving.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/fileutil.h"
#include "common/genutil.h"
#include "common/keyboard.h"
#include "game/common/dagfile.h"
#include "game/editor/editor_internal.h"
#include "game/editor/relkit.h"
#include "platform/pc.h"

namespace {

constexpr short kDecodeItemsAndCharacters = DF_LOAD_ITEMS | DF_LOAD_CHARACTERS;
constexpr const char* kChangedOnDisk = "The file changed on disk since it was loaded";

constexpr const char* kWriteProtected = "The file is write-protected";

// The tree at its last successful load, as the load's own descriptor saw it.
// The records that are not decoded are copied from the file at save time,
// from the positions of that load; a tree changed since then must not be
// used. Device and inode catch a file renamed over it, the change time a
// rewrite whose size and modification time were put back.
struct TreeStamp {
  bool known = false;
  pc::FileStamp file;
} loaded_stamp;

// The decoded records as they were loaded (or saved and reloaded): what the
// tree in memory is compared with to find edits that are not saved.
DAG_SNAPSHOT loaded_records;

// What each record's sales since then added to total_cost: undoing the
// record takes its sales out of the total again.
int32_t sold_since_loaded[MAX_RECORDS];

void stamp_loaded_tree() {
  loaded_stamp.known = true;
  loaded_stamp.file = dagfile.stamp;
  remember_loaded_records();
}

bool tree_changed_on_disk() {
  if (!loaded_stamp.known) return false;
  pc::FileStamp now;
  // A tree that has gone is left to the save, which reports it as not found.
  if (pc::file_stamp(filename, &now) != 0) return false;
  return now != loaded_stamp.file;
}

// Our own link to the backup changed the old tree's change time: that is no
// change behind our back, so a failed replace can be retried at once.
void restamp_after_own_step() {
  pc::FileStamp now;
  if (loaded_stamp.known && pc::file_stamp(filename, &now) == 0 &&
      now.same_content_as(loaded_stamp.file))
    loaded_stamp.file = now;
}

const char* error_text(int16_t code) {
  return code >= 0 && code < DF_NUM_ERRORS ? df_err_msg[code] : "Unknown error";
}

// The tree's sibling with another extension, spelt in the letter case of the
// tree's own name on disk: SAVETREE.DAT gets SAVETREE.TMP, savetree.dat gets
// savetree.tmp. A sibling that exists already keeps its own spelling, since
// every path is resolved again when it is used.
void sibling_path(const char* tree, const char* extension, char* out, size_t size) {
  size_t n = pc::resolve_path(tree, out, size);
  if (n >= size) n = size - 1;
  if (n < 3) return;
  for (size_t i = 0; i < 3; ++i) {
    char& c = out[n - 3 + i];
    bool upper = isupper(static_cast<unsigned char>(c)) != 0;
    int e = static_cast<unsigned char>(extension[i]);
    c = char(upper ? toupper(e) : tolower(e));
  }
}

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

// ---- Unsaved changes and undo ----------------------------------------------

int16_t unsaved_changes() { return file_loaded && loaded_records.differs(dagfile) ? 1 : 0; }

int16_t may_discard_changes(const char* question) {
  if (!unsaved_changes()) return 1;
  drop_focus();
  return prompt_window("Unsaved Changes",
                       "The changes to the items are not saved.\n\n%s without saving [Y/N]?", question);
}

int16_t menu_undo() {
  if (!file_loaded || !item_record(current_item)) return 1;
  const bool edited = form_edited();
  get_values();
  const bool restored = loaded_records.restore(dagfile, current_item) != 0;
  if (!restored && !edited) return 1;
  if (restored) {
    total_cost = int32_t(uint32_t(total_cost) - uint32_t(sold_since_loaded[current_item]));
    sold_since_loaded[current_item] = 0;
  }
  post_values();
  redraw = 1;
  return 1;
}

namespace {

// The mark's two halves: the records other than the one shown when they were
// last compared, and the shown one as the form would store it.
int16_t others_unsaved = 0;
int16_t others_left_out = -1;
int16_t shown_unsaved = 0;

// The shown item as get_values would leave it, compared with what was
// loaded: the form is stored into a stand-in with the record's fields, so
// neither the record nor what the form remembers of it is touched.
int16_t shown_item_unsaved() {
  ITEM_RECORD* item = item_record(current_item);
  if (!item) return 0;
  ITEM_RECORD stand_in;
  stand_in = *item;
  stand_in.data = nullptr;  // the record's raw bytes: not the stand-in's to free
  stand_in.data_size = 0;
  if (form_edited()) store_form(stand_in);
  return loaded_records.record_differs(current_item, stand_in);
}

}  // namespace

void refresh_unsaved_mark(bool after_action) {
  if (!file_loaded) {
    others_unsaved = shown_unsaved = 0;
    return;
  }
  if (after_action || others_left_out != current_item) {
    others_unsaved = loaded_records.differs_except(dagfile, current_item);
    others_left_out = current_item;
  }
  shown_unsaved = shown_item_unsaved();
}

int16_t unsaved_mark() { return file_loaded && (others_unsaved || shown_unsaved) ? 1 : 0; }

void remember_loaded_records() {
  loaded_records.take(dagfile);
  memset(sold_since_loaded, 0, sizeof sold_since_loaded);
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
  return accepted ? int32_t(enchant_list.get_dual_value()) : value;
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
  const char* kind = type.field && type.field->text ? type.field->text : "";
  const char* name = item->name;
  for (int i = 0; i < ITEM_NAME_SIZE && name[i] != '\0'; ++i) {
    if (name[i] == '%' && i + 2 < ITEM_NAME_SIZE && name[i + 1] == 'i' && name[i + 2] == 't') {
      for (const char* k = kind; *k; ++k) append_bounded(text, sizeof text, *k);
      i += 2;
    } else {
      append_bounded(text, sizeof text, name[i]);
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
  char maximum[64] = "";
  if (max_usage.text) snprintf(maximum, sizeof maximum, "%s", max_usage.text);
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
  for (const std::string& name : pc::folders_in(".", true)) {
    if (strcasecmp(name.c_str(), slot) != 0) continue;
    alike += (count++ ? ", '" : "'") + name + "'";
  }
  if (count < 2) return;
  char used[64];
  pc::resolve_path(slot, used, sizeof used);
  write_log_entry("Slot folders %s differ only in letter case: using '%s'", alike.c_str(), used);
}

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
  if (FILE* f = openfile(path, "rb", 0)) {
    char slot_name[21] = "";
    size_t n = fread(slot_name, 1, 20, f);
    slot_name[n] = '\0';
    // One line: the label would draw a line break as a move to the next
    // row, below the chooser where nothing puts the screen back.
    slot_name[one_line_length(slot_name)] = '\0';
    game_label[k].change_text(slot_name);
    pc::file_close(f);
  } else {
    game_label[k].change_text("<unknown>");
  }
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

namespace {

// Tells the user why the load failed. What it left in dagfile must never be
// saved: nothing can be saved until a load succeeds.
void forget_failed_load(int16_t code) {
  error_window("File Error", "Could not load file '%s'\n     %s", filename, error_text(code));
  file_loaded = 0;
  loaded_stamp.known = false;
  current_item = find_nextitem(0, +1);
}

int16_t load_chosen_slot() {
  get_values();
  drop_focus();
  if (!may_discard_changes("Load another save")) return 1;
  if (!load_game()) return 1;

  if (dagfile.load(filename, kDecodeItemsAndCharacters)) {
    current_item = find_nextitem(0, +1);
    file_loaded = 1;
    total_cost = 0;
    char_index = find_char();
    stamp_loaded_tree();
  } else {
    forget_failed_load(df_err_code);
  }
  redraw = 1;
  post_values();
  return 1;
}

void report_failed_save(const char* why) {
  error_window("File Error", "Could not save file '%s'\n     %s", filename, why);
}

// Where a save writes. A linked tree is saved where the link points (the
// target), its temporary file beside that file; the backup stays in the
// slot folder.
struct SavePaths {
  char target[4096];
  char temporary[4096];
  char backup[4096];
  bool linked;
};

void find_save_paths(SavePaths& paths) {
  char tree[4096];
  pc::resolve_path(filename, tree, sizeof tree);
  pc::file_target(filename, paths.target, sizeof paths.target);
  paths.linked = strcmp(tree, paths.target) != 0;
  // Beside a linked tree's target lie the player's own files: the temporary
  // file there takes a name of ours that no other file is likely to have.
  if (paths.linked) {
    int n = snprintf(paths.temporary, sizeof paths.temporary, "%s.relkit-tmp", paths.target);
    if (n < 0 || size_t(n) >= sizeof paths.temporary) paths.temporary[0] = '\0';  // cut: no file
  } else
    sibling_path(paths.target, "tmp", paths.temporary, sizeof paths.temporary);
  sibling_path(filename, "bak", paths.backup, sizeof paths.backup);
}

// The tree in memory written to the temporary file, unless the slot's tree
// may not be written or changed on disk since the load; false, reported,
// when there is nothing to put in its place.
bool write_temporary(const SavePaths& paths) {
  // Root may write anything: the permission bits themselves are asked.
  if (pc::file_write_protected(paths.target)) {
    report_failed_save(kWriteProtected);
    return false;
  }
  if (tree_changed_on_disk()) {
    report_failed_save(kChangedOnDisk);
    return false;
  }
  if (!dagfile.save(filename, paths.temporary, kDecodeItemsAndCharacters)) {
    report_failed_save(error_text(df_err_code));
    pc::file_remove(paths.temporary);  // incomplete; the tree itself is untouched
    return false;
  }
  // A change while the save read its records makes the temporary file a mix.
  if (tree_changed_on_disk()) {
    report_failed_save(kChangedOnDisk);
    pc::file_remove(paths.temporary);
    return false;
  }
  return true;
}

// The old tree itself becomes the backup (a second name, nothing copied),
// and replaces an old backup only once it is in place. False when it could
// not and the user chose not to go on.
bool back_up_old_tree(const SavePaths& paths) {
  if (pc::file_backup(paths.target, paths.backup) != 0) {
    if (!prompt_window("File Error", "Failed to create backup....Continue [Y/N]?")) return false;
  }
  restamp_after_own_step();
  return true;
}

// After a refused replace the backup link still names the tree itself: a
// later rewrite of the tree in place (the game saving) would rewrite the
// backup with it. It becomes a copy of its own.
void keep_backup_apart(const SavePaths& paths) {
  pc::FileStamp tree, backup;
  if (pc::file_stamp(paths.target, &tree) != 0 || pc::file_stamp(paths.backup, &backup) != 0 ||
      tree.device != backup.device || tree.inode != backup.inode)
    return;
  if (pc::file_copy(paths.target, paths.backup) == 0) restamp_after_own_step();
}

// One rename: the slot holds either the whole old tree or the whole new one.
bool replace_tree(const SavePaths& paths) {
  if (pc::file_replace(paths.temporary, paths.target) != 0) {
    keep_backup_apart(paths);
    error_window("File Error", "Could not save file '%s'", filename);
    return false;
  }
  // The rename took the temporary name with it; this only clears a leftover.
  pc::file_remove(paths.temporary);
  return true;
}

// The renames last through a power cut only once their folders are synced.
bool sync_folders(const SavePaths& paths) {
  return pc::folder_sync(paths.backup) == 0 &&
         (!paths.linked || pc::folder_sync(paths.target) == 0);
}

// The container must describe the file now on disk: later saves copy the
// undecoded records from the positions of this load. The save is reported
// before a failed reload is.
void reload_saved_tree(bool synced) {
  const bool reloaded = dagfile.load(filename, kDecodeItemsAndCharacters) != 0;
  const int16_t reload_error = df_err_code;
  if (reloaded) stamp_loaded_tree();

  if (synced)
    msg_window("Saved File", "Successfully saved file '%s'", filename);
  else
    report_failed_save(error_text(DF_ERR_WRITE));

  if (!reloaded) {
    forget_failed_load(reload_error);
    redraw = 1;
    post_values();
  }
}

int16_t save_loaded_tree() {
  drop_focus();
  if (!file_loaded) {
    error_window("Warning", "Nothing to save!");
    return 1;
  }
  get_values();
  SavePaths paths;
  find_save_paths(paths);
  if (!write_temporary(paths)) return 1;
  if (!back_up_old_tree(paths)) return 0;
  if (!replace_tree(paths)) return 1;
  reload_saved_tree(sync_folders(paths));
  return 1;
}

}  // namespace

// ---- Edits kept when the program is ended ------------------------------------

namespace {

// Beside the slot's tree, after its own name: a name of ours, as the other
// files this program makes there end in ".relkit-...". The game reads only
// its fixed names, so it never takes one of these for its tree.
constexpr const char* kRescueSuffix = ".relkit-rescue";
// SAVETREE.DAT.relkit-rescue first, then SAVETREE.DAT.relkit-rescue-2 and on.
constexpr int kRescueNames = 99;

void rescue_name(const char* tree, int number, char* out, size_t size) {
  if (number == 1)
    snprintf(out, size, "%s%s", tree, kRescueSuffix);
  else
    snprintf(out, size, "%s%s-%d", tree, kRescueSuffix, number);
}

// The tree in memory written whole to `path` (a new file of ours), the
// undecoded records copied from the slot's tree as it was loaded: null, or
// why there is no such file.
const char* write_tree_copy(const char* path) {
  if (tree_changed_on_disk()) return kChangedOnDisk;
  if (!dagfile.save(filename, path, kDecodeItemsAndCharacters)) {
    pc::file_remove(path);
    return error_text(df_err_code);
  }
  if (tree_changed_on_disk()) {  // the copy is a mix of two trees
    pc::file_remove(path);
    return kChangedOnDisk;
  }
  return nullptr;
}

}  // namespace

int16_t keep_unsaved_edits(char* kept, size_t size) {
  get_values();
  if (!unsaved_changes()) return 0;
  char tree[4096];
  pc::resolve_path(filename, tree, sizeof tree);
  // Written under a temporary name of this process first, then given the
  // rescue name in one step: a reader never finds half a rescue under it.
  char temporary[4200];
  snprintf(temporary, sizeof temporary, "%s%s-tmp-%lu", tree, kRescueSuffix, pc::process_id());
  if (const char* why = write_tree_copy(temporary)) {
    snprintf(kept, size, "%s", why);
    return -1;
  }
  char rescue[4200];
  int error = EEXIST;
  for (int number = 1; number <= kRescueNames && error == EEXIST; ++number) {
    rescue_name(tree, number, rescue, sizeof rescue);
    if (pc::file_rename_new(temporary, rescue) == 0) {
      if (pc::folder_sync(rescue) != 0)
        write_log_entry("The folder of %s could not be synced", rescue);
      pc::full_path(rescue, kept, size);
      return 1;
    }
    error = errno;  // other than EEXIST, every later name would fail alike
  }
  snprintf(kept, size, "%s", error == EEXIST ? "every name for it is taken" : strerror(error));
  pc::file_remove(temporary);
  return -1;
}

void keep_edits_on_signal(int signal_number) {
  write_log_entry("Ended by signal %d", signal_number);
  char kept[4096];
  char note[2 * sizeof kept + 100];
  switch (keep_unsaved_edits(kept, sizeof kept)) {
    case 1: {
      char tree[4096];
      pc::resolve_path(filename, tree, sizeof tree);
      const char* slash = strrchr(tree, '/');
      write_log_entry("Kept the unsaved edits in %s", kept);
      snprintf(note, sizeof note,
               "relkit: the unsaved edits are kept in %s (copy it over %s with the game closed)",
               kept, slash ? slash + 1 : tree);
      break;
    }
    case -1:
      write_log_entry("Could not keep the unsaved edits: %s", kept);
      snprintf(note, sizeof note, "relkit: the unsaved edits could not be kept: %s", kept);
      break;
    default:
      return;
  }
  pc::exit_note(note);
}

int16_t menu_load() { return load_chosen_slot(); }

int16_t menu_save() { return save_loaded_tree(); }
