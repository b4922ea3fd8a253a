// The standard dialogs, sized and placed from their message.
#include "common/guitext/standard_dialogs.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/gui_gen/dialog.h"
#include "common/gui_gen/modal.h"
#include "common/guitext/button_text.h"
#include "common/guitext/input_text.h"
#include "common/guitext/label_text.h"
#include "common/guitext/message_text.h"
#include "common/guitext/prompt_text.h"
#include "common/guitext/window_text.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "common/screen.h"

// A standard dialog's message, formatted, with its W (the widest line plus
// 2) and N (its number of lines).
struct DialogMessage {
  DialogMessage(const char* format, va_list args) {
    format_message(text, format, args);
    w = int16_t(w_strlen(text) + 2);
    n = w_strhgt(text);
  }
  char text[256];
  int16_t w;
  int16_t n;
};

// The window is W + 5 wide: beyond the screen's width it could be neither
// drawn in place nor restored, so it is kept to the screen's width.
static int16_t limit_width(int16_t w, int16_t least) {
  if (w > 78)
    w = 78;
  else if (w < least)
    w = least;
  return w;
}

static int16_t keep_on_screen(int16_t w) {
  int16_t widest = int16_t(get_screenwidth() - 5);
  return w > widest ? widest : w;
}

// Columns: the window W + 5 wide from `centre` - W / 2, the label two in;
// where the right edge would pass the screen's, the window stands against
// it (as `fits` would move it). Returns how far the window stands from its
// centred place: the parts placed by the centre follow it by as much.
static int16_t place_across(WINDOW_TYPE* window, LABEL_TYPE* label, int16_t w, int16_t centre) {
  const int16_t centred = int16_t(centre - w / 2);
  window->width = int16_t(w + 5);
  const int16_t last = int16_t(get_screenwidth() + 1 - window->width);
  window->x = centred > last ? last : centred;
  label->x = int16_t(window->x + 2);
  return int16_t(window->x - centred);
}

// Rows: the window N + `rows` high (frame, gaps and buttons), with no more
// lines than the screen leaves, centred; the label two rows below its top.
// Returns the number of lines the window holds.
static int16_t place_down(WINDOW_TYPE* window, LABEL_TYPE* label, int16_t lines, int16_t rows) {
  int16_t screen_height = get_screenheight();
  int16_t n = lines > screen_height - rows ? int16_t(screen_height - rows) : lines;
  window->height = int16_t(n + rows);
  window->y = int16_t((screen_height - n - rows) / 2 + 1);
  label->y = int16_t(window->y + 2);
  return n;
}

// The text cut to the window's inner width from the label and to the
// `lines` it holds: the label draws every character it is given.
static void fit_label(char* text, const WINDOW_TYPE* window, int16_t lines) {
  cut_to_box(text, window->width - 3, lines);
}

static void show_message(bool error, const char* title, DialogMessage& message) {
  MESSAGE_TEXT d;
  WINDOW_TEXT* window = static_cast<WINDOW_TEXT*>(d.window);
  LABEL_TEXT* label = static_cast<LABEL_TEXT*>(d.label);
  BUTTON_TEXT* ok = static_cast<BUTTON_TEXT*>(d.ok_button);
  if (error) {
    window->init(1, 1, 40, 7, "", err_colors);
    window->title_color = 14;
    label->init("", err_colors);
    ok->init(8, 1, "Ok", nullptr, nullptr, gray_colors);
  }
  const int16_t w = keep_on_screen(limit_width(message.w, 15));
  const int16_t shift = place_across(window, label, w, 39);
  ok->x = int16_t(37 + shift);
  fit_label(message.text, window, place_down(window, label, message.n, 8));
  ok->y = int16_t(window->y + window->height - 4);
  d.open(window->x, window->y, title, "%s", message.text);
}

void msg_window(const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);
  show_message(false, title, message);
}

void error_window(const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);
  show_message(true, title, message);
}

void text_window(const char* title, const char* text) {
  MESSAGE_TEXT d;
  WINDOW_TEXT* window = static_cast<WINDOW_TEXT*>(d.window);
  // A click on the frame closes it as anywhere else; it does not drag it.
  window->movable = 0;
  const int16_t w = keep_on_screen(limit_width(int16_t(w_strlen(text) + 2), 15));
  const int16_t shift = place_across(window, d.label, w, 39);
  d.ok_button->x = int16_t(37 + shift);
  std::string shown = text;
  fit_label(&shown[0], window, place_down(window, d.label, w_strhgt(text), 8));
  d.ok_button->y = int16_t(window->y + window->height - 4);
  window->change_title(title);
  d.label->change_text(shown.c_str());
  window->draw();
  run_modal(
      *window,
      [&d](const GUI_RETURN& r) {
        return (r.code == GUI_ACTIVATED && r.index == d.ok_index) || keyboard.get_esc_state() ||
               keyboard.get_enter_state() || mouse.event == MOUSE_RELEASED;
      },
      SnapshotOrder::kMouseFirst);
  window->put_back();
}

int16_t prompt_window(const char* title, const char* format, ...) {
  PROMPT_TEXT d;
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);

  WINDOW_TYPE* window = d.window;
  window->back_color = 7;
  window->frame_color = 15;
  window->text_color = 0;
  window->title_color = 4;
  d.label->fore_color = 0;
  d.label->back_color = 7;
  // Black on green, white when focused: both captions can always be read.
  for (BUTTON_TYPE* b : {d.yes_button, d.no_button}) {
    b->face_attr = 0x20;
    b->text_attr = 0x20;
    b->border_attr = 0x20;
  }

  const int16_t w = keep_on_screen(limit_width(message.w, 15));
  const int16_t shift = place_across(window, d.label, w, 40);
  d.yes_button->x = int16_t(32 + shift);
  d.no_button->x = int16_t(48 + shift);
  // A window narrower than the buttons with their shadows (W below 19) would
  // leave them on the screen outside the rectangle it restores: there they
  // stand at the window's own edges instead.
  int16_t right = int16_t(window->x + window->width - 1);
  if (d.yes_button->x < window->x || d.no_button->x + d.no_button->width > right) {
    d.yes_button->x = int16_t(window->x + 2);
    d.no_button->x = int16_t(right - 1 - d.no_button->width);
  }
  fit_label(message.text, window, place_down(window, d.label, message.n, 8));
  d.yes_button->y = d.no_button->y = int16_t(window->y + window->height - 4);
  return d.open(window->x, window->y, title, "%s", message.text);
}

int16_t input_window(char* buffer, const int length, const char* title, const char* format,
                     ...) {
  INPUT_TEXT d;
  va_list args;
  va_start(args, format);
  DialogMessage message(format, args);
  va_end(args);

  WINDOW_TYPE* window = d.window;
  TEXT_FIELD* field = d.field;
  int title_length = field->title ? int(strlen(field->title)) : 0;
  // The field is at most 79 cells wide, whatever length is asked for.
  int field_length = length < 0 ? 0 : length > 79 ? 79 : length;
  int w = limit_width(message.w, 20);
  if (title_length + field_length + 4 > w) w = title_length + field_length + 4;
  w = keep_on_screen(int16_t(w));
  // A field longer than the widest window leaves is cut to what it leaves,
  // with the same two cells before the frame.
  if (title_length + field_length + 4 > w) field_length = std::max(0, w - title_length - 4);
  const int16_t shift = place_across(window, d.label, int16_t(w), 40);
  d.ok_button->x = int16_t(32 + shift);
  d.cancel_button->x = int16_t(45 + shift);
  field->x = int16_t(window->x + title_length + 6);
  fit_label(message.text, window, place_down(window, d.label, message.n, 9));
  d.ok_button->y = d.cancel_button->y = int16_t(window->y + window->height - 3);
  field->y = int16_t(d.ok_button->y - 3);
  return d.open(window->x, window->y, title, buffer, field_length, "%s", message.text);
}
