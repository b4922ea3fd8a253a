// SCROLL_TEXT: the scroll bar drawn as text cells.
#pragma once

#include <cstdint>

#include "common/gui_gen/scroll_type.h"

// A one-column bar: 0x18, a track of 0xB1 holding the 0xFE thumb, 0x19.
class SCROLL_TEXT : public SCROLL_TYPE {
 public:
  SCROLL_TEXT();
  SCROLL_TEXT(short x, short y, short height, short absmin, short absmax);

  void draw() override;
  void clear_button() override;
  int16_t find_y(const int v) override;
  int16_t find_value(const int r) override;
  void update_button() override;
  void update_uarrow() override;
  void update_darrow() override;

 private:
  uint8_t attr() const;
  uint8_t bright() const;
  int16_t thumb_row();
};
