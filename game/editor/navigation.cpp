// Moving between records and searching them: the circular walks and the
// buttons and keys that step through items, enchanted items and matches.
#include "game/editor/navigation.h"

#include <cstdio>
#include <cstring>

#include "common/guitext.h"
#include "game/common/dagfile.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"

// ---- Navigation and search ---------------------------------------------------

static bool is_item_record(int16_t index) { return item_record(index) != nullptr; }

// A slot holding -1 is empty, so one other value in a slot is enough. A record that is no item
// counts as carrying none.
static bool carries_enchantment(int16_t index) {
  ITEM_RECORD* item = item_record(index);
  if (!item) return false;
  for (int32_t e : item->enchantments)
    if (e != -1) return true;
  return false;
}

// Visits every record once, circularly from next to `start` in the
// direction of `step`, `start` itself last; from a negative `start` the walk
// begins at one end. The first record that passes, or -1.
template <typename Test>
static int16_t walk_records(int16_t start, int16_t step, Test passes) {
  int16_t n = dagfile.num_records;
  if (n <= 0 || start >= n) return -1;
  // The loop steps before it tests, so a negative start is placed just outside the end it begins
  // from. With 5 records, step -1 starts at 5 and visits 4 first; step +1 starts at -1 and visits
  // 0 first. From start 3, step +1 gives 4, 0, 1, 2, 3.
  int16_t i = start >= 0 ? start : step > 0 ? int16_t(-1) : n;
  for (int16_t visited = 0; visited < n; ++visited) {
    i = int16_t(i + step);
    if (i >= n) i = 0;
    if (i < 0) i = int16_t(n - 1);
    if (passes(i)) return i;
  }
  return -1;
}

// As the walk ends on `start`, a lone item finds itself again and stays shown.
int16_t find_nextitem(const int16_t start, const int16_t step) {
  int16_t found = walk_records(start, step, is_item_record);
  if (found != -1) return found;
  return is_item_record(start) ? start : int16_t(-1);
}

// Unlike find_nextitem, a negative start is refused rather than walked from one end. With no
// enchanted item in the file, an item at `start` is kept.
int16_t find_next_magicitem(const int16_t start, const int16_t step) {
  if (start < 0) return -1;
  int16_t found = walk_records(
      start, step, [](int16_t i) { return is_item_record(i) && carries_enchantment(i); });
  if (found != -1) return found;
  return is_item_record(start) ? start : int16_t(-1);
}

// Lower-cases the letters A to Z only, whatever the locale.
static void lower_ascii(char* text) {
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = char(*text - 'A' + 'a');
}

// Only `text` is lowered here, so `pattern` must arrive in lower case already or its capitals
// never match. Text beyond 255 characters is not searched.
static bool contains_lowered(const char* text, const char* pattern) {
  char copy[256];
  snprintf(copy, sizeof copy, "%s", text);
  lower_ascii(copy);
  return strstr(copy, pattern) != nullptr;
}

// The item's own name is tried first, then the name of its kind. A group and subgroup without a
// row in item_types give -1, which must not be used as an index.
static bool matches(int16_t index, const char* pattern) {
  ITEM_RECORD* item = item_record(index);
  if (!item) return false;
  if (contains_lowered(NameText(item->name).text, pattern)) return true;
  int16_t row = find_item(item->group, item->subgroup);
  return row != -1 && contains_lowered(item_types[row].name, pattern);
}

// An empty pattern returns `start`, so the shown item does not change. `start` is tested last:
// when it is the only match it is returned and no warning appears.
int16_t find_searchitem(const int16_t start, const int16_t step, const char* pattern) {
  if (!pattern || !*pattern) {
    error_window("Search Error", "Nothing to search for!");
    return start;
  }
  int16_t n = dagfile.num_records;
  // walk_records makes the same test, but its -1 would bring up the "No items matching" box here.
  if (n <= 0 || start >= n) return -1;
  int16_t found = walk_records(start, step, [pattern](int16_t i) { return matches(i, pattern); });
  if (found != -1) return found;
  msg_window("Search Warning", "No items matching '%s' were found", pattern);
  return is_item_record(start) ? start : int16_t(-1);
}

// ---- Callbacks ---------------------------------------------------------------

static int16_t step_to(int16_t (*find)(const int16_t, const int16_t), int16_t step) {
  // get_values writes to current_item's record, so it must run before current_item moves;
  // post_values then shows the new record.
  get_values();
  current_item = find(current_item, step);
  post_values();
  redraw = 1;
  return 1;
}

int16_t menu_next() { return step_to(find_nextitem, +1); }
int16_t menu_prev() { return step_to(find_nextitem, -1); }
int16_t menu_nextmag() { return step_to(find_next_magicitem, +1); }
int16_t menu_prevmag() { return step_to(find_next_magicitem, -1); }

int16_t menu_find() {
  get_values();
  drop_focus();
  int16_t accepted =
      input_window(search_string, 32, "Find Item", "Enter desired search string below");
  // A cancelled box skips the search, yet the form is still shown again. The text is lowered in
  // place because contains_lowered needs it so, and Find Next and Find Prev reuse it.
  if (accepted) {
    lower_ascii(search_string);
    search_label.change_text(search_string);
    current_item = find_searchitem(current_item, +1, search_string);
  }
  post_values();
  redraw = 1;
  return 1;
}

// Searches with the text menu_find left in search_string; while that is empty, find_searchitem
// says so and current_item stays.
static int16_t search_step(int16_t step) {
  get_values();
  current_item = find_searchitem(current_item, step, search_string);
  post_values();
  redraw = 1;
  return 1;
}

int16_t menu_findnext() { return search_step(+1); }
int16_t menu_findprev() { return search_step(-1); }

