/*
 * Edits one line of text at a cursor that is also an offset into the text. check() places the
 * cursor from a mouse release and asks for the focus; process_keys() inserts, deletes and moves,
 * then calls draw_text(). The field owns text and title, and replacing the text or the width goes
 * through fit_text(), which cuts the text and pulls the cursor back inside it.
 */
#include "common/gui_gen/text_field.h"

#include <cstring>

#include "common/genutil.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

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
  if (mouse.event != MOUSE_RELEASED || !visible || !enabled) return GUI_NOTHING;
  int16_t bx = mouse.buttonx(), by = mouse.buttony();
  if (by != y) return GUI_NOTHING;
  int16_t title_length = title ? int16_t(strlen(title)) : 0;
  // The title and the gap beside it count as the field: with x 20 and a four-letter title, clicks
  // from column 13 on are accepted. Those left of x put the cursor at 0.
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
    // Width 8 takes seven characters; a further one is dropped. Typing returns GUI_NOTHING either
    // way, so the window's result does not show it.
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

// A buffer of width + 1 bytes holding at most width - 1 characters of `t`.
// Copied before the old text goes: `t` may be (a part of) it.
void TEXT_FIELD::fit_text(const char* t) {
  char* buffer = static_cast<char*>(create_ptr(int(width) + 1, nullptr));
  if (t && width > 1) strncpy(buffer, t, size_t(width - 1));
  // With width 8, bytes 0 to 6 can hold text and byte 7 ends it. Width 0 still has one byte, which
  // becomes the terminator.
  buffer[width > 0 ? width - 1 : 0] = '\0';
  free_ptr(text);
  text = buffer;
  keep_cursor_in_text();
}

void TEXT_FIELD::change_text(const char* t) { fit_text(t); }

void TEXT_FIELD::change_width(short w) {
  if (w < 0) w = 0;
  if (w > 79) w = 79;
  width = w;
  // Passing the field's own text is allowed because fit_text() copies before freeing. Narrowing
  // from 8 to 5 leaves at most four characters.
  fit_text(text);
}
