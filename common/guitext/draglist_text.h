// DRAGLIST_TEXT: the drop-down list drawn as text cells.
#pragma once

#include "common/gui_gen/draglist_type.h"
#include "common/genutil.h"
#include "common/screen.h"

// A text field, a one-cell arrow button after it and a list below it that
// saves and restores the screen it covers while open.
class DRAGLIST_TEXT : public DRAGLIST_TYPE {
 public:
  DRAGLIST_TEXT();
  DRAGLIST_TEXT(short width, short height, const char* title, boolean editable,
                COLOR_TYPE colors);
  ~DRAGLIST_TEXT() override;

  void draw_button() override;
  void capture_back() override;
  void replace_back() override;

  void init(short width, short height, const char* title, boolean editable, COLOR_TYPE colors);
};
