// DAGFILE: the save tree of one save slot (a header, up to 2000 typed records
// and the bytes after them), its item and character records decoded field by
// field. The catalogue that prices the items is in catalogue.h, the copy of
// what was loaded in snapshot.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/common/catalogue.h"
#include "platform/pc.h"

// ---- Container ----------------------------------------------------------

constexpr int16_t MAX_RECORDS = 2000;
constexpr int HEADER_SIZE = 19;
// Extra bytes must stay below this count.
constexpr uint32_t MAX_EXTRA_SIZE = 65535;

// Load flags: which records are decoded into their objects.
constexpr short DF_LOAD_ALL = 1;         // every record but the type-7 one
constexpr short DF_LOAD_CHARACTERS = 2;  // type 3
constexpr short DF_LOAD_ITEMS = 4;       // type 2
// What the editor decodes: the records it shows and the one it prices with.
constexpr short DF_LOAD_ITEMS_AND_CHARACTERS = DF_LOAD_ITEMS | DF_LOAD_CHARACTERS;

// Record types with a meaning of their own.
constexpr int8_t RECORD_ITEM = 2;
constexpr int8_t RECORD_CHARACTER = 3;
constexpr int8_t RECORD_LAST = 7;

// Values of df_err_code; each indexes its text in df_err_msg.
constexpr int16_t DF_ERR_NONE = 0;
constexpr int16_t DF_ERR_NOT_OPEN = 1;          // no file, or no stream
constexpr int16_t DF_ERR_RECORD_SIZE = 2;       // a raw record under 5 bytes
constexpr int16_t DF_ERR_PAST_EOF = 3;          // the file ends too soon
constexpr int16_t DF_ERR_WRITE = 4;             // any write or read of a save
constexpr int16_t DF_ERR_NO_DATA = 5;           // a raw record with nothing in memory
constexpr int16_t DF_ERR_RECORD_POSITION = 6;   // no record at that index
constexpr int16_t DF_ERR_TOO_MUCH_EXTRA = 7;    // extra bytes of MAX_EXTRA_SIZE or more
// Codes 8 to 10 keep their texts in df_err_msg although no operation sets
// them: the design numbered them so, and later codes keep their numbers.
constexpr int16_t DF_ERR_CHANGED_WHILE_READ = 11;  // the tree changed during its own load
constexpr int16_t DF_NUM_ERRORS = 12;
extern int16_t df_err_code;
extern const char* const df_err_msg[DF_NUM_ERRORS];

// A save-tree record; the only class of records that are neither items nor
// characters. A record that is not decoded holds no bytes of the file, only
// where its body lies.
class BASE_RECORD {
 public:
  int16_t loaded;        // 1 once load_record decoded the body
  int64_t file_offset;   // first body byte in the file loaded from
  uint32_t size;         // the length field: type byte and body
  int16_t zero_count;    // zero prefixes before the length, 0 or 1
  int8_t type;           // 0xFF also for the end marker
  uint8_t* data;         // raw bytes in memory (the body, or the remainder)
  uint16_t data_size;
  // 1 for the zero-length end marker, which has no type byte: a record whose
  // own type byte is 0xFF keeps that byte when it is written back.
  int16_t end_marker;

  BASE_RECORD();
  // The body from `body`, of which `available` bytes are there (fewer than
  // the record's where the file ends inside it); null: no file.
  virtual short load_record(const uint8_t* body, uint32_t available);
  virtual short save_record(FILE* stream);
  // The decoded fields as the file holds them, into `out` (room for
  // MAX_DECODED_SIZE bytes); their count, 0 for a record without fields.
  virtual uint32_t encode_fields(uint8_t* out) const;
  // The decoded fields set from bytes laid out as encode_fields writes them.
  virtual void decode_fields(const uint8_t* in);
  // Virtual: the container releases every record through this class.
  virtual ~BASE_RECORD();
  void destroy();

  // Record objects live on the program's guarded heap; null when it is full.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
};

class DAG_FILE {
 public:
  uint8_t header[HEADER_SIZE];
  BASE_RECORD* records[MAX_RECORDS];
  int16_t num_records;
  uint8_t* extra_data;
  uint16_t extra_size;
  // The file of the last successful load, from the descriptor it was read
  // through: what a save checks before copying records from that file.
  pc::FileStamp stamp;
  // That file itself, held from its load until the next one: the save
  // copies the undecoded records from it and works on its folders.
  pc::HeldTree* held;
  // Another held file whose records are in memory in place of the held
  // file's (load_in_place), which a save then copies the undecoded records
  // from; not owned. Null after every load of the held file.
  pc::HeldTree* source;

  DAG_FILE();
  ~DAG_FILE();
  // As destroy, the records freed at the next idle poll.
  void retire();
  void destroy();
  // Resolves `path` once and holds the file; a failure keeps the held tree.
  short load(const char* path, const short flags);
  // Loads the held file again (after a save it is the new one).
  short reload(const short flags);
  // Loads `file`'s records in place of the held file's, which stays the
  // tree that saves replace; a failure leaves nothing of either loaded.
  short load_in_place(pc::HeldTree* file, const short flags);
  // The file the records in memory were read from.
  pc::HeldTree* records_file() const { return source ? source : held; }
  // Loads into this container, one that holds no tree of its own, the
  // sealed new file of `tree` (pc::tree_new_file_load_stream) while the new
  // file's sync runs, or with `new_file` false the file `tree` holds; the
  // container holding `tree` takes it with take_reload once the new file
  // has replaced the tree.
  short load_for(pc::HeldTree* tree, bool new_file, const short flags);
  // The header, records and extra bytes of `reloaded` (the load_for of this
  // container's held tree, whose new file is now the tree) become this
  // container's, with the held file's stamp; `reloaded` gets the former ones.
  void take_reload(DAG_FILE& reloaded);
  // `source_path` must be the file loaded, unchanged; `target_path` another file.
  short save(const char* source_path, const char* target_path, const short flags);
  // The tree into the held tree's new file (pc::tree_new_file), undecoded
  // records copied from the loaded file's descriptor; sealed on success.
  short save_new_file(const short flags);
  // The tree into a new file `name` made exclusively in the slot folder,
  // undecoded records from the loaded file's descriptor; synced and closed.
  short save_beside(const char* name, const short flags);
  // The same under a unique temporary name of ours made from `kind`
  // (pc::tree_create_temporary_beside), given back in `name`.
  short save_temporary_beside(const char* kind, char* name, size_t name_size, const short flags);
  short del_record(const short index);

 private:
  short write_beside(FILE* target, const short flags);
  short load_held(pc::HeldTree* tree, const short flags, bool new_file = false);
  // The steps of load after the header; DF_ERR_NONE or the code it fails with.
  int16_t load_records(FILE* f, const int64_t file_size, const short flags, int64_t* end);
  int16_t load_extra(FILE* f, const int64_t file_size, const int64_t at);
};

extern DAG_FILE dagfile;

// ---- Records --------------------------------------------------------------

// Body bytes decoded into fields; a shorter record is carried along undecoded.
constexpr uint32_t ITEM_DECODED_SIZE = 177;
constexpr uint32_t CHAR_DECODED_SIZE = 207;
constexpr uint32_t MAX_DECODED_SIZE = CHAR_DECODED_SIZE;

constexpr int ITEM_NAME_SIZE = 32;
constexpr int NUM_ENCHANTMENTS = 10;
constexpr int32_t EMPTY_ENCHANTMENT = -1;  // both halves 0xFFFF

// Where the decoded fields lie in a record's body (from the byte after the
// type byte); numbers are stored least significant byte first.
namespace item_offset {
constexpr uint32_t header1 = 0;  // 30 bytes
constexpr uint32_t header_word = 30;
constexpr uint32_t header2 = 32;       // 22 bytes
constexpr uint32_t header_longs = 54;  // 4 x 32-bit
constexpr uint32_t name = 70;          // ITEM_NAME_SIZE bytes
constexpr uint32_t group = 102;
constexpr uint32_t subgroup = 104;
constexpr uint32_t cost = 106;
constexpr uint32_t word_110 = 110;
constexpr uint32_t byte_112 = 112;
constexpr uint32_t byte_113 = 113;
constexpr uint32_t uses = 114;
constexpr uint32_t max_uses = 116;
constexpr uint32_t word_118 = 118;
constexpr uint32_t picture = 120;
constexpr uint32_t picture2 = 122;
constexpr uint32_t material = 124;
constexpr uint32_t construction = 125;
constexpr uint32_t color = 126;
constexpr uint32_t weight = 127;
constexpr uint32_t byte_128 = 128;
constexpr uint32_t word_129 = 129;
constexpr uint32_t enchantment_points = 131;
constexpr uint32_t long_133 = 133;
constexpr uint32_t enchantments = 137;  // NUM_ENCHANTMENTS x 32-bit
static_assert(enchantments + 4 * NUM_ENCHANTMENTS == ITEM_DECODED_SIZE);
}  // namespace item_offset

namespace char_offset {
constexpr uint32_t record_header = 0;  // 70 bytes
constexpr uint32_t name = 70;          // ITEM_NAME_SIZE bytes
constexpr uint32_t stats = 102;        // 8 x 16-bit
constexpr uint32_t char_bytes = 118;   // 85 bytes
constexpr uint32_t gold = 203;
static_assert(gold + 4 == CHAR_DECODED_SIZE);
}  // namespace char_offset

// Little-endian numbers of the layout, for the records and the tools that
// build trees.
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A record's name as text: the name may fill all 32 bytes with no terminator.
struct NameText {
  char text[ITEM_NAME_SIZE + 1];
  explicit NameText(const char* name) {
    memcpy(text, name, ITEM_NAME_SIZE);
    text[ITEM_NAME_SIZE] = '\0';
  }
};

class CHAR_RECORD : public BASE_RECORD {
 public:
  uint8_t record_header[70] = {};
  char name[ITEM_NAME_SIZE] = {};  // may fill all 32 bytes, no terminator
  int16_t stats[8] = {};
  uint8_t char_bytes[85] = {};
  int32_t gold = 0;

  short load_record(const uint8_t* body, uint32_t available) override;
  short save_record(FILE* stream) override;
  uint32_t encode_fields(uint8_t* out) const override;
  void decode_fields(const uint8_t* in) override;
  ~CHAR_RECORD() override;
};

class ITEM_RECORD : public BASE_RECORD {
 public:
  uint8_t header1[30] = {};
  uint16_t header_word = 0;
  uint8_t header2[22] = {};
  uint32_t header_longs[4] = {};
  char name[ITEM_NAME_SIZE] = {};  // may fill all 32 bytes, no terminator
  int16_t group = 0;
  int16_t subgroup = 0;
  int32_t cost = 0;
  uint16_t word_110 = 0;
  uint8_t byte_112 = 0;
  uint8_t byte_113 = 0;
  int16_t uses = 0;
  int16_t max_uses = 0;
  uint16_t word_118 = 0;
  uint16_t picture = 0;
  uint16_t picture2 = 0;
  int8_t material = 0;
  int8_t construction = 0;
  int8_t color = 0;
  int8_t weight = 0;  // quarters
  uint8_t byte_128 = 0;
  uint16_t word_129 = 0;
  int16_t enchantment_points = 0;
  uint32_t long_133 = 0;
  int32_t enchantments[NUM_ENCHANTMENTS] = {};  // kind low 16 bits, param high

  short load_record(const uint8_t* body, uint32_t available) override;
  short save_record(FILE* stream) override;
  uint32_t encode_fields(uint8_t* out) const override;
  void decode_fields(const uint8_t* in) override;
  virtual int32_t compute_cost();
  ~ITEM_RECORD() override;
};

// ---- Record layouts -----------------------------------------------------------

// Where one decoded field lies in a record's body and in its object: `count`
// numbers of `width` bytes each (1, 2 or 4; a byte block is `count` bytes
// of width 1), least significant byte first in the body.
struct FieldLayout {
  // The row's name, its enum value (ItemField, CharField): a table lists its
  // rows in the order of their names, which the compiler checks.
  uint8_t name;
  uint32_t offset;  // in the body, from the byte after the type byte
  uint8_t width;
  uint8_t count;
  bool is_signed;
  // The field's first element in `record`, which is of the layout's class.
  uint8_t* (*member)(BASE_RECORD& record);
};

template <class Record, auto Member>
uint8_t* member_bytes(BASE_RECORD& record) {
  return reinterpret_cast<uint8_t*>(&(static_cast<Record&>(record).*Member));
}

// An item record's decoded fields in body order; each names its row of
// item_layout.
enum class ItemField : uint8_t {
  header1, header_word, header2, header_longs, name, group, subgroup, cost, word_110,
  byte_112, byte_113, uses, max_uses, word_118, picture, picture2, material, construction,
  color, weight, byte_128, word_129, enchantment_points, long_133, enchantments, kCount
};

// A layout row of `Record`'s `Member`, named by its enum value `name`.
template <class Record, auto Member, class Name>
constexpr FieldLayout layout_row(Name name, uint32_t offset, uint8_t width, uint8_t count,
                                 bool is_signed) {
  return {uint8_t(name), offset, width, count, is_signed, member_bytes<Record, Member>};
}

// A row by its one name: the member, the enum value and the offset.
#define ITEM_ROW(field, ...) \
  layout_row<ITEM_RECORD, &ITEM_RECORD::field>(ItemField::field, item_offset::field, __VA_ARGS__)
inline constexpr FieldLayout item_layout[size_t(ItemField::kCount)] = {
    ITEM_ROW(header1, 1, 30, false),
    ITEM_ROW(header_word, 2, 1, false),
    ITEM_ROW(header2, 1, 22, false),
    ITEM_ROW(header_longs, 4, 4, false),
    ITEM_ROW(name, 1, ITEM_NAME_SIZE, false),
    ITEM_ROW(group, 2, 1, true),
    ITEM_ROW(subgroup, 2, 1, true),
    ITEM_ROW(cost, 4, 1, true),
    ITEM_ROW(word_110, 2, 1, false),
    ITEM_ROW(byte_112, 1, 1, false),
    ITEM_ROW(byte_113, 1, 1, false),
    ITEM_ROW(uses, 2, 1, true),
    ITEM_ROW(max_uses, 2, 1, true),
    ITEM_ROW(word_118, 2, 1, false),
    ITEM_ROW(picture, 2, 1, false),
    ITEM_ROW(picture2, 2, 1, false),
    ITEM_ROW(material, 1, 1, true),
    ITEM_ROW(construction, 1, 1, true),
    ITEM_ROW(color, 1, 1, true),
    ITEM_ROW(weight, 1, 1, true),
    ITEM_ROW(byte_128, 1, 1, false),
    ITEM_ROW(word_129, 2, 1, false),
    ITEM_ROW(enchantment_points, 2, 1, true),
    ITEM_ROW(long_133, 4, 1, false),
    ITEM_ROW(enchantments, 4, NUM_ENCHANTMENTS, true),
};

// A character record's decoded fields in body order, each naming its row of
// char_layout.
enum class CharField : uint8_t { record_header, name, stats, char_bytes, gold, kCount };

#define CHAR_ROW(field, ...) \
  layout_row<CHAR_RECORD, &CHAR_RECORD::field>(CharField::field, char_offset::field, __VA_ARGS__)
inline constexpr FieldLayout char_layout[size_t(CharField::kCount)] = {
    CHAR_ROW(record_header, 1, 70, false),
    CHAR_ROW(name, 1, ITEM_NAME_SIZE, false),
    CHAR_ROW(stats, 2, 8, true),
    CHAR_ROW(char_bytes, 1, 85, false),
    CHAR_ROW(gold, 4, 1, true),
};
#undef ITEM_ROW
#undef CHAR_ROW

// Row i of a layout is the one named i: a name the enum moved, or a row
// left out (zero-filled), fails the build instead of showing another field.
template <size_t N>
constexpr bool rows_in_name_order(const FieldLayout (&layout)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (layout[i].name != i || layout[i].width == 0) return false;
  return true;
}
static_assert(rows_in_name_order(item_layout), "item_layout rows out of ItemField order");
static_assert(rows_in_name_order(char_layout), "char_layout rows out of CharField order");

inline const FieldLayout& layout_of(ItemField field) { return item_layout[size_t(field)]; }
inline const FieldLayout& layout_of(CharField field) { return char_layout[size_t(field)]; }

// Element `element` of a numeric field of `record`, with the field's sign.
int64_t field_value(const BASE_RECORD& record, const FieldLayout& field, int element = 0);
// Sets it to the low bytes of `value` (the field's width).
void set_field_value(BASE_RECORD& record, const FieldLayout& field, int element, int64_t value);

// ---- Lookups in dagfile ---------------------------------------------------------

// The record at `index` of dagfile when it is of `type` and was decoded by
// the load, else null.
BASE_RECORD* decoded_record(int16_t index, int8_t type);
// The index of dagfile's first decoded character record, -1 when none is.
int16_t find_char();
