// DRAGLIST_TYPE: a drop-down list, a field with a list that opens below it.
#pragma once

#include <cstdint>

#include "common/gui_gen/base_gui.h"
#include "common/gui_gen/list_type.h"
#include "common/gui_gen/text_field.h"

// A text field showing the choice, a drop button right of it and a list
// that opens below it, running a modal loop of its own while open.
class DRAGLIST_TYPE : public BASE_GUI {
 public:
  DRAGLIST_TYPE();
  ~DRAGLIST_TYPE() override;

  int16_t check() override;
  void draw() override;
  void got_focus() override;
  void lost_focus() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual int16_t add_tail(const char* name);
  virtual int16_t add_dual_tail(const char* name, const long v);
  virtual int16_t add_dual_sort(const char* name, const long v);
  virtual int16_t add_head(const char* name);
  virtual int16_t add_sort(const char* name);
  virtual void change_title(const char* t);
  virtual void change_text(const char* t);
  virtual void draw_button();
  virtual int16_t do_draglist();
  virtual char* get_name();
  virtual int32_t get_value();
  virtual void capture_back();
  virtual void replace_back();

  void destroy();

  LIST_TYPE* list;
  TEXT_FIELD* field;
  uint8_t* back_buffer;
  int16_t is_open;
  int16_t field_active;
  uint8_t button_fore_color;
  uint8_t button_back_color;

 private:
  // The list's selection, first row and thumb when it opened: closing
  // without choosing puts them back, so the value read is the one shown.
  int16_t opened_selected;
  int16_t opened_top;
  int16_t opened_thumb;
  int16_t open_list();
  int16_t close_list();
  int16_t choose();
  bool on_button(int16_t px, int16_t py) const;
  bool in_list_area(int16_t px, int16_t py) const;
};
