#include "common/gui_gen/dialog.h"

#include <climits>
#include <cstdio>

void format_message(char (&buffer)[256], const char* format, va_list args) {
  if (!format) {
    buffer[0] = '\0';
    return;
  }
  vsnprintf(buffer, sizeof buffer, format, args);
}

void cut_to_box(char* text, int cells, int lines) {
  if (lines <= 0) {
    *text = '\0';
    return;
  }
  const int room = cells < 0 ? 0 : cells;
  char* out = text;
  int column = 0, line = 1;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      if (++line > lines) break;
      column = 0;
      *out++ = *p;
    } else if (column++ < room) {
      *out++ = *p;
    }
  }
  *out = '\0';
}

// Cuts each line of a dialog's message where the window's inner area ends:
// the label draws without clipping and would run over the frame and on into
// the next row, outside the rectangle the dialog restores.
static void fit_lines(char (&message)[256], const WINDOW_TYPE* window, const LABEL_TYPE* label) {
  cut_to_box(message, window->x + window->width - 2 - label->x + 1, INT_MAX);
}

// What each dialog's open begins with: the window moved and titled, the
// message formatted into its label.
void begin_dialog(WINDOW_TYPE* window, LABEL_TYPE* label, int x, int y, const char* title,
                  const char* format, va_list args) {
  window->move(short(x), short(y));
  window->change_title(title);
  char message[256];
  format_message(message, format, args);
  fit_lines(message, window, label);
  label->change_text(message);
}
