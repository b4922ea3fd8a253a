// The form's fields, one table row each: showing the current item record,
// telling which fields the player changed, storing back only those.
#include "game/editor/form_fields.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/form.h"
#include "game/editor/touched_records.h"

// Selects and shows at the top the first entry whose value's low 16 bits are
// `key`; the first entry when none is.
static void select_entry(DRAGLIST_TEXT& list, uint16_t key) {
  LIST_TYPE* entries = list.list;
  int16_t found = entries->find_dual_value(key, 0xFFFF);
  if (found < 0) found = 0;
  entries->selected = found;
  entries->top = found;
  // The thumb follows the selection when the list opens.
  if (entries->bar) entries->bar->value = found;
}

int16_t set_typelist(const int16_t row) {
  select_entry(type, uint16_t(row));
  return 1;
}

int16_t set_piclist(const int16_t id) {
  select_entry(picture, uint16_t(id));
  return 1;
}

const char* field_text(const TEXT_FIELD& field) { return field.text ? field.text : ""; }

static void show_kind(ITEM_RECORD& item) {
  item_group = item.group;
  item_subgroup = item.subgroup;
  int16_t row;
  type.change_text(kind_text(item, &row).c_str());
  // The catalogue's closing row has no entry in the list: "? Unknown"
  // stands for the record's own kind then, so it is written back as it is.
  set_typelist(row >= 0 && row < NUM_ITEM_TYPES ? row : int16_t(-1));
}

// A material the list cannot name selects nothing, so the record keeps its
// material unless the user picks one.
static void show_material(ITEM_RECORD& item) {
  const bool listed = item.material >= 0 && item.material < kNumMaterials;
  material.list->selected = listed ? item.material : -1;
  material.change_text(item_text(item, ItemShown::material).c_str());
}

static void show_picture(ITEM_RECORD& item) {
  picture_value = int16_t(item.picture);
  int16_t row;
  picture.change_text(picture_text(item, &row).c_str());
  set_piclist(row != -1 ? picture_value : int16_t(-1));
}

namespace {

// Integer text as the runtime's strtol and strtoul read it with base 0 and
// 32-bit longs: blanks, a sign, 0x for hexadecimal, a leading 0 for octal;
// reading stops at the first character that does not fit.
struct IntegerText {
  bool negative = false;
  uint64_t magnitude = 0;  // at most 2^32: beyond, overflow is set
  bool overflow = false;
  bool digits = false;  // any digit read
  const char* end = "";  // the first character not read
};

IntegerText scan_integer(const char* text) {
  IntegerText number;
  const char* p = text ? text : "";
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+' || *p == '-') number.negative = *p++ == '-';
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(uint8_t(p[2]))) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  for (;; ++p) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') digit = unsigned(*p - '0');
    else if (*p >= 'a' && *p <= 'z') digit = unsigned(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'Z') digit = unsigned(*p - 'A' + 10);
    else break;
    if (digit >= base) break;
    number.digits = true;
    number.magnitude = number.magnitude * base + digit;
    if (number.magnitude > 0xFFFFFFFFu) {
      number.overflow = true;
      number.magnitude = 0xFFFFFFFFu + uint64_t(1);
    }
  }
  number.end = p;
  return number;
}

}  // namespace

// The form's reading: no digits give 0; out-of-range values saturate as
// those routines do.
static uint32_t parse_integer(const char* text, bool is_signed) {
  const IntegerText number = scan_integer(text);
  const uint64_t magnitude = number.magnitude;
  if (is_signed) {
    if (!number.negative) return magnitude > 0x7FFFFFFFu ? 0x7FFFFFFFu : uint32_t(magnitude);
    return magnitude > 0x80000000u ? 0x80000000u : uint32_t(0u - uint32_t(magnitude));
  }
  if (number.overflow) return 0xFFFFFFFFu;
  return number.negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
}

bool read_number(const char* text, int64_t lowest, int64_t highest, int64_t* value) {
  const IntegerText number = scan_integer(text);
  const char* rest = number.end;
  while (*rest == ' ' || (*rest >= '\t' && *rest <= '\r')) ++rest;
  if (!number.digits || *rest != '\0' || number.overflow) return false;
  const int64_t read =
      number.negative ? -int64_t(number.magnitude) : int64_t(number.magnitude);
  if (read < lowest || read > highest) return false;
  *value = read;
  return true;
}

// A weight in pieces of a quarter: the decimal number times 4, truncated
// toward zero, of which the low 8 bits are kept. Only a decimal number is
// read (no hexadecimal, infinity or NaN forms), and a huge one cannot make
// the conversion undefined.
static int8_t parse_weight(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  bool any = p > digits;
  if (*p == '.') {
    ++p;
    const char* fraction = p;
    while (*p >= '0' && *p <= '9') ++p;
    any = any || p > fraction;
  }
  if (!any) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      p = e;
      while (*p >= '0' && *p <= '9') ++p;
    }
  }
  char number[128];
  size_t length = size_t(p - start);
  if (length >= sizeof number) length = sizeof number - 1;
  memcpy(number, start, length);
  number[length] = '\0';
  double quarters = std::trunc(strtod(number, nullptr) * 4.0);
  if (!std::isfinite(quarters)) return 0;
  double low = std::fmod(quarters, 256.0);
  if (low < 0) low += 256.0;
  return int8_t(uint8_t(unsigned(low)));
}

void store_name(char* name, const char* text) {
  size_t length = strnlen(text, ITEM_NAME_SIZE - 1);
  memcpy(name, text, length);
  name[length] = '\0';
}

// ---- The form's fields, one row each -------------------------------------------

namespace {

struct FormField;

// What a widget holds: its text, or (text null) the position chosen in a
// list or a slot's value. Read at every pass, so nothing is copied.
struct Choice {
  const char* text;
  int32_t number;
};

// How a field of the form shows its part of the record and stores it back.
struct FieldRule {
  void (*show)(const FormField& f, ITEM_RECORD& item);
  // What the widget holds now; the field is edited when this differs from
  // what it held when shown. Null for a field that is only shown.
  Choice (*choice)(const FormField& f);
  // The widget's value into the record, only for an edited field.
  void (*store)(const FormField& f, ITEM_RECORD& item);
  // The widget with no record; null: it keeps what it showed.
  void (*empty)(const FormField& f);
};

// A field of the form: its widget, the shown field (and element of it) it
// stands for, and its rule.
struct FormField {
  BASE_GUI* widget;
  ItemShown shown;
  int element;
  const FieldRule* rule;

  TEXT_FIELD_TEXT& text_field() const { return *static_cast<TEXT_FIELD_TEXT*>(widget); }
  const FieldLayout& layout() const { return layout_of(shown_field(shown).stored); }
  const char* text() const { return field_text(text_field()); }
};

// The field's text as every view of a record shows it.
void show_text(const FormField& f, ITEM_RECORD& item) {
  f.text_field().change_text(item_text(item, f.shown, f.element).c_str());
}

Choice text_choice(const FormField& f) { return {f.text(), 0}; }
void empty_text(const FormField& f) { f.text_field().change_text(""); }

// A number: shown with the field's sign; stored from text read as signed or
// unsigned, its low bytes kept.
template <bool kReadSigned>
void store_number(const FormField& f, ITEM_RECORD& item) {
  set_field_value(item, f.layout(), f.element, parse_integer(f.text(), kReadSigned));
}

const FieldRule kNameText = {
    show_text, text_choice,
    [](const FormField& f, ITEM_RECORD& item) { store_name(item.name, f.text()); }, empty_text};

const FieldRule kSignedNumber = {show_text, text_choice, store_number<true>, empty_text};
const FieldRule kUnsignedNumber = {show_text, text_choice, store_number<false>, empty_text};

// Quarters, shown as a decimal number with two places.
const FieldRule kQuarters = {
    show_text, text_choice,
    [](const FormField& f, ITEM_RECORD& item) {
      set_field_value(item, f.layout(), f.element, parse_weight(f.text()));
    },
    empty_text};

// The value the record's fields give, which the player cannot edit.
const FieldRule kComputedCost = {show_text, nullptr, nullptr, empty_text};

const FieldRule kKind = {
    [](const FormField&, ITEM_RECORD& item) { show_kind(item); },
    // The position, which names one value: no walk of the list to its value.
    [](const FormField&) { return Choice{nullptr, type.list->selected}; },
    [](const FormField&, ITEM_RECORD& item) {
      const int32_t kind = type.get_value();
      if (kind == -1) {
        item.group = item_group;
        item.subgroup = item_subgroup;
      } else if (kind >= 0 && kind < NUM_ITEM_TYPES) {
        item.group = item_types[kind].group;
        item.subgroup = item_types[kind].subgroup;
      }
    },
    [](const FormField&) { type.change_text(""); }};

// The list's position, not its value: no position stands for a material the
// list cannot name, which the record keeps.
const FieldRule kMaterial = {
    [](const FormField&, ITEM_RECORD& item) { show_material(item); },
    [](const FormField&) { return Choice{nullptr, material.list->selected}; },
    [](const FormField&, ITEM_RECORD& item) {
      const int16_t position = material.list->selected;
      if (position >= 0 && position < material.list->count())
        item.material = int8_t(uint8_t(uint32_t(material.get_value()) & 0xFF));
    },
    nullptr};

const FieldRule kPicture = {
    [](const FormField&, ITEM_RECORD& item) { show_picture(item); },
    [](const FormField&) { return Choice{nullptr, picture.list->selected}; },
    [](const FormField&, ITEM_RECORD& item) {
      const int32_t chosen = picture.get_value();
      item.picture = chosen != -1 ? uint16_t(uint32_t(chosen) & 0xFFFF) : uint16_t(picture_value);
    },
    nullptr};

// A slot's value is in enchant_values while the form shows it: the chooser
// changes it there.
const FieldRule kEnchantmentSlot = {
    [](const FormField& f, ITEM_RECORD& item) {
      const int32_t e = item.enchantments[f.element];
      enchant[f.element].change_text(item_text(item, f.shown, f.element).c_str());
      enchant_but[f.element].change_text(e == EMPTY_ENCHANTMENT ? "Add" : "Change");
      enchant_values[f.element] = e;
    },
    [](const FormField& f) { return Choice{nullptr, enchant_values[f.element]}; },
    [](const FormField& f, ITEM_RECORD& item) {
      item.enchantments[f.element] = enchant_values[f.element];
    },
    [](const FormField& f) {
      enchant[f.element].change_text("");
      enchant_but[f.element].change_text("Add");
    }};

// In the order a record is shown: each lookup logs what the catalogue
// lacks, kind, enchantments, cost and picture in this order.
const std::vector<FormField>& form_fields() {
  static const std::vector<FormField> fields = [] {
    std::vector<FormField> rows = {
        {&name, ItemShown::name, 0, &kNameText},
        {&type, ItemShown::kind, 0, &kKind},
        {&material, ItemShown::material, 0, &kMaterial},
        {&usage, ItemShown::uses, 0, &kSignedNumber},
        {&max_usage, ItemShown::max_uses, 0, &kSignedNumber},
        {&cost, ItemShown::cost, 0, &kUnsignedNumber},
        {&weight, ItemShown::weight, 0, &kQuarters},
        {&enchant_points, ItemShown::enchantment_points, 0, &kSignedNumber},
        {&construction, ItemShown::construction, 0, &kUnsignedNumber},
        {&color, ItemShown::color, 0, &kUnsignedNumber},
    };
    for (int i = 0; i < NUM_ENCHANTMENTS; ++i)
      rows.push_back({&enchant[i], ItemShown::enchantments, i, &kEnchantmentSlot});
    rows.push_back({&calc_cost, ItemShown::computed_cost, 0, &kComputedCost});
    rows.push_back({&picture, ItemShown::picture, 0, &kPicture});
    return rows;
  }();
  return fields;
}

// What the form showed of its record, field by field, since it was posted
// or last stored. Only a field whose text or choice differs from it is
// stored: a field the player left alone keeps the record's own bytes, even
// where its text is cut (a negative weight) or its list cannot name the
// value (a kind for a whole group).
struct ShownForm {
  int16_t item = -1;  // the record the form shows, -1 none
  // By row of form_fields: a text field's text, another's number.
  std::vector<std::string> texts;
  std::vector<int32_t> numbers;
} shown;

bool field_edited(size_t row) {
  const FormField& f = form_fields()[row];
  if (!f.rule->choice) return false;
  const Choice now = f.rule->choice(f);
  return now.text ? strcmp(now.text, shown.texts[row].c_str()) != 0 : now.number != shown.numbers[row];
}

}  // namespace

// Each showing or storing of the form counts, so a verdict on it knows when
// it is out of date.
static uint32_t forms_shown = 0;

static void remember_shown(int16_t index) {
  ++forms_shown;
  shown.item = index;
  const std::vector<FormField>& fields = form_fields();
  shown.texts.resize(fields.size());
  shown.numbers.resize(fields.size());
  for (size_t row = 0; row < fields.size(); ++row) {
    if (!fields[row].rule->choice) continue;
    const Choice now = fields[row].rule->choice(fields[row]);
    // assign keeps the string's room: no allocation once a field has had a text.
    if (now.text) shown.texts[row].assign(now.text);
    shown.numbers[row] = now.number;
  }
}

// The form with no record: the Material and Picture lists, the record label
// and enchant_values keep what they showed or held.
static void empty_form() {
  for (const FormField& f : form_fields())
    if (f.rule->empty) f.rule->empty(f);
}

int16_t post_values() {
  if (current_item < 0) {
    empty_form();
    remember_shown(-1);
    return 1;
  }
  ITEM_RECORD* item = item_record(current_item);
  if (!item) return 0;

  for (const FormField& f : form_fields()) f.rule->show(f, *item);
  char text[64];
  snprintf(text, sizeof text, "Record %3d of %3d  ", int(current_item), int(dagfile.num_records));
  item_label.change_text(text);
  remember_shown(current_item);
  return 1;
}

bool form_edited() {
  if (shown.item < 0 || shown.item != current_item) return false;
  for (size_t row = 0; row < form_fields().size(); ++row)
    if (field_edited(row)) return true;
  return false;
}

bool store_form(ITEM_RECORD& item) {
  const std::vector<FormField>& fields = form_fields();
  bool stored = false;
  for (size_t row = 0; row < fields.size(); ++row) {
    if (!field_edited(row)) continue;
    fields[row].rule->store(fields[row], item);
    stored = true;
  }
  return stored;
}

namespace {

// The member bytes of a record that a row stores into: at most two runs,
// each a member, the offset in it and the byte count.
struct Span {
  uint8_t* (*member)(BASE_RECORD& record);
  size_t at, size;
};
struct RowSpans {
  Span span[2];
  int count;
};

RowSpans spans_of(const FormField& f) {
  RowSpans spans{};
  const ShownItemField& s = shown_field(f.shown);
  if (s.stored == kNoField) return spans;
  const FieldLayout& first = layout_of(s.stored);
  if (s.elements > 1)
    spans.span[spans.count++] = {first.member, size_t(f.element) * first.width, first.width};
  else
    spans.span[spans.count++] = {first.member, 0, size_t(first.width) * first.count};
  if (s.second != kNoField) {
    const FieldLayout& second = layout_of(s.second);
    spans.span[spans.count++] = {second.member, 0, size_t(second.width) * second.count};
  }
  return spans;
}

// By row of form_fields, made once.
const std::vector<RowSpans>& row_spans() {
  static const std::vector<RowSpans> spans = [] {
    std::vector<RowSpans> rows;
    for (const FormField& f : form_fields()) rows.push_back(spans_of(f));
    return rows;
  }();
  return spans;
}

// Calls apply(member, offset, size) for each run of row `row`.
template <class Apply>
void for_each_span(size_t row, Apply apply) {
  const RowSpans& spans = row_spans()[row];
  for (int i = 0; i < spans.count; ++i)
    apply(spans.span[i].member, spans.span[i].at, spans.span[i].size);
}

// The last verdict of form_differs_from: the record and the form it was for
// (every write of the record through the editor shows the form again),
// each row's answer, and the record's own bytes outside every row.
struct FormVerdict {
  bool valid = false;
  int16_t item = -1;
  uint32_t form = 0;
  ITEM_RECORD stand_in;  // the record, each row as the form would store it
  std::vector<uint8_t> differs;
  int differing = 0;
  bool rest_differs = false;
  size_t focused = 0;  // the row of the last typed key
} verdict;

// Row `row` of the stand-in set again from the record and, when edited,
// from the form; whether it then differs from the version.
bool row_differs(size_t row, ITEM_RECORD& record, const ITEM_RECORD& version) {
  const RowSpans& spans = row_spans()[row];
  ITEM_RECORD& stand_in = verdict.stand_in;
  auto& other = const_cast<ITEM_RECORD&>(version);
  for (int i = 0; i < spans.count; ++i) {
    const Span& s = spans.span[i];
    memcpy(s.member(stand_in) + s.at, s.member(record) + s.at, s.size);
  }
  if (field_edited(row)) {
    const FormField& f = form_fields()[row];
    f.rule->store(f, stand_in);
  }
  for (int i = 0; i < spans.count; ++i) {
    const Span& s = spans.span[i];
    if (memcmp(s.member(stand_in) + s.at, s.member(other) + s.at, s.size) != 0) return true;
  }
  return false;
}

// Whether the record differs from the version outside every row's bytes.
bool rest_differs(ITEM_RECORD& record, const ITEM_RECORD& version) {
  ITEM_RECORD rest;
  rest = record;
  rest.data = nullptr;  // the record's raw bytes: not the copy's to free
  rest.data_size = 0;
  auto& other = const_cast<ITEM_RECORD&>(version);
  for (size_t row = 0; row < form_fields().size(); ++row)
    for_each_span(row, [&](auto member, size_t at, size_t n) {
      memcpy(member(rest) + at, member(other) + at, n);
    });
  uint8_t a[MAX_DECODED_SIZE], b[MAX_DECODED_SIZE];
  const uint32_t n = rest.encode_fields(a);
  return n != version.encode_fields(b) || memcmp(a, b, n) != 0;
}

}  // namespace

void form_unedited(bool record_differs) {
  ITEM_RECORD* item = item_record(current_item);
  verdict.valid = !record_differs && item && shown.item == current_item;
  if (!verdict.valid) return;
  // Each field stores the record's own value, which is the loaded one.
  verdict.stand_in = *item;
  verdict.stand_in.data = nullptr;  // the record's raw bytes: not the stand-in's to free
  verdict.stand_in.data_size = 0;
  verdict.differs.assign(form_fields().size(), 0);
  verdict.differing = 0;
  verdict.rest_differs = false;
  verdict.item = current_item;
  verdict.form = forms_shown;
}

bool form_differs_from(const ITEM_RECORD& version, bool record_differs, bool focused_only) {
  ITEM_RECORD* item = item_record(current_item);
  if (!item || shown.item != current_item) return record_differs;
  const std::vector<FormField>& fields = form_fields();
  const bool same = verdict.valid && verdict.item == current_item && verdict.form == forms_shown;
  if (focused_only && same) {
    // The window's focus names the child that took the key (a widget's own
    // flag is not enough: drop_focus leaves it on the one that had it). The
    // row of the last typed key first, as it most likely still is.
    const int16_t focus = main_window.focus;
    size_t row = verdict.focused;
    if (row >= fields.size() || fields[row].widget->index != focus) {
      for (row = 0; row < fields.size() && fields[row].widget->index != focus; ++row) {
      }
    }
    if (row < fields.size()) {
      verdict.focused = row;
      const bool now = row_differs(row, *item, version);
      verdict.differing += int(now) - int(verdict.differs[row]);
      verdict.differs[row] = now;
    }
    return verdict.rest_differs || verdict.differing > 0;
  }
  verdict.stand_in = *item;
  verdict.stand_in.data = nullptr;  // the record's raw bytes: not the stand-in's to free
  verdict.stand_in.data_size = 0;
  verdict.differs.assign(fields.size(), 0);
  verdict.differing = 0;
  for (size_t row = 0; row < fields.size(); ++row) {
    verdict.differs[row] = row_differs(row, *item, version);
    verdict.differing += int(verdict.differs[row]);
  }
  // A record that holds the version's bytes holds them outside the rows too.
  verdict.rest_differs = record_differs && rest_differs(*item, version);
  verdict.valid = true;
  verdict.item = current_item;
  verdict.form = forms_shown;
  return verdict.rest_differs || verdict.differing > 0;
}

int16_t get_values() {
  ITEM_RECORD* item = item_record(current_item);
  // A form that shows another record has nothing of this one to store.
  if (!item || shown.item != current_item) return 0;
  if (store_form(*item)) touch_record(current_item);
  // What is stored is what the form now shows: an unchanged text compares
  // equal against the value just written.
  remember_shown(current_item);
  return 1;
}

void draw_fields() {
  for (const FormField& f : form_fields()) f.widget->draw();
  for (BUTTON_TEXT& button : enchant_but) button.draw();
  for (BASE_GUI* w : {static_cast<BASE_GUI*>(&file_label), static_cast<BASE_GUI*>(&search_label),
                      static_cast<BASE_GUI*>(&item_label)})
    w->draw();
}

