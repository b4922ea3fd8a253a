#include "common/gui_gen/dialog.h"

#include <cstdio>

void format_message(char (&buffer)[256], const char* format, va_list args) {
  if (!format) {
    buffer[0] = '\0';
    return;
  }
  vsnprintf(buffer, sizeof buffer, format, args);
}

// Cuts each line of a dialog's message where the window's inner area ends:
// the label draws without clipping and would run over the frame and on into
// the next row, outside the rectangle the dialog restores.
static void fit_lines(char (&message)[256], const WINDOW_TYPE* window, const LABEL_TYPE* label) {
  const int cells = window->x + window->width - 2 - label->x + 1;
  const int room = cells < 0 ? 0 : cells;
  char* out = message;
  int column = 0;
  for (const char* p = message; *p; ++p) {
    if (*p == '\n') {
      column = 0;
      *out++ = *p;
    } else if (column++ < room) {
      *out++ = *p;
    }
  }
  *out = '\0';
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
