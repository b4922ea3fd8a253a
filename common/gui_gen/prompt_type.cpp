/*
 * Asks a yes-or-no question: open() formats the text, draws the window and runs answer_dialog
 * until a button or a key settles the answer.
 */
#include "common/gui_gen/prompt_type.h"

#include <cstdarg>

#include "common/gui_gen/dialog.h"
#include "common/gui_gen/parts.h"
#include "common/keyboard.h"

PROMPT_TYPE::PROMPT_TYPE()
    : window(nullptr), label(nullptr), yes_button(nullptr), no_button(nullptr), yes_index(-1),
      no_index(-1) {}

PROMPT_TYPE::~PROMPT_TYPE() { destroy(); }

void PROMPT_TYPE::destroy() {
  free_parts(window, label, yes_button, no_button);
  yes_index = -1;
  no_index = -1;
}

int16_t PROMPT_TYPE::open(const int ox, const int oy, const char* title, const char* format,
                          ...) {
  // Without a window or label nothing can be asked, and the result equals that of no.
  if (!window || !label) return 0;
  va_list args;
  va_start(args, format);
  begin_dialog(window, label, ox, oy, title, format, args);
  va_end(args);
  window->draw();
  // Below zero means unanswered, which keeps the loop going; the test ignores other keys, Escape
  // included.
  int16_t answer = -1;
  answer_dialog(window, [this, &answer](const GUI_RETURN& r) {
    if (r.code == GUI_ACTIVATED && r.index == yes_index) answer = 1;
    if (r.code == GUI_ACTIVATED && r.index == no_index) answer = 0;
    // A key wins over a button in the same pass.
    int16_t c = keyboard.key_char;
    if (c == 'y' || c == 'Y') answer = 1;
    if (c == 'n' || c == 'N') answer = 0;
    return answer >= 0;
  });
  return answer;
}
