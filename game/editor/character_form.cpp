// The Character window: its widgets, its layout in the dialogs' look (white
// frame on light grey, blue title, black-on-green buttons) and its fields,
// one table row each.
#include "game/editor/character_form.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/form_fields.h"
#include "game/editor/form_layout.h"
#include "game/editor/touched_records.h"

// ---- Widgets: constructed in this order, destroyed in the reverse -------------

WINDOW_TEXT character_window;
LABEL_TEXT character_label;
TEXT_FIELD_TEXT character_name;
TEXT_FIELD_TEXT character_gold;
TEXT_FIELD_TEXT character_stat[kNumStatistics];
BUTTON_TEXT character_next_but;
BUTTON_TEXT character_prev_but;
BUTTON_TEXT character_close_but;
int16_t character_next_index = 0, character_prev_index = 0, character_close_index = 0;

// The window is built first and so destroyed last: this last-built object
// unlinks its children first, while they all live.
static struct CharacterWindowRelease {
  ~CharacterWindowRelease() { character_window.destroy(); }
} character_window_release;

namespace {

using namespace layout;

// The field titles: the labels the list of changes gives the fields.
std::string title_of(CharShown field) { return std::string(shown_field(field).label) + ":"; }

// The count label is drawn over itself: a shorter text must cover a longer.
constexpr int kLabelWidth = 30;

std::vector<FormPart> character_parts() {
  // init copies the titles.
  static std::string titles[size_t(CharShown::kCount)];
  for (size_t i = 0; i < size_t(CharShown::kCount); ++i) titles[i] = title_of(CharShown(i));
  const auto title = [](CharShown field) { return titles[size_t(field)].c_str(); };
  std::vector<FormPart> parts = {
      //    widget           text  colours place
      label(character_label, "",   0, 7,   {4, 2}),
      //    widget           width title                    title text  place
      field(character_name,  32,   title(CharShown::name),  0, 7, 7, 0, {19, 4}),
      field(character_gold,  12,   title(CharShown::gold),  0, 7, 7, 0, {19, 6}),
  };
  for (short i = 0; i < kNumStatistics; ++i)
    parts.push_back(field(character_stat[i], 8, title(CharShown(int(CharShown::strength) + i)),
                          0, 7, 7, 0, {19, short(8 + i)}));
  parts.push_back(button(character_next_but, 8, "Next", {10, 18}, &character_next_index,
                         kEnchantButton));
  parts.push_back(button(character_prev_but, 8, "Prev", {24, 18}, &character_prev_index,
                         kEnchantButton));
  parts.push_back(button(character_close_but, 8, "Close", {38, 18}, &character_close_index,
                         kEnchantButton));
  return parts;
}

CHAR_RECORD* character_record(int16_t index) {
  return static_cast<CHAR_RECORD*>(decoded_record(index, RECORD_CHARACTER));
}

// A field of the window: its widget and the record field (and element) it
// shows, which says what a number in it may be.
struct CharacterField {
  TEXT_FIELD_TEXT* widget;
  CharShown shown;

  bool is_name() const { return shown == CharShown::name; }
  const FieldLayout& layout() const { return layout_of(shown_field(shown).stored); }
  int element() const { return shown_field(shown).element; }
  // The values the field's signed width holds.
  int64_t lowest() const { return -(int64_t(1) << (8 * layout().width - 1)); }
  int64_t highest() const { return (int64_t(1) << (8 * layout().width - 1)) - 1; }
};

// In the window's order, which is the order of CharShown.
const std::vector<CharacterField>& character_fields() {
  static const std::vector<CharacterField> fields = [] {
    std::vector<CharacterField> rows = {{&character_name, CharShown::name},
                                        {&character_gold, CharShown::gold}};
    for (int i = 0; i < kNumStatistics; ++i)
      rows.push_back({&character_stat[i], CharShown(int(CharShown::strength) + i)});
    return rows;
  }();
  return fields;
}

// The record shown and each field's text as it was shown or last stored.
struct ShownCharacter {
  int16_t index = -1;
  std::vector<std::string> texts;
} shown;

const char* widget_text(const CharacterField& f) { return field_text(*f.widget); }

}  // namespace

void build_character_form() {
  // The dialogs' look: white frame on light grey, blue title.
  character_window.init(12, 15, 56, 21, "Character", 1, 1, 7, 0, 15, 1);
  build(character_window, character_parts());
}

int16_t count_characters() {
  int16_t n = 0;
  for (int16_t i = 0; i < dagfile.num_records; ++i)
    if (character_record(i)) ++n;
  return n;
}

int16_t character_number(int16_t index) {
  if (!character_record(index)) return 0;
  int16_t n = 0;
  for (int16_t i = 0; i <= index; ++i)
    if (character_record(i)) ++n;
  return n;
}

int16_t find_nextchar(int16_t start, int16_t step) {
  const int16_t n = dagfile.num_records;
  if (n <= 0) return -1;
  int16_t at = start;
  for (int16_t k = 0; k < n; ++k) {
    at = int16_t((at + step + n) % n);
    if (character_record(at)) return at;
  }
  return -1;
}

int16_t post_character(int16_t index) {
  CHAR_RECORD* record = character_record(index);
  if (!record) return 0;
  const std::vector<CharacterField>& fields = character_fields();
  shown.index = index;
  shown.texts.resize(fields.size());
  for (size_t row = 0; row < fields.size(); ++row) {
    fields[row].widget->change_text(char_text(*record, fields[row].shown).c_str());
    // What the widget holds, which may be cut to its width: a name of 32
    // letters left alone keeps its bytes.
    shown.texts[row] = widget_text(fields[row]);
  }
  char text[64];
  snprintf(text, sizeof text, "Character %d of %d", int(character_number(index)),
           int(count_characters()));
  std::string padded = text;
  padded.resize(kLabelWidth, ' ');
  character_label.change_text(padded.c_str());
  return 1;
}

int16_t shown_character() { return shown.index; }

bool character_edited() {
  if (!character_record(shown.index)) return false;
  const std::vector<CharacterField>& fields = character_fields();
  for (size_t row = 0; row < fields.size(); ++row)
    if (shown.texts[row] != widget_text(fields[row])) return true;
  return false;
}

int16_t get_character() {
  CHAR_RECORD* record = character_record(shown.index);
  if (!record || !character_edited()) return 0;
  const std::vector<CharacterField>& fields = character_fields();
  for (size_t row = 0; row < fields.size(); ++row) {
    const CharacterField& f = fields[row];
    if (shown.texts[row] == widget_text(f)) continue;
    int64_t value = 0;
    if (f.is_name())
      store_name(record->name, widget_text(f));
    else if (read_number(widget_text(f), f.lowest(), f.highest(), &value))
      set_field_value(*record, f.layout(), f.element(), value);
  }
  touch_record(shown.index);
  // Every field shows its stored value again: a number not read shows the
  // value it left, a number read its own form ("0x10" becomes "16").
  post_character(shown.index);
  return 1;
}

void forget_character() { shown.index = -1; }

void draw_character_fields() {
  character_label.draw();
  for (const CharacterField& f : character_fields()) f.widget->draw();
}
