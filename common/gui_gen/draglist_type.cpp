/*
 * Joins a text field, a drop button and a list into one widget. Opening saves the list's position
 * and the screen beneath it, then runs a nested loop that calls this same check() and
 * process_keys() until something clears is_open. Closing goes through close_list(), which puts
 * back the saved position and screen; choosing first replaces the saved position with the new one.
 * While the list is open, field_active tells whether keys go to the field or to the list.
 */
#include "common/gui_gen/draglist_type.h"

#include "common/genutil.h"
#include "common/gui_gen/modal.h"
#include "common/gui_gen/parts.h"
#include "common/keyboard.h"
#include "common/mouse.h"

DRAGLIST_TYPE::DRAGLIST_TYPE()
    : list(nullptr), field(nullptr), back_buffer(nullptr), is_open(0), field_active(0),
      button_fore_color(0), button_back_color(0), opened_selected(-1),
      opened_top(0), opened_thumb(0) {
  type = GUI_DRAGLIST;
}

DRAGLIST_TYPE::~DRAGLIST_TYPE() { destroy(); }

void DRAGLIST_TYPE::destroy() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  free_parts(field, list);
}

bool DRAGLIST_TYPE::on_button(int16_t px, int16_t py) const {
  // The button is the single cell just past the field: a field at x = 10 with width 12 has its
  // button in column 22.
  return px == field->x + field->width && py == field->y;
}

// The open list's rectangle, one column wider, with the field's row above.
bool DRAGLIST_TYPE::in_list_area(int16_t px, int16_t py) const {
  return px >= list->x && px <= list->x + list->width && py >= list->y - 1 &&
         py <= list->y + list->height;
}

int16_t DRAGLIST_TYPE::open_list() {
  opened_selected = list->selected;
  opened_top = list->top;
  opened_thumb = list->bar ? list->bar->value : 0;
  is_open = 1;
  draw_button();
  // Must come before the list is drawn, since close_list() puts these cells back over it.
  capture_back();
  list->draw();
  list->got_focus();
  // Returns only once the list has closed, so the caller's check() or process_keys() is suspended
  // for the whole time it is open.
  return do_draglist();
}

int16_t DRAGLIST_TYPE::close_list() {
  list->selected = opened_selected;
  list->top = opened_top;
  if (list->bar) list->bar->value = opened_thumb;
  is_open = 0;
  replace_back();
  draw_button();
  return GUI_CHANGED;
}

int16_t DRAGLIST_TYPE::choose() {
  field->change_text(list->get_name());
  field->draw();
  // The saved position becomes the new one, because close_list() restores from it. If the list
  // opened on entry 2 and entry 5 is picked, opened_selected is now 5 and closing keeps 5.
  opened_selected = list->selected;
  opened_top = list->top;
  if (list->bar) opened_thumb = list->bar->value;
  return close_list();
}

int16_t DRAGLIST_TYPE::check() {
  if (!enabled || !visible || !list || !field) return GUI_NOTHING;
  int16_t r = field->check();
  if (r != 0) {
    // The field has reacted while the list held the input, so focus moves to the field; an open
    // list is told it lost it but stays open.
    if (!field_active) {
      if (is_open) list->lost_focus();
      field->got_focus();
      field_active = 1;
    }
    return r;
  }
  int16_t px = mouse.x(), py = mouse.y();
  // Tested before the outside-click rule below, so pressing the button again closes the list.
  if (mouse.event == MOUSE_PRESSED && on_button(px, py)) {
    if (field_active) {
      field->lost_focus();
      field_active = 0;
    }
    if (is_open) return close_list();
    return open_list();
  }
  // Any mouse event outside the area dismisses the list without a choice; mere pointer movement
  // does not.
  if (is_open && mouse.event != MOUSE_NO_EVENT && !in_list_area(px, py)) return close_list();
  if (!is_open) return GUI_NOTHING;
  r = list->check();
  if (r == GUI_ACTIVATED) return choose();
  // The list reacted while the field was active, so the input goes back to the list.
  if (r != 0 && field_active) {
    field_active = 0;
    field->lost_focus();
    list->got_focus();
  }
  return r;
}

int16_t DRAGLIST_TYPE::process_keys() {
  if (!list || !field) return GUI_NOTHING;
  if (is_open && keyboard.get_esc_state()) return close_list();
  if (is_open && !field_active) {
    int16_t r = list->process_keys();
    return r == GUI_ACTIVATED ? choose() : r;
  }
  // A closed list takes Enter as the command to open, so the field does not get that key.
  if (!is_open && keyboard.get_enter_state()) return open_list();
  if (field_active || !is_open) return field->process_keys();
  return GUI_NOTHING;
}

// Not run_modal: the list is no window, and its loop runs inside the window
// pass that opened it.
int16_t DRAGLIST_TYPE::do_draglist() {
  int16_t a = 0, b = 0;
  while (is_open) {
    take_snapshots();
    a = check();
    b = process_keys();
  }
  // The key that closed the list belongs to the list, as a dialog's key to
  // the dialog: the window pass that opened it goes on to the focused child
  // (a Save button that keeps the focus would save again on the Enter).
  forget_key_snapshot();
  // A mouse result from the last pass wins over a key result.
  return a ? a : b;
}

void DRAGLIST_TYPE::draw() {
  if (!list || !field) return;
  field->draw();
  draw_button();
  if (is_open) list->draw();
}

void DRAGLIST_TYPE::got_focus() { draw(); }
void DRAGLIST_TYPE::lost_focus() { draw(); }

int16_t DRAGLIST_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  if (!list || !field) return 1;
  // The saved cells belong to the old place, so they go back before the list moves, and the new
  // place is captured after it.
  if (is_open) replace_back();
  field->move(nx, ny);
  // The list hangs one column right of and one row below the field's corner: a field at (10, 5)
  // puts it at (11, 6).
  list->move(short(nx + 1), short(ny + 1));
  if (is_open) capture_back();
  return 1;
}

int16_t DRAGLIST_TYPE::add_tail(const char* name) { return list ? list->add_tail(name) : 0; }
int16_t DRAGLIST_TYPE::add_dual_tail(const char* name, const long v) {
  return list ? list->add_dual_tail(name, v) : 0;
}
int16_t DRAGLIST_TYPE::add_dual_sort(const char* name, const long v) {
  return list ? list->add_dual_sort(name, v) : 0;
}
int16_t DRAGLIST_TYPE::add_head(const char* name) { return list ? list->add_head(name) : 0; }
int16_t DRAGLIST_TYPE::add_sort(const char* name) { return list ? list->add_sort(name) : 0; }

void DRAGLIST_TYPE::change_title(const char* t) {
  if (field) field->change_title(t);
}
void DRAGLIST_TYPE::change_text(const char* t) {
  if (field) field->change_text(t);
}

char* DRAGLIST_TYPE::get_name() { return list ? list->get_name() : nullptr; }
int32_t DRAGLIST_TYPE::get_value() { return list ? list->get_dual_value() : 0; }

void DRAGLIST_TYPE::draw_button() {}
void DRAGLIST_TYPE::capture_back() {}
void DRAGLIST_TYPE::replace_back() {}
