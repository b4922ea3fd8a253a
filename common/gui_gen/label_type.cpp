#include "common/gui_gen/label_type.h"

#include <cstring>

#include "common/genutil.h"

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
  // Copied before the old text goes: `t` may be (a part of) it.
  char* copy = create_ptr(t ? t : "", nullptr);
  destroy();
  text = copy;
  length = int16_t(strlen(text));
}

void LABEL_TYPE::destroy() {
  free_ptr(text);
  text = nullptr;
  length = 0;
}
