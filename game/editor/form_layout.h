// The editor's windows as tables of their parts: each part a widget's
// configuration and its place, placed in table order (which is the order of
// their indexes in the window).
#pragma once

#include <cstdint>
#include <vector>

#include "common/guitext.h"

namespace layout {

struct Place {
  short x, y;
};

// How a button looks: its height, whether it has a border, and its border,
// caption and back colours.
struct ButtonLook {
  short height;
  boolean border;
  short border_fg, text_fg, back;
};

constexpr ButtonLook kFormButton = {3, 1, 0, 4, 3};   // black border, red caption on cyan
constexpr ButtonLook kEnchantButton = {1, 0, 15, 0, 2};  // black caption on green
constexpr ButtonLook kCancelLook = {1, 0, 0, 15, 2};  // white caption on green

// One child of a window as the layout gives it: its configuration, its place
// in the window and where the window's index for it is kept.
struct FormPart {
  enum Kind { kField, kReadOnlyField, kDropDown, kLabel, kButton, kHiddenButton, kList } kind;
  BASE_GUI* widget;
  short width;
  const char* title;  // a field's or a drop-down's title, a label's text, a caption
  // A field's title fore and back, then its text's; a label's fore and back;
  // a list's back colour while it has the focus.
  short colours[4];
  Place place;
  int16_t* index = nullptr;
  ButtonLook look = {};
  short height = 0, rows = 0;  // a list's
};

FormPart field(TEXT_FIELD_TEXT& w, short width, const char* title, short title_fore,
               short title_back, short fore, short back, Place at);
FormPart read_only(TEXT_FIELD_TEXT& w, short width, const char* title, short title_fore,
                   short title_back, short fore, short back, Place at);
FormPart drop_down(DRAGLIST_TEXT& w, short width, const char* title, Place at);
FormPart label(LABEL_TEXT& w, const char* text, short fore, short back, Place at);
FormPart button(BUTTON_TEXT& w, short width, const char* caption, Place at, int16_t* index,
                ButtonLook look = kFormButton);
FormPart hidden(FormPart part);
FormPart list(LIST_TEXT& w, short width, short height, short rows, short focus_back, Place at,
              int16_t* index);

// Configures every part, then places them in `window` in table order.
void build(WINDOW_TEXT& window, const std::vector<FormPart>& parts);

}  // namespace layout
