// LIST_TYPE: a list of named entries with its scroll bar, and the
// double-click limit.
#pragma once

#include <cstdint>

#include "common/dbllist.h"
#include "common/gui_gen/base_gui.h"
#include "common/gui_gen/scroll_type.h"

// The double-click limit in clock ticks (1/18.2 s).
extern int16_t Max_Double_Click_Time;

// A column of named entries, `rows` shown at a time, one selected, with a
// scroll bar over its last column. An entry is its name, NUL-terminated,
// and for a dual entry four more bytes: a 32-bit value, low byte first.
class LIST_TYPE : public BASE_GUI {
 public:
  LIST_TYPE();
  ~LIST_TYPE() override;

  int16_t check() override;
  void draw() override;
  void got_focus() override;
  void lost_focus() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual int16_t add_tail(const char* name);
  virtual int16_t add_head(const char* name);
  virtual int16_t add_sort(const char* name);
  virtual int16_t add_dual_tail(const char* name, const long v);
  virtual int16_t add_dual_sort(const char* name, const long v);
  virtual int16_t count();
  virtual int16_t delete_select();
  virtual char* get_head();
  virtual char* get_tail();
  virtual char* get_current();
  virtual char* next();
  virtual char* prev();
  virtual int16_t move_abs(const short i);
  virtual int16_t move_rel(const short d);

  char* get_name();
  int32_t get_dual_value();
  // The position of the first entry whose value, masked, equals `value`
  // masked; -1 when none does.
  int16_t find_dual_value(int32_t value, uint32_t mask = 0xFFFFFFFFu);
  void destroy();

  int16_t width;
  int16_t height;
  int16_t rows;
  int16_t selected;
  int16_t top;
  uint8_t fore_color;
  uint8_t back_color;
  uint8_t focus_fore_color;
  uint8_t focus_back_color;
  uint8_t select_fore_color;
  uint8_t select_back_color;
  int32_t last_click_time;
  int16_t last_click_index;
  DBLLIST entries;
  SCROLL_TYPE* bar;

 private:
  int16_t added();
  int16_t wheel_steps();
  int32_t current_dual_value() const;
  int16_t add_sorted_body(const char* name, const void* body, unsigned size);
};
