/*
 * Builds a drop-down list from a text field and a list, and adds the arrow cell that follows the
 * field. init sizes and colours both parts together. The list covers other cells while open, so
 * capture_back has to run before it is drawn, and replace_back paints the saved cells back
 * afterwards.
 */
#include "common/guitext/draglist_text.h"

#include "common/genutil.h"
#include "common/gui_gen/parts.h"
#include "common/guitext/cells.h"
#include "common/guitext/list_text.h"
#include "common/guitext/text_field_text.h"
#include "common/guitxasm.h"
#include "common/mouse.h"

DRAGLIST_TEXT::DRAGLIST_TEXT() {
  TEXT_FIELD_TEXT* f = new_part<TEXT_FIELD_TEXT>();
  LIST_TEXT* l = new_part<LIST_TEXT>();
  if (!f || !l) bug("Could not allocate memory for pointer!", "::DRAGLIST_TEXT()");
  field = f;
  list = l;
  button_fore_color = 4;
  button_back_color = 14;
  field->move(10, 10);
  field->change_width(10);
  list->width = 10;
  list->height = 10;
  list->move(11, 11);
}

DRAGLIST_TEXT::DRAGLIST_TEXT(short w, short h, const char* title, boolean editable,
                             COLOR_TYPE colors)
    : DRAGLIST_TEXT() {
  init(w, h, title, editable, colors);
}

DRAGLIST_TEXT::~DRAGLIST_TEXT() {}

void DRAGLIST_TEXT::init(short w, short h, const char* title, boolean editable,
                         COLOR_TYPE colors) {
  change_title(title);
  field->change_width(w);
  // The field paints a leading blank, w cells and then the arrow, so w = 10 takes 12 cells, the
  // list's width.
  list->width = short(w + 2);
  list->rows = h;
  list->height = h;
  field->enabled = editable;
  field->title_fore_color = colors.b[2] & 15;
  field->title_back_color = colors.b[2] >> 4;
  field->fore_color = colors.b[3] & 15;
  field->back_color = colors.b[3] >> 4;
  // Only the normal rows are coloured here; the selection keeps the colours the list was made
  // with.
  list->fore_color = colors.b[1] & 15;
  list->back_color = colors.b[1] >> 4;
  button_fore_color = colors.b[4] & 15;
  button_back_color = colors.b[4] >> 4;
}

void DRAGLIST_TEXT::draw_button() {
  if (!visible || !field) return;
  mouse.hide();
  uint8_t a = has_focus ? uint8_t(15 + 16 * button_back_color)
                        : uint8_t(button_fore_color + 16 * button_back_color);
  put_textcell(field->x + field->width, field->y, is_open ? 0x18 : 0x19, a);
  mouse.show();
}

void DRAGLIST_TEXT::capture_back() {
  if (!list) return;
  free_ptr(back_buffer);
  back_buffer = nullptr;
  // Two bytes a cell and one over: 12 by 10 cells take 241 bytes.
  back_buffer = static_cast<uint8_t*>(create_ptr(int(list->width) * list->height * 2 + 1, nullptr));
  // The pointer is hidden first so that its image is not saved with the cells.
  mouse.hide();
  get_asmtext(list->x, list->y, list->width, list->height, back_buffer);
  mouse.show();
}

void DRAGLIST_TEXT::replace_back() {
  if (!back_buffer || !visible || !list) return;
  mouse.hide();
  // The list must still have the place and size it had at capture, or the cells land elsewhere.
  // The buffer is kept until the next capture.
  put_asmtext(list->x, list->y, list->width, list->height, back_buffer);
  mouse.show();
}
