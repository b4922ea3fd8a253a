#include "common/gui_gen/list_type.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/gui_gen/parts.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

int16_t Max_Double_Click_Time = 15;

// The tick clock as the runtime's signed long.
static int32_t clock_now() { return int32_t(pc::bios_ticks()); }

// Ticks from `since` to `now`, wrapping as 32-bit arithmetic did.
static int32_t ticks_between(int32_t since, int32_t now) {
  return int32_t(uint32_t(now) - uint32_t(since));
}

LIST_TYPE::LIST_TYPE()
    : width(8), height(3), rows(3), selected(-1), top(-1), fore_color(0), back_color(0),
      focus_fore_color(0), focus_back_color(0), select_fore_color(0), select_back_color(0),
      last_click_time(int32_t(uint32_t(clock_now()) - uint32_t(Max_Double_Click_Time) - 1)),
      last_click_index(-1), bar(nullptr) {
  type = GUI_LIST;
  x = 1;
  y = 1;
  has_focus = 0;
}

LIST_TYPE::~LIST_TYPE() {
  destroy();
  free_part(bar);
  bar = nullptr;
}

void LIST_TYPE::destroy() {
  entries.destroy();
  selected = -1;
  top = -1;
  last_click_time = 0;
}

// What every add does after linking the entry: the first entry of an empty
// list is selected, and the bar's range follows the count. Nothing is drawn.
int16_t LIST_TYPE::added() {
  if (top < 0) {
    top = 0;
    selected = 0;
    if (bar) bar->value = 0;
  }
  if (bar) bar->absmax = int16_t(count() - 1);
  return int16_t(count() - 1);
}

// An entry's body is at most 65535 bytes (the list's 16-bit sizes), so a
// longer name is refused like a null one rather than stored without its end.
static bool fits_entry(const char* name, unsigned extra) {
  return name && strlen(name) + extra <= 0xFFFF;
}

// A dual entry's body: the name, its NUL, the value low byte first.
static std::string dual_body(const char* name, long v) {
  std::string body(name, strlen(name) + 1);
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) body += char(uint8_t(u >> (8 * i)));
  return body;
}

int16_t LIST_TYPE::add_tail(const char* name) {
  if (!fits_entry(name, 1)) return 0;
  entries.add_tail(name, unsigned(strlen(name) + 1));
  return added();
}

int16_t LIST_TYPE::add_head(const char* name) {
  if (!fits_entry(name, 1)) return 0;
  entries.add_head(name, unsigned(strlen(name) + 1));
  return added();
}

// Before the first entry whose name is not below `name` (byte order), so
// among equal names the newest stands first; at the end when there is none.
int16_t LIST_TYPE::add_sorted_body(const char* name, const void* body, unsigned size) {
  char* entry = get_head();
  while (entry && strcmp(entry, name) < 0) entry = next();
  entries.add_current(body, size);
  return added();
}

int16_t LIST_TYPE::add_sort(const char* name) {
  if (!fits_entry(name, 1)) return 0;
  return add_sorted_body(name, name, unsigned(strlen(name) + 1));
}

int16_t LIST_TYPE::add_dual_tail(const char* name, const long v) {
  if (!fits_entry(name, 5)) return 0;
  std::string body = dual_body(name, v);
  entries.add_tail(body.data(), unsigned(body.size()));
  return added();
}

int16_t LIST_TYPE::add_dual_sort(const char* name, const long v) {
  if (!fits_entry(name, 5)) return 0;
  std::string body = dual_body(name, v);
  return add_sorted_body(name, body.data(), unsigned(body.size()));
}

int16_t LIST_TYPE::count() { return entries.count(); }
int16_t LIST_TYPE::delete_select() { return 0; }
char* LIST_TYPE::get_head() { return static_cast<char*>(entries.goto_head()); }
char* LIST_TYPE::get_tail() { return static_cast<char*>(entries.goto_tail()); }
char* LIST_TYPE::get_current() { return static_cast<char*>(entries.get_current()); }
char* LIST_TYPE::next() { return static_cast<char*>(entries.next()); }
char* LIST_TYPE::prev() { return static_cast<char*>(entries.prev()); }

char* LIST_TYPE::get_name() {
  if (selected < 0) return nullptr;
  char* entry = get_head();
  for (int16_t i = 0; i < selected && entry; ++i) entry = next();
  return entry;
}

// The value stored after the name of the entry under the list's cursor; 0
// for an entry without one.
int32_t LIST_TYPE::current_dual_value() const {
  const DBLENTRY* entry = entries.current;
  if (!entry || !entry->body) return 0;
  const char* name = static_cast<const char*>(entry->body);
  size_t n = strnlen(name, entry->size);
  if (entry->size < n + 5) return 0;
  const unsigned char* v = reinterpret_cast<const unsigned char*>(name) + n + 1;
  return int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 |
                 uint32_t(v[3]) << 24);
}

int32_t LIST_TYPE::get_dual_value() { return get_name() ? current_dual_value() : 0; }

int16_t LIST_TYPE::find_dual_value(int32_t value, uint32_t mask) {
  const uint32_t wanted = uint32_t(value) & mask;
  int16_t position = 0;
  for (char* entry = get_head(); entry; entry = next(), ++position)
    if ((uint32_t(current_dual_value()) & mask) == wanted) return position;
  return -1;
}

int16_t LIST_TYPE::move_abs(const short wanted) {
  int16_t i = wanted;
  if (i < 0) i = 0;
  if (uint16_t(i) >= uint16_t(count())) i = int16_t(count() - 1);
  if (i == selected) return 0;
  selected = i;
  // Up past the page puts the selection on the first row, down past it
  // centres the selection.
  if (selected < top) {
    top = selected;
  } else if (selected - top >= rows) {
    top = int16_t(selected - rows / 2);
    if (top < 0) top = 0;
  }
  if (bar) bar->value = selected;
  draw();
  return 1;
}

int16_t LIST_TYPE::move_rel(const short d) { return move_abs(short(selected + d)); }

int16_t LIST_TYPE::process_keys() {
  // Against N - 1 the comparisons are unsigned: with no selection they fail.
  uint16_t last = uint16_t(count() - 1);
  bool below_last = uint16_t(selected) < last;
  int16_t moved;
  if (keyboard.get_up_state() && selected > 0)
    moved = move_rel(-1);
  else if (keyboard.get_down_state() && below_last)
    moved = move_rel(1);
  else if (keyboard.get_home_state() && selected > 0)
    moved = move_abs(0);
  else if (keyboard.get_end_state() && below_last)
    moved = move_abs(short(count() - 1));
  else if (keyboard.get_pgup_state() && selected > 0)
    moved = move_rel(short(1 - rows));
  else if (keyboard.get_pgdn_state() && below_last)
    moved = move_rel(short(rows - 1));
  else if (keyboard.get_enter_state() && selected >= 0)
    return GUI_ACTIVATED;
  else
    return GUI_NOTHING;
  return moved ? GUI_CHANGED : GUI_NOTHING;
}

// Over the list's own rows and bar, each step of the wheel is an Up or Down
// key: the selection moves one entry, and the page and the bar's thumb follow
// it as they follow the keys, so towards the user always shows later entries.
int16_t LIST_TYPE::wheel_steps() {
  int16_t px = mouse.x(), py = mouse.y();
  if (px < x || px > x + width - 1 || py < y || py > y + rows - 1) return 0;
  const int steps = mouse.wheel();
  const short step = steps < 0 ? -1 : 1;
  int16_t moved = 0;
  for (int k = 0; k < (steps < 0 ? -steps : steps); ++k) moved |= move_rel(step);
  return moved;
}

int16_t LIST_TYPE::check() {
  if (!enabled || !visible) return GUI_NOTHING;
  if (mouse.wheel() != 0 && wheel_steps()) return GUI_CHANGED;
  int16_t bx = mouse.buttonx(), by = mouse.buttony();

  // The bar first. A pass that only ends a drag of the thumb is the bar's:
  // its release must not select the entry that happens to lie beside it.
  if (bar && bar->visible) {
    int16_t was_dragging = bar->dragging;
    int16_t c = bar->check();
    if (c != 0) {
      if (has_focus) {
        if (move_abs(bar->value)) {
          draw();
          return GUI_CHANGED;
        }
        return GUI_NOTHING;
      }
      // Unfocused, the first click on the bar only brings the focus.
      bar->value = selected < 0 ? int16_t(0) : selected;
      return GUI_WANTS_FOCUS;
    }
    if (was_dragging) return GUI_NOTHING;
  }

  int16_t right = int16_t(x + width + (bar && bar->visible ? 0 : 1));
  if (bx < x || bx > right || by < y || by > y + height + 1) return GUI_NOTHING;
  if (mouse.event == MOUSE_NO_EVENT) return GUI_NOTHING;

  int32_t t = clock_now();
  int16_t i = int16_t(top + (by - y));
  if (move_abs(i)) {
    draw();
    last_click_index = selected;
    last_click_time = 0;
    return GUI_CHANGED;
  }
  if (i != selected || mouse.event != MOUSE_RELEASED) return GUI_WANTS_FOCUS;
  if (selected == last_click_index && selected >= 0 &&
      ticks_between(last_click_time, t) < Max_Double_Click_Time)
    return GUI_ACTIVATED;
  last_click_index = selected;
  last_click_time = t;
  return GUI_WANTS_FOCUS;
}

void LIST_TYPE::draw() {}

void LIST_TYPE::got_focus() {
  has_focus = 1;
  draw();
}

void LIST_TYPE::lost_focus() {
  has_focus = 0;
  draw();
}

int16_t LIST_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  if (bar) bar->move(short(x + width - 1), y);
  return 1;
}
