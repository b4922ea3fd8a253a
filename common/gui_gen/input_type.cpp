/*
 * Runs a modal question with a text field. open() prepares the window, label and field in turn,
 * then waits in answer_dialog() until an activated child settles the answer, and copies the
 * field's text out on acceptance.
 */
#include "common/gui_gen/input_type.h"

#include <cstdarg>
#include <cstring>

#include "common/gui_gen/clamp16.h"
#include "common/gui_gen/dialog.h"
#include "common/gui_gen/parts.h"

INPUT_TYPE::INPUT_TYPE()
    : window(nullptr), label(nullptr), ok_button(nullptr), cancel_button(nullptr),
      field(nullptr), ok_index(-1), cancel_index(-1), field_index(-1) {}

INPUT_TYPE::~INPUT_TYPE() { destroy(); }

void INPUT_TYPE::destroy() {
  free_parts(window, label, ok_button, cancel_button, field);
  ok_index = -1;
  cancel_index = -1;
  field_index = -1;
}

int16_t INPUT_TYPE::open(const int ox, const int oy, const char* title, char* text,
                         const int length, const char* format, ...) {
  // Without these parts nothing is shown and the caller gets the same 0 as for a cancel.
  if (!window || !label || !field) return 0;
  va_list args;
  va_start(args, format);
  begin_dialog(window, label, ox, oy, title, format, args);
  va_end(args);
  // Through change_width, so a length beyond the field's limits is clamped
  // and the text buffer always matches the width.
  field->change_width(clamp16(length));
  field->change_text(text);
  window->focus = field_index;
  window->draw();
  field->got_focus();
  int16_t accepted = -1;
  answer_dialog(window, [this, &accepted](const GUI_RETURN& r) {
    // Activating the field itself counts as OK. Any other child leaves accepted at -1, so the
    // dialog stays open.
    if (r.code != GUI_ACTIVATED) return false;
    if (r.index == ok_index || r.index == field_index) accepted = 1;
    if (r.index == cancel_index) accepted = 0;
    return accepted >= 0;
  });
  // A cancel leaves accepted at 0, so the caller's text stays as it was.
  if (accepted && text && length > 0 && field->text) strcpy(text, field->text);
  return accepted;
}
