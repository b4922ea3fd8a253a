// The editor's form: its state and widgets and the layout of its three
// windows.
#include "game/editor/form.h"

#include <cstdio>
#include <vector>

#include "game/editor/form_layout.h"
#include "platform/pc.h"

// ---- State -------------------------------------------------------------------

int16_t current_item = -1;
int16_t file_loaded = 0;
char filename[100] = "";
int32_t total_cost = 0;
int16_t char_index = -1;
char search_string[102] = "";
int16_t done = 0;
int16_t redraw = 0;
// The ten slots' values while the form shows them. Whether a slot was edited is judged from the
// number here, not from the text in its field, so a change must be written here to be stored in
// the record.
int32_t enchant_values[10] = {};
// The picture number of the record last shown. The list's "? Unknown" entry has the value -1, and
// storing that choice writes this number back in its place.
int16_t picture_value = 0;
// Group and subgroup of the record last shown, written back together when the type list stands at
// "? Unknown".
int16_t item_group = 0;
int16_t item_subgroup = 0;

// ---- Widgets: constructed in this order, destroyed in the reverse -------------

WINDOW_TEXT main_window;
TEXT_FIELD_TEXT name;
LABEL_TEXT enchant_label;
LABEL_TEXT item_label;
LABEL_TEXT file_label;
TEXT_FIELD_TEXT search_label;
TEXT_FIELD_TEXT cost;
TEXT_FIELD_TEXT usage;
TEXT_FIELD_TEXT max_usage;
TEXT_FIELD_TEXT calc_cost;
TEXT_FIELD_TEXT weight;
TEXT_FIELD_TEXT construction;
TEXT_FIELD_TEXT color;
TEXT_FIELD_TEXT enchant_points;
TEXT_FIELD_TEXT enchant[10];
BUTTON_TEXT enchant_but[10];
DRAGLIST_TEXT type;
DRAGLIST_TEXT material;
DRAGLIST_TEXT picture;
BUTTON_TEXT next_but;
BUTTON_TEXT prev_but;
BUTTON_TEXT load_but;
BUTTON_TEXT save_but;
BUTTON_TEXT exit_but;
BUTTON_TEXT next_magic_but;
BUTTON_TEXT prev_magic_but;
BUTTON_TEXT del_but;
BUTTON_TEXT fix_but;
BUTTON_TEXT sell_but;
BUTTON_TEXT find_but;
BUTTON_TEXT findnext_but;
BUTTON_TEXT findprev_but;
WINDOW_TEXT enchant_window;
BUTTON_TEXT ok_but;
BUTTON_TEXT cancel_but;
TEXT_FIELD_TEXT enchant_label2;
LIST_TEXT enchant_list;
LABEL_TEXT enchant_label1;
WINDOW_TEXT load_window;
BUTTON_TEXT loadcancel_but;
BUTTON_TEXT game_but[6];
LABEL_TEXT game_label[6];
LABEL_TEXT status_label;

// The windows are built first and so destroyed last, after their children:
// this last-built object unlinks the children first, while they all live.
static struct WindowChainRelease {
  // Statics of one source file are destroyed in reverse order, so a widget declared below this
  // object would already be gone when this runs.
  ~WindowChainRelease() {
    main_window.destroy();
    enchant_window.destroy();
    load_window.destroy();
  }
} window_chain_release;

// Filled through the pointers handed to button() when build_form places the children; the zeros
// mean nothing before that.
int16_t enchant_but_index[10] = {};
int16_t game_index[6] = {};
int16_t ok_index = 0, cancel_index = 0, list_index = 0, loadcancel_index = 0;
int16_t next_index = 0, prev_index = 0, load_index = 0, save_index = 0, exit_index = 0,
        next_magic_index = 0, prev_magic_index = 0, del_index = 0, fix_index = 0,
        sell_index = 0, find_index = 0, findnext_index = 0, findprev_index = 0;

// ---- Layout ------------------------------------------------------------------

namespace {

using namespace layout;

// The main window's children in the order they are placed.
std::vector<FormPart> main_form(const char* status_line) {
  // Each place is column, then row. The order of the parts decides the child indexes, so a part
  // inserted in the middle shifts those after it.
  std::vector<FormPart> parts = {
      //        widget      width title         title  text   place
      field(name,           32, "Name:",        14, 1, 7, 0,  {15, 2}),
      drop_down(type,       32, "Type:",                      {15, 4}),
      field(cost,           12, "Cost:",        14, 1, 7, 0,  {15, 6}),
      read_only(calc_cost,  12, "Calc Cost:",   14, 1, 15, 1, {15, 7}),
      field(usage,          8,  "Uses:",        14, 1, 7, 0,  {40, 6}),
      field(max_usage,      8,  "/",            14, 1, 7, 0,  {52, 6}),
      field(weight,         6,  "Weight:",      14, 1, 7, 0,  {15, 9}),
      field(enchant_points, 8,  "EP:",          14, 1, 7, 0,  {40, 9}),
      drop_down(material,   16, "Material:",                  {15, 11}),
      field(construction,   5,  "Construc:",    14, 1, 7, 0,  {46, 11}),
      drop_down(picture,    16, "Picture:",                   {15, 13}),
      field(color,          5,  "Color:",       14, 1, 7, 0,  {46, 13}),
      //    widget          text                  colours  place
      label(enchant_label,  "Enchantments",       15, 1,   {5, 17}),
      label(item_label,     "Record   0 of   0 ", 3, 1,    {3, 45}),
      label(file_label,     "<none>",             3, 1,    {3, 46}),
      //     widget         width caption      place     index kept in
      button(fix_but,        8,  "Fix",        {69, 3},  &fix_index),
      button(sell_but,       8,  "Sell",       {69, 7},  &sell_index),
      button(next_magic_but, 8,  "+Mag",       {69, 13}, &next_magic_index),
      button(prev_magic_but, 8,  "-Mag",       {69, 17}, &prev_magic_index),
      button(next_but,       8,  "Next",       {69, 22}, &next_index),
      button(prev_but,       8,  "Prev",       {69, 26}, &prev_index),
      button(load_but,       8,  "Load",       {69, 32}, &load_index),
      button(save_but,       8,  "Save",       {69, 36}, &save_index),
      button(exit_but,       8,  "Exit",       {69, 40}, &exit_index),
      hidden(button(del_but, 16, "Del Record", {40, 38}, &del_index)),
      button(find_but,       11, "Find Item",  {55, 32}, &find_index),
      button(findnext_but,   11, "Find Next",  {55, 36}, &findnext_index),
      button(findprev_but,   11, "Find Prev",  {55, 40}, &findprev_index),
      read_only(search_label, 32, "Find:", 3, 1, 3, 1, {10, 47}),
  };
  // One slot every second row, from row 18 to row 36 for i = 9. The field is read-only, and its
  // button starts at column 44, just past the field's columns 8 to 42.
  for (short i = 0; i < 10; ++i) {
    const short y = short(18 + 2 * i);
    parts.push_back(read_only(enchant[i], 35, "", 14, 1, 7, 0, {8, y}));
    parts.push_back(
        button(enchant_but[i], 8, "Change", {44, y}, &enchant_but_index[i], kEnchantButton));
  }
  // Last, so every other child keeps its index.
  parts.push_back(label(status_label, status_line, 14, 1, {3, 48}));
  return parts;
}

std::vector<FormPart> enchantment_chooser() {
  return {
      button(ok_but, 8, "Ok", {42, 5}, &ok_index),
      button(cancel_but, 8, "Cancel", {42, 12}, &cancel_index),
      list(enchant_list, 36, 12, 12, 2, {2, 4}, &list_index),
      label(enchant_label1, "Select the desired enchantment", 8, 7, {3, 2}),
      read_only(enchant_label2, 36, "Change From:", 8, 7, 8, 7, {17, 17}),
  };
}

std::vector<FormPart> slot_chooser() {
  // Static because build reads the captions after this function has returned, when a local array
  // would be gone.
  static char captions[6][8];  // init copies them
  std::vector<FormPart> parts = {
      button(loadcancel_but, 8, "Cancel", {55, 18}, &loadcancel_index, kCancelLook),
  };
  for (short k = 0; k < 6; ++k) {
    snprintf(captions[k], sizeof captions[k], "Save%d", k);
    // Two columns of three: k = 4 gives column 35 and row 3 + 5 * 1 = 8, and its label below goes
    // to column 45, row 9.
    const Place at = {short(k < 3 ? 3 : 35), short(3 + 5 * (k % 3))};
    parts.push_back(button(game_but[k], 8, captions[k], at, &game_index[k]));
  }
  // Each label on the middle row of its button, 10 columns right of its edge.
  for (short k = 0; k < 6; ++k) {
    const Place at = {short(k < 3 ? 13 : 45), short(4 + 5 * (k % 3))};
    parts.push_back(label(game_label[k], "<unknown>", 8, 7, at));
  }
  return parts;
}

void fill_lists() {
  // Appended unsorted, because show_material selects an entry by using the record's material
  // number as its position.
  for (int m = 0; m < kNumMaterials; ++m) material.add_dual_tail(kMaterialNames[m], m);

  // Only a row with both kind and param at -1 ends the table; a row with just one of them at -1 is
  // a normal entry.
  for (int r = 0; !(enchant_types[r].kind == -1 && enchant_types[r].param == -1); ++r) {
    // Kind in the low half, param in the high half: kind 3 with param -1 gives 0xFFFF0003. Without
    // the uint16_t casts a negative kind would spread its sign bits over the param.
    uint32_t value = uint32_t(uint16_t(enchant_types[r].kind)) |
                     uint32_t(uint16_t(enchant_types[r].param)) << 16;
    enchant_list.add_dual_tail(enchant_types[r].name, int32_t(value));
  }
  // No table row can share this value, since only the closing row's pair would pack to -1.
  enchant_list.add_dual_tail(kNoEnchantment, -1);

  // The value is the table row, not the list position, because storing the kind uses it to index
  // item_types. The cast lets a group byte of 0xFF end the loop whether the field is signed or
  // not.
  for (int r = 0; uint8_t(item_types[r].group) != 0xFF; ++r)
    type.add_dual_sort(item_types[r].name, r);
  type.add_dual_tail("? Unknown", -1);

  // An id above 0x7FFF becomes negative here, as 0x8001 becomes -32767, but select_entry compares
  // only the low 16 bits and still finds it.
  for (int r = 0; picture_types[r].name; ++r)
    picture.add_dual_sort(picture_types[r].name, int32_t(int16_t(picture_types[r].id)));
  picture.add_dual_sort("? Unknown", -1);
}

}  // namespace

// Each window is set up before its children are placed in it, and the lists are filled once their
// widgets have been built.
void build_form(const char* title, const char* status_line) {
  main_window.init(1, 1, 80, 50, title, 1, 1, 1, 15, 15, 14);
  build(main_window, main_form(status_line));
  enchant_window.init(10, 10, 54, 20, "Edit Enchantment", 1, 1, 7, 0, 15, 1);
  build(enchant_window, enchantment_chooser());
  load_window.init(5, 10, 70, 22, "Load Daggerfall Save Game", 1, 1, 7, 0, 15, 1);
  build(load_window, slot_chooser());
  fill_lists();
}

// Clears only the window's record of the focus; the widget that had it keeps its own flag. Code
// that asks which field takes the keys must therefore read main_window.focus, as form_differs_from
// does.
void drop_focus() {
  main_window.focus = -1;
  pc::set_cursor_visible(false);
}
