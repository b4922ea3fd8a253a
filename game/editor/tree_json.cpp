// A save tree as JSON: export a record at a time, import checked whole
// before anything changes, and the changes between two trees.
#include "game/editor/tree_json.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/genutil.h"
#include "game/editor/field_text.h"
#include "platform/pc.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Lower case, as hash_text writes too; check_document puts a file's hash in lower case before it
// compares, so either case can be read back.
constexpr const char* kHexDigits = "0123456789abcdef";

// Two digits a byte, the high half first, in memory order: the bytes 41 0A give "410a".
// Checker::name_bytes reads the same form back.
std::string hex_bytes(const void* bytes, size_t count) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  std::string out(2 * count, '0');
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kHexDigits[b[i] >> 4];
    out[2 * i + 1] = kHexDigits[b[i] & 15];
  }
  return out;
}

// Zero-padded to 16 digits, so 0x1a2b gives "0000000000001a2b". is_hash_text demands that length,
// and the import compares hashes as text.
std::string hash_text(uint64_t hash) {
  char text[24];
  snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

std::string utf8(const std::string& cp437) { return pc::cp437_to_utf8(cp437); }

// The tree's record at `index` when the load decoded it (an item or a
// character), else null.
BASE_RECORD* decoded_in(DAG_FILE& tree, long long index) {
  // The index is a long long so that a number read from a document is checked before it is
  // narrowed or used to index the records.
  if (index < 0 || index >= tree.num_records) return nullptr;
  BASE_RECORD* r = tree.records[index];
  if (!r || !r->loaded || (r->type != RECORD_ITEM && r->type != RECORD_CHARACTER)) return nullptr;
  return r;
}

// A working copy of a record's decoded fields, which owns no bytes of it
// (records themselves live on the guarded heap; copies do not).
template <class Record>
std::shared_ptr<Record> fields_copy(const Record& record) {
  // A shared_ptr made for the real record type still destroys that type when it is later held as a
  // pointer to BASE_RECORD, as Pending and differ_beyond_shown do.
  auto copy = std::make_shared<Record>(record);
  // A plain copy would point at the original's bytes. Whoever needs the data must take it from the
  // original record: differ_beyond_shown compares ra's and rb's, never the copy's.
  copy->data = nullptr;
  copy->data_size = 0;
  return copy;
}

// ---- Export ----------------------------------------------------------------------

// JSON text written straight into the output, a record at a time: keys are
// ours, numbers integers, and strings UTF-8 (code page 437 converted has no
// control character, but one would be escaped). What the library writes
// for the same values, without building them first.
void put_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (uint8_t(c) < 0x20) {
      out += "\\u00";
      out += kHexDigits[uint8_t(c) >> 4];
      out += kHexDigits[uint8_t(c) & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// The longest value, -9223372036854775808, takes 20 characters, so 24 hold every int64_t and
// to_chars cannot run out of room. It writes no terminator; the returned end gives the length.
void put_number(std::string& out, int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// An object's members, each after its key.
class Members {
 public:
  // The object is open for as long as this lives: the brace closes in the destructor. A nested
  // Members must therefore leave its scope before the outer one gets its next key, which is why
  // put_item gives such cases a block of their own.
  explicit Members(std::string& out) : out_(out) { out_ += '{'; }
  ~Members() { out_ += '}'; }
  // Writes the comma where one is due, then the key, and hands back the output for the caller to
  // append exactly one value. The name is not escaped, so it must hold no quote, backslash or
  // control character.
  std::string& key(const char* name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// {"raw": n} with, where the form shows text, "text" beside it.
void put_shown(std::string& out, int64_t raw, const std::string* text) {
  Members m(out);
  put_number(m.key("raw"), raw);
  if (text) put_string(m.key("text"), utf8(*text));
}

// "raw" carries every byte of the fixed-size name, and that is what an import takes back; "text"
// is for the reader, and text_kept refuses a change made to it alone.
void put_name(std::string& out, const char* name) {
  Members m(out);
  put_string(m.key("raw"), hex_bytes(name, ITEM_NAME_SIZE));
  put_string(m.key("text"), utf8(NameText(name).text));
}

// Walks the same table by which check_item looks up its keys, so a row added there reaches export
// and import together. A new kind of ItemShown needs a case in both unless the plain integer form
// suits it.
void put_item(std::string& out, int16_t index, ITEM_RECORD& item) {
  Members r(out);
  put_number(r.key("index"), index);
  put_number(r.key("type"), item.type);
  for (const ShownItemField& f : shown_item_fields) {
    std::string& at = r.key(f.key);
    switch (f.shown) {
      case ItemShown::name:
        put_name(at, item.name);
        break;
      // Two stored fields shown as one: "raw" is the pair [group, subgroup], in the order
      // check_item reads it.
      case ItemShown::kind: {
        Members m(at);
        std::string& raw = m.key("raw");
        raw += '[';
        put_number(raw, item.group);
        raw += ',';
        put_number(raw, item.subgroup);
        raw += ']';
        put_string(m.key("text"), utf8(item_text(item, f.shown)));
        break;
      }
      case ItemShown::enchantments:
        at += '[';
        for (int e = 0; e < f.elements; ++e) {
          if (e) at += ',';
          const std::string text = item_text(item, f.shown, e);
          put_shown(at, item.enchantments[e], &text);
        }
        at += ']';
        break;
      // This member has "value" in place of "raw" because nothing is stored for it: the cost is
      // worked out from the record, and an import checks it but never sets it.
      case ItemShown::computed_cost: {
        Members m(at);
        put_number(m.key("value"), item.compute_cost());
        m.key("computed") += "true";
        break;
      }
      // The remaining fields are single integers read through their layout. Only a formatted one
      // gets a "text", and kRawAnd allows that key on import by the same flag.
      default: {
        const std::string text = f.formatted ? item_text(item, f.shown) : "";
        put_shown(at, field_value(item, layout_of(f.stored)), f.formatted ? &text : nullptr);
      }
    }
  }
}

// Unlike an item's enchantments, an array field of a character has no JSON array: each row of the
// table names one element of it by f.element and has its own key. Only the name has a text.
void put_character(std::string& out, int16_t index, const CHAR_RECORD& character) {
  Members r(out);
  put_number(r.key("index"), index);
  put_number(r.key("type"), character.type);
  for (const ShownCharField& f : shown_char_fields) {
    if (f.shown == CharShown::name)
      put_name(r.key(f.key), character.name);
    else
      put_shown(r.key(f.key), field_value(character, layout_of(f.stored), f.element), nullptr);
  }
}

// Text gathered and written in large pieces.
class Output {
 public:
  // The room beyond a piece lets a record of up to 4096 characters cross the mark without a new
  // allocation, since pass() leaves less than a piece behind.
  explicit Output(FILE* out) : out_(out) { pending_.reserve(kPiece + 4096); }
  // The reference stays good across flushes, which clear the string but never replace it;
  // export_tree holds one for its whole run.
  std::string& text() { return pending_; }
  // Writes what is gathered once it is a piece.
  void pass() {
    if (pending_.size() >= kPiece) flush();
  }
  // Must be called last, as text below a full piece is still waiting here. The fflush brings out
  // errors stdio has held back, such as a full disk; false means the output is not complete.
  bool finish() {
    flush();
    return ok_ && fflush(out_) == 0 && !ferror(out_);
  }

 private:
  static constexpr size_t kPiece = size_t(1) << 16;
  void flush() {
    // After one short write nothing more is written, so the output has no gap in its middle. The
    // text is still cleared, which keeps memory bounded while the export runs to its end.
    if (ok_ && !pending_.empty() && fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size())
      ok_ = false;
    pending_.clear();
  }
  FILE* out_;
  std::string pending_;
  bool ok_ = true;
};

}  // namespace

// Writes the frame by hand and one record at a time, so memory holds about a piece of text and not
// the whole document. The content hash goes in so that import_json can tell whether the save has
// changed since. Returns false when the writing failed.
bool export_tree(DAG_FILE& tree, const std::string* slot_name, uint64_t content_hash, FILE* out) {
  Output o(out);
  std::string& text = o.text();
  text += "{\n  \"format\": ";
  put_string(text, kTreeJsonFormat);
  text += ",\n  \"version\": ";
  put_number(text, kTreeJsonVersion);
  text += ",\n  \"slot_name\": ";
  if (slot_name) put_string(text, utf8(*slot_name));
  else text += "null";
  text += ",\n  \"content_hash\": ";
  put_string(text, hash_text(content_hash));
  text += ",\n  \"records\": [";
  // The first record gets no comma. The separator changes only once a record is really written, so
  // skipped ones before it leave no stray comma.
  const char* separator = "\n    ";
  for (int16_t i = 0; i < tree.num_records; ++i) {
    BASE_RECORD* r = decoded_in(tree, i);
    // Records the load did not decode are left out, but the others keep their index in the tree.
    // The indexes in the document may thus have gaps, and import goes by them and not by position.
    if (!r) continue;
    text += separator;
    separator = ",\n    ";
    if (r->type == RECORD_ITEM)
      put_item(text, i, static_cast<ITEM_RECORD&>(*r));
    else
      put_character(text, i, static_cast<CHAR_RECORD&>(*r));
    o.pass();
  }
  text += "\n  ]\n}\n";
  return o.finish();
}

// ---- Import ----------------------------------------------------------------------

namespace {

// Further errors are only counted, and Checker::finish adds their number as one last line.
constexpr size_t kMostErrors = 40;

// The first byte at which `text` stops being UTF-8, or npos.
size_t first_non_utf8(const std::string& text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t c = s[i];
    size_t length;
    // The smallest code point that needs this many bytes; a lower one is an overlong spelling,
    // refused below. C0 AF, for one, decodes to 0x2F, under the 0x80 a two-byte sequence must
    // reach.
    uint32_t least;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, least = 0x10000;
    } else {
      // A continuation byte with no lead before it (0x80 to 0xBF), or 0xF8 and above, which start
      // no sequence.
      return i;
    }
    // A sequence cut off by the end of the text. This also keeps the loop below from reading past
    // the end.
    if (i + length > n) return i;
    // The shift leaves the lead byte's payload: 5, 4 or 3 bits for a length of 2, 3 or 4. C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
      code = code << 6 | (s[i + k] & 0x3F);
    }
    // Besides overlong forms, UTF-8 excludes surrogates (D800 to DFFF) and anything above 10FFFF.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += length;
  }
  return std::string::npos;
}

// Line and column (from 1, the column in bytes) of byte `at`.
std::string line_and_column(const std::string& text, size_t at) {
  at = std::min(at, text.size());
  size_t line = 1, start = 0;
  for (size_t i = 0; i < at; ++i)
    if (text[i] == '\n') ++line, start = i + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(at - start + 1);
}

// The library's reason without its prefix and without the text it last
// read, which may hold anything the file held.
std::string parse_reason(const std::string& what) {
  std::string reason = what;
  const size_t column = reason.find("column ");
  const size_t colon = column == std::string::npos ? std::string::npos : reason.find(": ", column);
  const size_t bracket = reason.find("] ");
  if (colon != std::string::npos) reason = reason.substr(colon + 2);
  else if (bracket != std::string::npos) reason = reason.substr(bracket + 2);
  const size_t last_read = reason.find("; last read");
  if (last_read != std::string::npos) reason.resize(last_read);
  // Control and non-ASCII bytes become '?', so nothing quoted from the file can act on the
  // terminal the message is shown on.
  for (char& c : reason)
    if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F) c = '?';
  return reason;
}

std::string type_name(const json& v) {
  // Has to come before is_number, which is true of integers too.
  if (v.is_number_integer()) return "an integer";
  if (v.is_number()) return "a number with a fraction";
  if (v.is_string()) return "a string";
  if (v.is_boolean()) return "true or false";
  if (v.is_null()) return "null";
  if (v.is_array()) return "an array";
  return "an object";
}

// The range of one element of a layout field.
struct Range {
  // Both ends are included.
  int64_t least, most;
};
// From the width in bytes and the sign: a signed field of 2 bytes gives -32768 to 32767, an
// unsigned one 0 to 65535. The shifts are done in 64 bits, so a field of 4 bytes does not overflow
// them.
Range range_of(const FieldLayout& layout) {
  const int bits = 8 * layout.width;
  if (layout.is_signed) return {-(int64_t(1) << (bits - 1)), (int64_t(1) << (bits - 1)) - 1};
  return {0, (int64_t(1) << bits) - 1};
}

// The checks of one import, gathered; a place is a path into the document
// as jq writes it.
class Checker {
 public:
  // Keeps references to both arguments, so they must outlive the checker.
  Checker(const std::string& source, std::vector<std::string>& errors)
      : source_(source), errors_(errors) {}

  // One line per error, as in "file.json: .records[3].index: ...". The checks go on after an error
  // where they can, so that one import reports as many as possible.
  void error(const std::string& place, const std::string& message) {
    if (errors_.size() < kMostErrors)
      errors_.push_back(source_ + ": " + place + ": " + message);
    else
      ++left_out_;
  }
  // To be called once, after the last check. The line is pushed directly because error() would
  // only count it among those left out when the list is full.
  void finish() {
    if (left_out_)
      errors_.push_back(source_ + ": and " + std::to_string(left_out_) + " more errors");
  }

  // An integer of `range` at `place`, into `out`.
  bool integer(const json& v, const std::string& place, Range range, int64_t* out) {
    // A number written with a fraction or exponent is refused even when it is whole, as 1.0 is.
    // *out is set only when true is returned.
    if (!v.is_number_integer()) {
      error(place, "an integer is needed, not " + type_name(v));
      return false;
    }
    // The library keeps large positive integers unsigned, and reading one as int64_t would wrap:
    // 18446744073709551615 would become -1 and pass for a value in a signed range.
    const bool too_large = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX);
    const int64_t n = too_large ? INT64_MAX : v.get<int64_t>();
    if (too_large || n < range.least || n > range.most) {
      error(place, v.dump() + " is outside " + std::to_string(range.least) + " to " +
                       std::to_string(range.most));
      return false;
    }
    *out = n;
    return true;
  }

  // The field's object: its keys among `allowed`, its raw value present.
  const json* field_object(const json& v, const std::string& place,
                           const std::vector<const char*>& allowed, const char* needed) {
    if (!v.is_object()) {
      error(place, "an object with \"" + std::string(needed) + "\" is needed, not " + type_name(v));
      return nullptr;
    }
    // Unknown keys and a missing value are all reported before null is returned, so a misspelt
    // "raw" shows up as both. The text is optional and its absence is no error.
    bool ok = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (std::none_of(allowed.begin(), allowed.end(),
                       [&](const char* a) { return it.key() == a; })) {
        error(place, "unknown field " + ::quoted(it.key()));
        ok = false;
      }
    }
    if (!v.contains(needed)) {
      error(place, "\"" + std::string(needed) + "\" is missing");
      ok = false;
    }
    return ok ? &v : nullptr;
  }

  // The row of `table` a record's key names; null for its index and type,
  // and for a key no row has, which is an error.
  template <class Row, size_t N>
  const Row* record_field(const std::string& key, const Row (&table)[N], const std::string& place) {
    // These two are checked by check_records before the fields are looked at. Callers skip the key
    // on any null, as an unknown one has already been reported.
    if (key == "index" || key == "type") return nullptr;
    for (const Row& row : table)
      if (key == row.key) return &row;
    error(place, "unknown field " + ::quoted(key));
    return nullptr;
  }

  // A name's raw value: its 32 bytes as 64 hexadecimal digits.
  bool name_bytes(const json& v, const std::string& place, char* out) {
    if (!v.is_string()) {
      error(place, "a string of 64 hexadecimal digits is needed, not " + type_name(v));
      return false;
    }
    const std::string& s = v.get_ref<const std::string&>();
    // The digits are checked first because stoi alone is too lenient: it takes a sign or leading
    // space, and throws when it finds no digit.
    if (s.size() != 2 * ITEM_NAME_SIZE ||
        s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      error(place, "the name's 32 bytes are needed as 64 hexadecimal digits");
      return false;
    }
    for (int i = 0; i < ITEM_NAME_SIZE; ++i)
      out[i] = char(std::stoi(s.substr(size_t(2 * i), 2), nullptr, 16));
    return true;
  }

  // A text beside a raw value is only shown: changed alone, it is refused.
  void text_kept(const json& field, const std::string& place, const std::string& shown,
                 bool raw_changed) {
    // A missing text is fine. One beside a changed raw value is expected to be out of date, so its
    // content is not compared.
    if (!field.contains("text")) return;
    const json& t = field["text"];
    if (!t.is_string()) {
      error(place + ".text", "a string is needed, not " + type_name(t));
      return;
    }
    if (!raw_changed && t.get_ref<const std::string&>() != utf8(shown))
      error(place + ".text", "the text was changed but not \"raw\": a text is only shown, "
                             "change \"raw\" instead");
  }

 private:
  const std::string& source_;
  std::vector<std::string>& errors_;
  size_t left_out_ = 0;
};

// A field's keys: its raw value, and the text beside it where it has one.
const std::vector<const char*>& kRawAnd(bool text) {
  static const std::vector<const char*> raw = {"raw"}, raw_and_text = {"raw", "text"};
  return text ? raw_and_text : raw;
}

// One record of the document checked against the tree's record, its new
// values gathered into `after`; whether any raw value differs.
bool check_item(Checker& c, const json& rec, const std::string& place, ITEM_RECORD& item,
                ITEM_RECORD& after) {
  bool changed = false;
  const json* computed = nullptr;
  struct Text {
    const json* field;
    std::string place;
    std::string shown;
    bool raw_changed;
  };
  std::vector<Text> texts;
  // `after` starts as a copy of the tree's record, so a field the document leaves out keeps its
  // value. A field in error is skipped and the rest still checked; the error itself stops the
  // import later.
  for (auto it = rec.begin(); it != rec.end(); ++it) {
    const ShownItemField* f = c.record_field(it.key(), shown_item_fields, place);
    if (!f) continue;
    const std::string at = place + "." + it.key();
    const json& v = it.value();
    // Only remembered here: whether its value can be judged depends on `changed`, which is not
    // settled until every field has been visited.
    if (f->shown == ItemShown::computed_cost) {
      if (c.field_object(v, at, {"value", "computed"}, "value")) computed = &v;
      continue;
    }
    if (f->shown == ItemShown::enchantments) {
      if (!v.is_array() || v.size() != size_t(f->elements)) {
        c.error(at, "an array of " + std::to_string(f->elements) + " slots is needed");
        continue;
      }
      for (int e = 0; e < f->elements; ++e) {
        const std::string slot = at + "[" + std::to_string(e) + "]";
        const json* o = c.field_object(v[size_t(e)], slot, {"raw", "text"}, "raw");
        int64_t n;
        if (!o || !c.integer((*o)["raw"], slot + ".raw", range_of(layout_of(f->stored)), &n))
          continue;
        after.enchantments[e] = int32_t(n);
        // Compared with the tree's own record, not with `after`, which has just been given the new
        // value.
        const bool differs = n != item.enchantments[e];
        changed = changed || differs;
        texts.push_back({o, slot, item_text(item, f->shown, e), differs});
      }
      continue;
    }
    const json* o = c.field_object(v, at, kRawAnd(f->formatted), "raw");
    if (!o) continue;
    const json& raw = (*o)["raw"];
    bool differs = false;
    if (f->shown == ItemShown::name) {
      // Read into a buffer first, so a name that is refused leaves `after` as it was.
      char bytes[ITEM_NAME_SIZE];
      if (!c.name_bytes(raw, at + ".raw", bytes)) continue;
      memcpy(after.name, bytes, ITEM_NAME_SIZE);
      differs = memcmp(bytes, item.name, ITEM_NAME_SIZE) != 0;
    } else if (f->shown == ItemShown::kind) {
      int64_t group, subgroup;
      const Range r16 = range_of(layout_of(ItemField::group));
      if (!raw.is_array() || raw.size() != 2) {
        c.error(at + ".raw", "an array of the group and the subgroup is needed");
        continue;
      }
      if (!c.integer(raw[0], at + ".raw[0]", r16, &group) ||
          !c.integer(raw[1], at + ".raw[1]", r16, &subgroup))
        continue;
      after.group = int16_t(group);
      after.subgroup = int16_t(subgroup);
      differs = group != item.group || subgroup != item.subgroup;
    } else {
      const FieldLayout& layout = layout_of(f->stored);
      int64_t n;
      if (!c.integer(raw, at + ".raw", range_of(layout), &n)) continue;
      set_field_value(after, layout, 0, n);
      differs = n != field_value(item, layout);
    }
    changed = changed || differs;
    if (f->formatted) texts.push_back({o, at, item_text(item, f->shown), differs});
  }
  for (const Text& t : texts) c.text_kept(*t.field, t.place, t.shown, t.raw_changed);
  // The cost is compared only when no raw value changed. Once one has, the exported value may
  // rightly be out of date, so any integer is let through and ignored.
  if (computed) {
    const json& value = (*computed)["value"];
    if (!value.is_number_integer()) {
      c.error(place + ".computed_value.value", "an integer is needed, not " + type_name(value));
    } else if (!changed && value != item.compute_cost()) {
      c.error(place + ".computed_value", "the value is computed from the kind, the material and "
                                         "the enchantments, and cannot be set");
    }
  }
  return changed;
}

// The counterpart of check_item. Only the name has a text, so it is checked on the spot, and
// f->element picks the element of an array field.
bool check_character(Checker& c, const json& rec, const std::string& place,
                     const CHAR_RECORD& character, CHAR_RECORD& after) {
  bool changed = false;
  for (auto it = rec.begin(); it != rec.end(); ++it) {
    const ShownCharField* f = c.record_field(it.key(), shown_char_fields, place);
    if (!f) continue;
    const std::string at = place + "." + it.key();
    const bool is_name = f->shown == CharShown::name;
    const json* o = c.field_object(it.value(), at, kRawAnd(is_name), "raw");
    if (!o) continue;
    bool differs;
    if (is_name) {
      char bytes[ITEM_NAME_SIZE];
      if (!c.name_bytes((*o)["raw"], at + ".raw", bytes)) continue;
      memcpy(after.name, bytes, ITEM_NAME_SIZE);
      differs = memcmp(bytes, character.name, ITEM_NAME_SIZE) != 0;
      c.text_kept(*o, at, char_text(character, f->shown), differs);
    } else {
      const FieldLayout& layout = layout_of(f->stored);
      int64_t n;
      if (!c.integer((*o)["raw"], at + ".raw", range_of(layout), &n)) continue;
      set_field_value(after, layout, f->element, n);
      differs = n != field_value(character, layout, f->element);
    }
    changed = changed || differs;
  }
  return changed;
}

// A record's new fields, checked, waiting for the whole file to be.
struct Pending {
  // Narrowed from the document's integer only after decoded_in has found a record there.
  int16_t index;
  std::shared_ptr<BASE_RECORD> after;
};

// Checks each record in turn: its shape, its index and type, that the tree has it, then its
// fields. The tree is only read; changes gather in `pending`.
void check_records(Checker& c, const json& records, DAG_FILE& tree,
                   std::vector<Pending>& pending) {
  std::map<long long, size_t> listed;  // index -> position in the document
  for (size_t i = 0; i < records.size(); ++i) {
    const json& rec = records[i];
    const std::string place = ".records[" + std::to_string(i) + "]";
    if (!rec.is_object()) {
      c.error(place, "a record object is needed, not " + type_name(rec));
      continue;
    }
    int64_t index, type;
    if (!rec.contains("index") || !rec.contains("type")) {
      c.error(place, "a record needs its \"index\" and \"type\"");
      continue;
    }
    if (!c.integer(rec["index"], place + ".index", {0, MAX_RECORDS - 1}, &index) ||
        !c.integer(rec["type"], place + ".type", {-128, 127}, &type))
      continue;
    // Places from here on name the record as well as its position, since gaps in the indexes make
    // the two differ.
    const std::string record = place + " (record " + std::to_string(index) + ")";
    BASE_RECORD* r = decoded_in(tree, index);
    if (!r) {
      c.error(record, "the tree has no item or character record " + std::to_string(index));
      continue;
    }
    if (r->type != type) {
      c.error(record, "record " + std::to_string(index) + " is of type " +
                          std::to_string(int(r->type)) + " in the tree, not " +
                          std::to_string(type));
      continue;
    }
    // When records 1 and 4 of the list both carry index 7, the error stands at the second and
    // names .records[1]. Without this, two sets of new values for one record could both be
    // applied.
    const auto [at, first] = listed.emplace(index, i);
    if (!first) {
      c.error(record, "the record is listed twice (also at .records[" +
                          std::to_string(at->second) + "])");
      continue;
    }
    if (r->type == RECORD_ITEM) {
      auto& item = static_cast<ITEM_RECORD&>(*r);
      std::shared_ptr<ITEM_RECORD> after = fields_copy(item);
      // A record with no raw value changed is not queued, so an export imported as it was written
      // changes nothing.
      if (check_item(c, rec, record, item, *after)) pending.push_back({int16_t(index), std::move(after)});
    } else {
      auto& character = static_cast<CHAR_RECORD&>(*r);
      std::shared_ptr<CHAR_RECORD> after = fields_copy(character);
      if (check_character(c, rec, record, character, *after))
        pending.push_back({int16_t(index), std::move(after)});
    }
  }
}

bool is_hash_text(const json& v) {
  return v.is_string() && v.get_ref<const std::string&>().size() == 16 &&
         v.get_ref<const std::string&>().find_first_not_of("0123456789abcdefABCDEF") ==
             std::string::npos;
}

// Checks the frame around the records. `force` lifts only a missing or differing hash; a hash that
// is present but malformed is refused even then.
void check_document(Checker& c, const json& doc, uint64_t content_hash, bool force) {
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    static const char* const kKeys[] = {"format", "version", "slot_name", "content_hash", "records"};
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }))
      c.error(".", "unknown field " + ::quoted(it.key()));
  }
  // contains() has to come first: reading an absent key of a const document with [] is not allowed
  // by the library.
  if (!doc.contains("format") || doc["format"] != kTreeJsonFormat)
    c.error(".format", "not a save tree from relkit export (\"" + std::string(kTreeJsonFormat) +
                           "\" expected)");
  if (!doc.contains("version") || doc["version"] != kTreeJsonVersion)
    c.error(".version", "version " + std::to_string(kTreeJsonVersion) + " expected");
  if (!doc.contains("records") || !doc["records"].is_array())
    c.error(".records", "an array of records is needed");
  if (!doc.contains("content_hash")) {
    if (!force) c.error(".content_hash", "missing: the save it was exported from is not known (--force imports anyway)");
  } else if (!is_hash_text(doc["content_hash"])) {
    c.error(".content_hash", "16 hexadecimal digits are needed");
  } else if (!force) {
    std::string text = doc["content_hash"].get<std::string>();
    std::transform(text.begin(), text.end(), text.begin(), [](char ch) { return char(tolower(ch)); });
    if (text != hash_text(content_hash))
      c.error(".content_hash", "the save changed since it was exported (--force imports anyway)");
  }
}

}  // namespace

// All or nothing: every check comes first, the tree is written only when no error was found, and a
// failed import leaves it as it was. The early returns skip finish() because each has just one
// error to report.
ImportOutcome import_json(DAG_FILE& tree, uint64_t content_hash, const std::string& text,
                          bool force, const std::string& source) {
  ImportOutcome outcome;
  Checker c(source, outcome.errors);
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    outcome.errors.push_back(source + ": the file is empty");
    return outcome;
  }
  if (text.size() > kMostImportBytes) {
    outcome.errors.push_back(source + ": larger than any export of a tree (" +
                             std::to_string(kMostImportBytes >> 20) + " MiB)");
    return outcome;
  }
  // Checked before the parse, so that a bad byte is reported by its place and value.
  const size_t bad = first_non_utf8(text);
  if (bad != std::string::npos) {
    char byte[8];
    snprintf(byte, sizeof byte, "0x%02X", unsigned(uint8_t(text[bad])));
    c.error(line_and_column(text, bad), std::string("not UTF-8 text (byte ") + byte + ")");
    return outcome;
  }
  // An export nests a few levels deep and holds some 70 values a record:
  // values deeper or more than these are not kept, so no file can make the
  // document much larger than an export's.
  constexpr int kMostDepth = 16;
  constexpr long kMostValues = 1000000;
  bool too_deep = false;
  long values = 0;
  // The parser calls this for every key, value, and start and end of an array or object; false
  // drops the value while parsing goes on. Keys and ends are not counted, so an array of three
  // numbers counts as four.
  const json::parser_callback_t keep = [&](int depth, json::parse_event_t event, json&) {
    if (event == json::parse_event_t::key || event == json::parse_event_t::object_end ||
        event == json::parse_event_t::array_end)
      return true;
    const bool starts = event != json::parse_event_t::value;
    if (starts && depth > kMostDepth) too_deep = true;
    return !(starts && depth > kMostDepth) && ++values <= kMostValues;
  };
  json doc;
  try {
    doc = json::parse(text, keep);
  } catch (const json::parse_error& e) {
    // The library counts bytes from 1, and line_and_column wants an offset from 0.
    c.error(line_and_column(text, e.byte > 0 ? e.byte - 1 : 0), "syntax error: " + parse_reason(e.what()));
    return outcome;
  } catch (const json::exception& e) {
    // A number no double holds (1e999): the library names it, not its place.
    c.error(".", parse_reason(e.what()));
    return outcome;
  }
  // This and the count must be looked at before the document is used: past either limit values
  // were dropped, and the checks below would blame the wrong thing.
  if (too_deep) {
    c.error(".", "nested deeper than any export (" + std::to_string(kMostDepth) + " levels)");
    return outcome;
  }
  if (values > kMostValues) {
    c.error(".", "more values than any export holds (" + std::to_string(kMostValues) + ")");
    return outcome;
  }
  if (!doc.is_object()) {
    c.error(".", "an object from relkit export is needed, not " + type_name(doc));
    return outcome;
  }
  check_document(c, doc, content_hash, force);
  std::vector<Pending> pending;
  if (doc.contains("records") && doc["records"].is_array())
    check_records(c, doc["records"], tree, pending);
  c.finish();
  // Last way out before the tree is changed.
  if (!outcome.errors.empty()) return outcome;

  // The document may list records in any order; the changes are reported in the tree's order.
  std::sort(pending.begin(), pending.end(),
            [](const Pending& a, const Pending& b) { return a.index < b.index; });
  for (Pending& p : pending) {
    BASE_RECORD& record = *tree.records[p.index];
    // Has to come before decode_fields, which overwrites the old values these lines quote.
    for (const std::string& line : change_lines(p.index, record, *p.after))
      outcome.changes.push_back(line);
    // The fields go over as encoded bytes. Assigning the copy to the record would also bring its
    // null data pointer and zero size, and the record would lose its remaining bytes.
    uint8_t fields[MAX_DECODED_SIZE];
    p.after->encode_fields(fields);
    record.decode_fields(fields);
    ++outcome.records_changed;
  }
  return outcome;
}

// ---- Diff ------------------------------------------------------------------------

namespace {

// How much same_file_bytes reads from each file at a time, so the memory it takes does not grow
// with the trees.
constexpr size_t kComparePiece = size_t(1) << 16;

// Whether `count` bytes at `a_at` of one loaded file equal those at `b_at`
// of the other; false in `readable` when either could not be read.
bool same_file_bytes(DAG_FILE& a, long long a_at, DAG_FILE& b, long long b_at, long long count,
                     bool* readable) {
  std::vector<uint8_t> x(kComparePiece), y(kComparePiece);
  for (long long done = 0; done < count;) {
    // The last piece is what remains: 150000 bytes are read as 65536, 65536 and 18928.
    const size_t n = size_t(std::min<long long>(count - done, kComparePiece));
    if (pc::tree_read_at(a.held, a_at + done, x.data(), n) != 0 ||
        pc::tree_read_at(b.held, b_at + done, y.data(), n) != 0) {
      *readable = false;
      return false;
    }
    if (memcmp(x.data(), y.data(), n) != 0) return false;
    done += static_cast<long long>(n);
  }
  return true;
}

// A record's bytes: decoded fields and remainder from memory, an undecoded
// body from its file.
bool same_record_bytes(DAG_FILE& a, BASE_RECORD& ra, DAG_FILE& b, BASE_RECORD& rb, bool* readable) {
  // The type is not compared here: diff_trees has already found it equal. The cheap members come
  // first, so differing records seldom need a read from the files.
  if (ra.size != rb.size || ra.zero_count != rb.zero_count || ra.end_marker != rb.end_marker ||
      ra.loaded != rb.loaded)
    return false;
  // The last record's bytes after its length are the extra bytes, and the
  // end marker has none.
  if (ra.type == RECORD_LAST || ra.end_marker) return true;
  // An undecoded body is not in memory and is compared in the two files, each at its own offset,
  // as earlier records may have moved it.
  if (!ra.loaded)
    return ra.size == 0 ||
           same_file_bytes(a, ra.file_offset, b, rb.file_offset, static_cast<long long>(ra.size) - 1,
                           readable);
  uint8_t x[MAX_DECODED_SIZE], y[MAX_DECODED_SIZE];
  const uint32_t n = ra.encode_fields(x);
  if (n != rb.encode_fields(y) || memcmp(x, y, n) != 0) return false;
  return ra.data_size == rb.data_size && (ra.data_size == 0 || memcmp(ra.data, rb.data, ra.data_size) == 0);
}

// Whether two decoded records of one type differ in bytes that no shown
// field holds: the second with the first's shown fields in place of its own.
bool differ_beyond_shown(BASE_RECORD& ra, BASE_RECORD& rb) {
  std::shared_ptr<BASE_RECORD> mixed;
  // Copies every element of the field at once. For a character, whose rows name single elements,
  // the same array may be copied several times, which does no harm.
  auto copy_field = [&](const FieldLayout& layout) {
    memcpy(layout.member(*mixed), layout.member(ra), size_t(layout.width) * layout.count);
  };
  if (ra.type == RECORD_ITEM) {
    mixed = fields_copy(static_cast<ITEM_RECORD&>(rb));
    for (const ShownItemField& f : shown_item_fields) {
      if (f.stored != kNoField) copy_field(layout_of(f.stored));
      // A row may stand for two stored fields; without the second, a change already listed would
      // be reported again as other bytes.
      if (f.second != kNoField) copy_field(layout_of(f.second));
    }
    // A sale also sets the second picture, which the form does not show.
    if (is_sale(static_cast<ITEM_RECORD&>(ra), static_cast<ITEM_RECORD&>(rb)))
      copy_field(layout_of(ItemField::picture2));
  } else {
    mixed = fields_copy(static_cast<CHAR_RECORD&>(rb));
    for (const ShownCharField& f : shown_char_fields) copy_field(layout_of(f.stored));
  }
  uint8_t x[MAX_DECODED_SIZE], y[MAX_DECODED_SIZE];
  // Whatever still differs after the shown fields were made equal lies outside them. The remainder
  // is compared from ra and rb, since the mixed copy has none.
  const uint32_t n = ra.encode_fields(x);
  mixed->encode_fields(y);
  return memcmp(x, y, n) != 0 || ra.data_size != rb.data_size ||
         (ra.data_size && memcmp(ra.data, rb.data, ra.data_size) != 0);
}

// A change no field shows, as its line of the list.
TreeChange bytes_change(int16_t index, const std::string& name, const std::string& key,
                        const std::string& what) {
  // Before and after stay empty, and diff_json then leaves both out. An index of -1 marks a change
  // outside the records.
  return {index, name, key, what, 0, "", "", record_line(index, name, what)};
}

std::string type_text(const BASE_RECORD* r) { return r ? std::to_string(int(r->type)) : "none"; }

}  // namespace

// Goes from cheap to detailed: whole files first, then the header, each record by its index, and
// the bytes after the records. On a failed read it returns early with `readable` false, and the
// list is then not complete.
TreeDiff diff_trees(DAG_FILE& a, DAG_FILE& b) {
  TreeDiff diff;
  const long long a_size = pc::tree_stamp(a.held).size, b_size = pc::tree_stamp(b.held).size;
  // Trees of different sizes cannot be equal, so nothing is read for them here.
  if (a_size == b_size && same_file_bytes(a, 0, b, 0, a_size, &diff.readable)) return diff;
  diff.same = false;
  if (!diff.readable) return diff;

  if (memcmp(a.header, b.header, HEADER_SIZE) != 0)
    diff.changes.push_back(bytes_change(-1, "(header)", "header", "bytes differ"));
  // Runs to the longer tree's end, so records only one tree has are listed, as "type none -> N" or
  // the reverse. Records are matched by index alone: one inserted early shifts every later pair.
  const int16_t n = std::max(a.num_records, b.num_records);
  for (int16_t i = 0; i < n; ++i) {
    BASE_RECORD* ra = i < a.num_records ? a.records[i] : nullptr;
    BASE_RECORD* rb = i < b.num_records ? b.records[i] : nullptr;
    if (!ra && !rb) continue;
    const std::string name = record_name(ra ? *ra : *rb);
    if (!ra || !rb || ra->type != rb->type) {
      diff.changes.push_back(bytes_change(i, name, "type", "type " + type_text(ra) + " -> " + type_text(rb)));
      continue;
    }
    if (same_record_bytes(a, *ra, b, *rb, &diff.readable)) continue;
    // A failed read also makes same_record_bytes return false, so this must come before the
    // difference is listed as a real one.
    if (!diff.readable) return diff;
    bool shown = false;
    if (ra->loaded && rb->loaded) {
      for (const FieldChange& change : record_changes(*ra, *rb)) {
        diff.changes.push_back({i, name, change.key, change.label, change.element, change.before,
                                change.after, change_line(i, name, change)});
        shown = true;
      }
    }
    // A record known to differ gets at least one line: "bytes differ" when no field shows it, or
    // "other bytes differ" after its fields when more than those changed.
    if (!shown || (ra->loaded && rb->loaded && differ_beyond_shown(*ra, *rb)))
      diff.changes.push_back(bytes_change(i, name, "bytes", shown ? "other bytes differ" : "bytes differ"));
  }
  if (a.extra_size != b.extra_size ||
      (a.extra_size && memcmp(a.extra_data, b.extra_data, a.extra_size) != 0))
    diff.changes.push_back(bytes_change(-1, "(after the records)", "extra", "bytes differ"));
  // The files are known to differ by now, so an empty list would contradict `same`. What is left
  // is bytes that none of the comparisons above looks at.
  if (diff.changes.empty())
    diff.changes.push_back(bytes_change(-1, "(the records' framing)", "framing", "bytes differ"));
  return diff;
}

std::string diff_json(const TreeDiff& diff, const std::string& a, const std::string& b) {
  // The ordered kind keeps the members as they are added here; the plain one would sort them by
  // key.
  ordered_json doc;
  doc["a"] = a;
  doc["b"] = b;
  doc["same"] = diff.same;
  ordered_json changes = ordered_json::array();
  for (const TreeChange& c : diff.changes) {
    ordered_json o;
    // Left out for changes outside the records, whose index is -1.
    if (c.index >= 0) o["index"] = c.index;
    o["name"] = utf8(c.name);
    o["field"] = c.key;
    if (c.key == "enchantments") o["slot"] = c.element;
    if (!c.before.empty() || !c.after.empty()) {
      o["before"] = utf8(c.before);
      o["after"] = utf8(c.after);
    }
    o["line"] = utf8(c.line);
    changes.push_back(o);
  }
  doc["changes"] = changes;
  // The names a and b go in unconverted and may not be UTF-8. With the replace handler bad bytes
  // become U+FFFD, where the default would throw.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
