// LIST_TEXT: the list drawn as text cells.
#pragma once

#include "common/gui_gen/list_type.h"
#include "common/screen.h"

// Rows of `width` cells, one entry each (a space, the text cut at width - 2,
// a space), the selection in its own colours, the bar over the last column.
class LIST_TEXT : public LIST_TYPE {
 public:
  LIST_TEXT();
  LIST_TEXT(short x, short y, short width, short height, short rows);
  LIST_TEXT(short width, short height, COLOR_TYPE colors);
  ~LIST_TEXT() override;

  void draw() override;

  void init(short x, short y, short width, short height, short rows);
  void init(short width, short height, COLOR_TYPE colors);

 private:
  void default_colors();
  void make_bar();
};
