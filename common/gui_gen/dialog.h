// What the modal dialogs share: the message buffer, how an open begins
// and how it waits for the answer.
#pragma once

#include <cstdarg>

#include "common/gui_gen/label_type.h"
#include "common/gui_gen/modal.h"
#include "common/gui_gen/window_type.h"

// The dialogs' message buffer: 256 bytes, a longer text cut at 255
// characters; a null format gives an empty text.
void format_message(char (&buffer)[256], const char* format, va_list args);

// Cuts a text in place to what a box of `cells` columns and `lines` rows
// shows: each line at `cells` characters, the lines after the first `lines`
// dropped. Labels draw without clipping, so a dialog's text is cut before it
// is shown.
void cut_to_box(char* text, int cells, int lines);

// What each dialog's open begins with: the window moved and titled, the
// message formatted into its label.
void begin_dialog(WINDOW_TYPE* window, LABEL_TYPE* label, int x, int y, const char* title,
                  const char* format, va_list args);

// The dialog's loop, then the screen under its window back.
template <class Closes>
void answer_dialog(WINDOW_TYPE* window, Closes closes) {
  run_modal(*window, closes, SnapshotOrder::kMouseFirst);
  window->put_back();
}
