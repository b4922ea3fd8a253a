/*
 * Shows a message and waits: open() formats the text into the window's label, draws the window and
 * runs answer_dialog until the button, Escape or Enter ends it.
 */
#include "common/gui_gen/message_type.h"

#include <cstdarg>

#include "common/gui_gen/dialog.h"
#include "common/gui_gen/parts.h"
#include "common/keyboard.h"

MESSAGE_TYPE::MESSAGE_TYPE()
    : window(nullptr), label(nullptr), ok_button(nullptr), ok_index(-1) {}

MESSAGE_TYPE::~MESSAGE_TYPE() { destroy(); }

// The window first: it still links the parts it is given back.
void MESSAGE_TYPE::destroy() {
  free_parts(window, label, ok_button);
  ok_index = -1;
}

void MESSAGE_TYPE::open(const int ox, const int oy, const char* title, const char* format, ...) {
  // Without a window or label there is nothing to show, so the call returns without waiting.
  if (!window || !label) return;
  va_list args;
  va_start(args, format);
  begin_dialog(window, label, ox, oy, title, format, args);
  va_end(args);
  window->draw();
  answer_dialog(window, [this](const GUI_RETURN& r) {
    return (r.code == GUI_ACTIVATED && r.index == ok_index) || keyboard.get_esc_state() ||
           keyboard.get_enter_state();
  });
}
