#include "common/gui_gen.h"

#include <cstring>

#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

// ---- BASE_GUI ----------------------------------------------------------------

BASE_GUI::BASE_GUI()
    : x(0), y(0), index(0), type(0), enabled(1), visible(1), has_focus(0), next(nullptr),
      prev(nullptr) {}

BASE_GUI::~BASE_GUI() {}

int16_t BASE_GUI::check() { return GUI_NOTHING; }
void BASE_GUI::draw() {}
void BASE_GUI::got_focus() {}
void BASE_GUI::lost_focus() {}
int16_t BASE_GUI::move(short, short) { return 0; }
int16_t BASE_GUI::process_keys() { return GUI_NOTHING; }

// ---- WINDOW_TYPE ---------------------------------------------------------------

WINDOW_TYPE::WINDOW_TYPE()
    : first(nullptr), last(nullptr), new_index(0), num_children(0), focus(-1), title(nullptr),
      width(10), height(10), text_color(0), back_color(0), frame_color(0), title_color(0),
      movable(1), save_back(1), move_enabled(1), back_buffer(nullptr) {
  type = GUI_WINDOW;
  x = 0;
  y = 0;
}

WINDOW_TYPE::~WINDOW_TYPE() {
  WINDOW_TYPE::destroy();
  free_ptr(title);
  title = nullptr;
}

BASE_GUI* WINDOW_TYPE::find_child(int16_t i) const {
  for (BASE_GUI* c = first; c; c = c->next)
    if (c->index == i) return c;
  return nullptr;
}

int16_t WINDOW_TYPE::push(BASE_GUI* child) {
  child->prev = nullptr;
  child->next = first;
  if (first)
    first->prev = child;
  else
    last = child;
  first = child;
  child->index = new_index;
  ++new_index;
  ++num_children;
  return child->index;
}

int16_t WINDOW_TYPE::open(short ox, short oy, BASE_GUI* child) {
  child->move(short(x + ox), short(y + oy));
  return push(child);
}

void WINDOW_TYPE::change_focus(short i) {
  if (i == focus) return;
  if (focus >= 0) {
    if (BASE_GUI* c = find_child(focus)) {
      c->has_focus = 0;
      c->lost_focus();
    }
  }
  if (i >= 0) {
    if (BASE_GUI* c = find_child(i)) {
      c->has_focus = 1;
      c->got_focus();
    }
  }
  focus = i;
}

void WINDOW_TYPE::change_title(const char* t) { title = create_ptr(t, title); }

static bool eligible(const BASE_GUI* c) { return c->enabled && c->visible; }

GUI_RETURN WINDOW_TYPE::event_loop() {
  GUI_RETURN r;
  r.index = -1;
  r.type = 0;
  r.code = 0;
  r.focus = focus;
  int16_t f = focus;

  if (check() != 0) {
    r.type = GUI_WINDOW;
    r.code = 1;
    r.focus = -1;
    return r;
  }

  for (BASE_GUI* c = first; c; c = c->next) {
    int16_t code = c->check();
    if (code == GUI_ACTIVATED || code == GUI_CHANGED) {
      r.index = c->index;
      r.type = c->type;
      r.code = code;
    } else if (code == GUI_WANTS_FOCUS) {
      f = c->index;
    }
  }

  // Tab walks in adding order (along prev), Shift+Tab against it (along
  // next); both start from the focus as it was before this pass.
  if (keyboard.key_code == 0x0F) {
    BASE_GUI* focused = focus == -1 ? nullptr : find_child(focus);
    bool backwards = keyboard.get_shift_key(0x0F);
    BASE_GUI* wrap_start = backwards ? first : last;
    auto step = [backwards](BASE_GUI* c) { return backwards ? c->next : c->prev; };
    BASE_GUI* start = nullptr;
    if (focus == -1)
      start = wrap_start;
    else if (focused)
      start = step(focused);
    BASE_GUI* found = nullptr;
    for (BASE_GUI* c = start; c && !found; c = step(c))
      if (eligible(c)) found = c;
    for (BASE_GUI* c = wrap_start; c && !found && c != focused; c = step(c))
      if (eligible(c)) found = c;
    f = found ? found->index : int16_t(-1);
    if (num_children == 0 || f >= num_children) f = -1;
  }

  change_focus(f);

  for (BASE_GUI* c = first; c; c = c->next) {
    if (c->index != focus || !c->visible || !c->enabled) continue;
    int16_t k = c->process_keys();
    if (k == GUI_ACTIVATED) {
      r.index = c->index;
      r.type = c->type;
      r.code = k;
      if (c->type == GUI_TEXT_FIELD) change_focus(-1);
    } else if (k == GUI_GIVES_FOCUS) {
      change_focus(-1);
    } else if (k != 0) {
      r.index = c->index;
      r.type = c->type;
      r.code = k;
    }
  }

  r.focus = focus;
  return r;
}

int16_t WINDOW_TYPE::check() {
  int16_t bx = mouse.buttonx(), by = mouse.buttony();
  if (!movable || mouse.event != 1) return 0;
  int16_t right = int16_t(x + width - 1), bottom = int16_t(y + height - 1);
  bool on_side = (bx == x || bx == right) && by >= y && by <= bottom;
  bool on_edge = (by == y || by == bottom) && bx >= x && bx < right;
  if (!on_side && !on_edge) return 0;
  moveloop();
  return 2;
}

int16_t WINDOW_TYPE::moveloop() {
  if (!move_enabled) return 0;
  change_focus(-1);
  int16_t ox = mouse.x(), oy = mouse.y();
  int16_t e;
  do {
    e = mouse.get_event(mouse.button);
    mouse.get_pos();
    int16_t px = mouse.x(), py = mouse.y();
    if ((px != ox || py != oy) && moverel(short(px - ox), short(py - oy)) != 0) {
      ox = px;
      oy = py;
    }
  } while (e != 2);
  return 0;
}

int16_t WINDOW_TYPE::move(short nx, short ny) {
  if (fits(nx, ny, width, height) == 0) return 0;
  int16_t dx = int16_t(nx - x), dy = int16_t(ny - y);
  if (save_back && visible) swap_back();
  for (BASE_GUI* c = first; c; c = c->next) c->move(short(c->x + dx), short(c->y + dy));
  x = nx;
  y = ny;
  if (save_back && visible) {
    swap_back();
  } else if (visible) {
    draw_window();
    draw();
  }
  return 1;
}

int16_t WINDOW_TYPE::moverel(short dx, short dy) { return move(short(x + dx), short(y + dy)); }

void WINDOW_TYPE::draw() {
  if (!back_buffer && save_back) get_back();
  draw_window();
  for (BASE_GUI* c = first; c; c = c->next) c->draw();
}

void WINDOW_TYPE::destroy() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  for (BASE_GUI* c = first; c;) {
    BASE_GUI* n = c->next;
    c->next = nullptr;
    c->prev = nullptr;
    c = n;
  }
  first = nullptr;
  last = nullptr;
  new_index = 0;
  num_children = 0;
}

void WINDOW_TYPE::draw_window() {}
int16_t WINDOW_TYPE::fits(short&, short&, const short, const short) { return 0; }
void WINDOW_TYPE::get_back() {}
void WINDOW_TYPE::put_back() {}
void WINDOW_TYPE::swap_back() {}

// ---- BUTTON_TYPE ----------------------------------------------------------------

BUTTON_TYPE::BUTTON_TYPE()
    : width(8), height(1), border_attr(0), text_attr(4), face_attr(11), border(0), pressed(0),
      highlighted(0), toggled(0), text(nullptr), text1(nullptr), callback(nullptr) {
  type = GUI_BUTTON;
  x = 1;
  y = 1;
  enabled = 1;
  visible = 1;
}

BUTTON_TYPE::~BUTTON_TYPE() { BUTTON_TYPE::destroy(); }

int16_t BUTTON_TYPE::inside(int16_t c, int16_t r) const {
  return c >= x && c < x + width && r >= y && r < y + height;
}

int16_t BUTTON_TYPE::check() {
  if (!enabled || !visible) return GUI_NOTHING;
  if (mouse.event == 0) {
    if (inside(mouse.x(), mouse.y())) {
      if (!pressed && mouse.button_status() != 0) {
        // Dragged onto with the mouse button held.
        pressed = 1;
        highlighted = 1;
        draw();
        return GUI_WANTS_FOCUS;
      }
      if (!highlighted) {
        highlighted = 1;
        draw_border();
      }
    } else {
      if (pressed) {
        // Dragged off: the press is cancelled.
        pressed = 0;
        highlighted = 0;
        draw();
        return GUI_NOTHING;
      }
      if (highlighted) {
        highlighted = 0;
        draw_border();
      }
    }
  }
  if (!inside(mouse.buttonx(), mouse.buttony())) return GUI_NOTHING;
  if (mouse.event == 1 && !pressed) {
    pressed = 1;
    draw();
    return GUI_WANTS_FOCUS;
  }
  if (mouse.event == 2 && pressed) {
    pressed = 0;
    if (text1) toggled = int16_t(!toggled);
    draw();
    if (callback) callback();
    return GUI_ACTIVATED;
  }
  return GUI_NOTHING;
}

int16_t BUTTON_TYPE::process_keys() {
  if (!keyboard.get_enter_state()) return GUI_NOTHING;
  if (text1) {
    toggled = int16_t(!toggled);
    draw();
  }
  if (callback) callback();
  pc::delay_ms(100);
  return GUI_ACTIVATED;
}

void BUTTON_TYPE::draw() {}
void BUTTON_TYPE::draw_border() {}
void BUTTON_TYPE::got_focus() { draw(); }
void BUTTON_TYPE::lost_focus() { draw(); }

int16_t BUTTON_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

void BUTTON_TYPE::change_text(const char* t) { text = create_ptr(t, text); }
void BUTTON_TYPE::change_text1(const char* t) { text1 = create_ptr(t, text1); }

void BUTTON_TYPE::destroy() {
  free_ptr(text);
  free_ptr(text1);
  text = nullptr;
  text1 = nullptr;
}

// ---- LABEL_TYPE --------------------------------------------------------------------

LABEL_TYPE::LABEL_TYPE() : text(nullptr), length(0), fore_color(0), back_color(0) {
  type = GUI_LABEL;
  enabled = 0;
}

LABEL_TYPE::~LABEL_TYPE() { destroy(); }

void LABEL_TYPE::draw() {}

int16_t LABEL_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

void LABEL_TYPE::change_text(const char* t) {
  destroy();
  text = create_ptr(t ? t : "", nullptr);
  length = int16_t(strlen(text));
}

void LABEL_TYPE::destroy() {
  free_ptr(text);
  text = nullptr;
  length = 0;
}

// ---- TEXT_FIELD ----------------------------------------------------------------------

TEXT_FIELD::TEXT_FIELD()
    : width(8), cursor(0), title_fore_color(0), title_back_color(0), fore_color(0),
      back_color(0), text(static_cast<char*>(create_ptr(8, nullptr))), title(nullptr) {
  type = GUI_TEXT_FIELD;
  x = 0;
  y = 0;
}

TEXT_FIELD::~TEXT_FIELD() { TEXT_FIELD::destroy(); }

void TEXT_FIELD::keep_cursor_in_text() {
  int16_t n = text ? int16_t(strlen(text)) : 0;
  if (cursor > n) cursor = n;
  if (cursor < 0) cursor = 0;
}

int16_t TEXT_FIELD::check() {
  if (mouse.event != 2 || !visible || !enabled) return GUI_NOTHING;
  int16_t bx = mouse.buttonx(), by = mouse.buttony();
  if (by != y) return GUI_NOTHING;
  int16_t title_length = title ? int16_t(strlen(title)) : 0;
  if (bx < x - title_length - 3 || bx > x + width - 1) return GUI_NOTHING;
  int16_t n = text ? int16_t(strlen(text)) : 0;
  int16_t p = int16_t(bx - x);
  if (p < 0)
    p = 0;
  else if (p > n)
    p = n;
  if (p != cursor) {
    cursor = p;
    pc::gotoxy(x + cursor, y);
  }
  return GUI_WANTS_FOCUS;
}

int16_t TEXT_FIELD::process_keys() {
  if (!enabled || !visible || !text) return GUI_NOTHING;
  int16_t n = int16_t(strlen(text));
  int16_t ch = keyboard.key_char;
  if (ch >= 32 && ch <= 126) {
    if (n < width - 1) {
      chradd(text, cursor, char(ch));
      ++cursor;
      draw_text();
    }
    return GUI_NOTHING;
  }
  if (keyboard.get_bs_state() && cursor > 0) {
    chrdel(text, int16_t(cursor - 1));
    --cursor;
  } else if (keyboard.get_del_state() && cursor >= 0) {
    chrdel(text, cursor);
  } else if (keyboard.get_home_state() && cursor > 0) {
    cursor = 0;
  } else if (keyboard.get_end_state()) {
    cursor = n;
  } else if (keyboard.get_right_state() && cursor < n) {
    ++cursor;
  } else if (keyboard.get_left_state() && cursor > 0) {
    --cursor;
  } else if (keyboard.get_enter_state()) {
    return GUI_ACTIVATED;
  } else if (keyboard.get_esc_state()) {
    return GUI_GIVES_FOCUS;
  } else {
    return GUI_NOTHING;
  }
  draw_text();
  return GUI_NOTHING;
}

void TEXT_FIELD::draw() {}
void TEXT_FIELD::draw_title() {}
void TEXT_FIELD::draw_text() {}
int16_t TEXT_FIELD::input() { return 0; }

int16_t TEXT_FIELD::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

void TEXT_FIELD::destroy() {
  free_ptr(title);
  free_ptr(text);
  title = nullptr;
  text = nullptr;
}

void TEXT_FIELD::change_title(const char* t) { title = create_ptr(t, title); }

void TEXT_FIELD::change_text(const char* t) {
  free_ptr(text);
  text = static_cast<char*>(create_ptr(int(width) + 1, nullptr));
  if (t && width > 1) strncpy(text, t, size_t(width - 1));
  text[width > 0 ? width - 1 : 0] = '\0';
  keep_cursor_in_text();
}

void TEXT_FIELD::change_width(short w) {
  if (w < 0) w = 0;
  if (w > 79) w = 79;
  width = w;
  char* buffer = static_cast<char*>(create_ptr(int(width) + 1, nullptr));
  if (text && width > 1) strncpy(buffer, text, size_t(width - 1));
  buffer[width > 0 ? width - 1 : 0] = '\0';
  free_ptr(text);
  text = buffer;
  keep_cursor_in_text();
}

// ---- End of widgets part 1 (window, button, label, text field) ----
