// The parts of a window's table: made, configured and placed.
#include "game/editor/form_layout.h"

namespace layout {

// The four colours go in as title fore, title back, text fore, text back, the order in which
// configure hands c[0] to c[3] to the field's init.
FormPart field(TEXT_FIELD_TEXT& w, short width, const char* title, short title_fore,
               short title_back, short fore, short back, Place at) {
  return {FormPart::kField, &w, width, title, {title_fore, title_back, fore, back}, at};
}

// Differs from field only in its kind, which makes configure clear the widget's `enabled` after
// init.
FormPart read_only(TEXT_FIELD_TEXT& w, short width, const char* title, short title_fore,
                   short title_back, short fore, short back, Place at) {
  FormPart part = field(w, width, title, title_fore, title_back, fore, back, at);
  part.kind = FormPart::kReadOnlyField;
  return part;
}

// The colours stay zero because configure passes draglist_colors instead.
FormPart drop_down(DRAGLIST_TEXT& w, short width, const char* title, Place at) {
  return {FormPart::kDropDown, &w, width, title, {}, at};
}

// Width is 0 because configure never reads it for a label; only colours[0] and colours[1] count.
FormPart label(LABEL_TEXT& w, const char* text, short fore, short back, Place at) {
  return {FormPart::kLabel, &w, 0, text, {fore, back}, at};
}

FormPart button(BUTTON_TEXT& w, short width, const char* caption, Place at, int16_t* index,
                ButtonLook look) {
  return {FormPart::kButton, &w, width, caption, {}, at, index, look};
}

// Wrap only a button part: the new kind makes configure cast the widget to BUTTON_TEXT, unchecked.
FormPart hidden(FormPart part) {
  part.kind = FormPart::kHiddenButton;
  return part;
}

// The focus colour travels in colours[0]; height and rows are set by name because they come after
// `look` in FormPart.
FormPart list(LIST_TEXT& w, short width, short height, short rows, short focus_back, Place at,
              int16_t* index) {
  FormPart part = {FormPart::kList, &w, width, nullptr, {focus_back}, at, index};
  part.height = height;
  part.rows = rows;
  return part;
}

namespace {

// `kind` alone decides the cast of `widget`, so the two must agree; the functions above ensure
// that by taking typed references.
void configure(const FormPart& p) {
  const short* c = p.colours;
  switch (p.kind) {
    case FormPart::kField:
    case FormPart::kReadOnlyField: {
      auto* w = static_cast<TEXT_FIELD_TEXT*>(p.widget);
      w->init(1, 1, p.width, p.title, c[0], c[1], c[2], c[3]);
      if (p.kind == FormPart::kReadOnlyField) w->enabled = 0;
      break;
    }
    case FormPart::kDropDown:
      static_cast<DRAGLIST_TEXT*>(p.widget)->init(p.width, 10, p.title, 0, draglist_colors);
      break;
    case FormPart::kLabel:
      static_cast<LABEL_TEXT*>(p.widget)->init(1, 1, p.title, c[0], c[1]);
      break;
    case FormPart::kButton:
    case FormPart::kHiddenButton: {
      auto* w = static_cast<BUTTON_TEXT*>(p.widget);
      w->init(1, 1, p.width, p.look.height, p.look.border, p.title, nullptr,
              p.look.border_fg, p.look.text_fg, p.look.back);
      if (p.kind == FormPart::kHiddenButton) w->visible = 0;
      break;
    }
    case FormPart::kList: {
      auto* w = static_cast<LIST_TEXT*>(p.widget);
      w->init(1, 1, p.width, p.height, p.rows);
      w->focus_back_color = uint8_t(c[0]);
      break;
    }
  }
}

}  // namespace

// Every widget is configured before the first is opened, so open never receives one whose init has
// yet to run.
void build(WINDOW_TEXT& window, const std::vector<FormPart>& parts) {
  for (const FormPart& part : parts) configure(part);
  for (const FormPart& part : parts) {
    int16_t index = window.open(part.place.x, part.place.y, part.widget);
    // Parts without an index pointer, such as fields and labels, are still placed, but their index
    // is dropped.
    if (part.index) *part.index = index;
  }
}

}  // namespace layout
