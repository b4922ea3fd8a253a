// The save tree: loading and saving it record by record (undecoded bodies
// are copied from the file loaded), the item and character records' fields.
#include "game/common/dagfile.h"

#include <cstring>
#include <utility>

#include "common/fileutil.h"
#include "common/genutil.h"
#include "platform/pc.h"

int16_t df_err_code = DF_ERR_NONE;

const char* const df_err_msg[DF_NUM_ERRORS] = {
    "No error",
    "File not open or was not found",
    "Invalid record size received",
    "Read past End-of-File",
    "Failed writing data to file",
    "No data to save, NULL pointers found",
    "Invalid record position received",
    "Too much unknown data in file",
    "Exceeded maximum number of allowed records",
    "Input exceeded the maximum of 64kb",
    "File is not an AMD type",
    "File changed on disk while it was read",
};

DAG_FILE dagfile;

namespace {

// Undecoded records are copied through a block of at most this many bytes:
// large enough that the held tree reads it straight from the file and the
// stream hands it straight to write(2), no copy between.
constexpr uint32_t kCopyBlock = 1 << 18;
// Stream buffers large enough that stepping from one record's body to the
// next stays inside the buffer instead of costing a seek and a read each.
// (glibc keeps its 4 KiB default unless it is handed a buffer.) Loads and
// saves never overlap, and each closes its streams before it returns.
constexpr size_t kStreamBuffer = 65536;
char source_buffer[kStreamBuffer];  // a path's stream; a held tree's reads itself
char target_buffer[kStreamBuffer];

bool write_block(FILE* stream, const void* bytes, size_t count) {
  return count == 0 || fwrite(bytes, 1, count, stream) == count;
}

bool write_length(FILE* stream, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    if (fputc(int(uint8_t(value >> (8 * i))), stream) == EOF) return false;
  return true;
}

// The leading `n` bytes of a record's body that its fields are decoded
// from. Without a file, code 1; a record too short for them or a file that
// ends inside them leaves the code alone.
bool has_decoded_part(const BASE_RECORD& record, const uint8_t* body, uint32_t available, uint32_t n) {
  if (!body) {
    df_err_code = DF_ERR_NOT_OPEN;
    return false;
  }
  return record.size >= n + 1 && available >= n;
}

// The remainder after a decoded part, kept in `data`; false when the record
// is too short for the part, the remainder reaches 64 KiB, or the file ends
// inside it.
bool take_remainder(BASE_RECORD* record, const uint8_t* body, uint32_t available, uint32_t decoded) {
  if (record->size < decoded + 1) return false;
  uint32_t rest = record->size - 1 - decoded;
  if (rest > 0xFFFF) return false;
  record->data = static_cast<uint8_t*>(create_ptr(uint16_t(rest), record->data));
  record->data_size = uint16_t(rest);
  if (rest == 0) return true;
  if (available - decoded < rest) return false;
  memcpy(record->data, body + decoded, rest);
  return true;
}

bool write_remainder(const BASE_RECORD* record, FILE* stream) {
  return record->data_size == 0 || !record->data ||
         write_block(stream, record->data, record->data_size);
}

// A decoded record's body: its fields encoded, then the remainder. Without a
// stream, code 1; a failed write leaves the code alone.
bool write_decoded_body(const BASE_RECORD& record, FILE* stream) {
  if (!stream) {
    df_err_code = DF_ERR_NOT_OPEN;
    return false;
  }
  uint8_t b[MAX_DECODED_SIZE];
  const uint32_t n = record.encode_fields(b);
  return write_block(stream, b, n) && write_remainder(&record, stream);
}

// The rows of a layout cover its decoded part, each field right after the
// one before it: a gap or an overlap would lose bytes or mix two fields.
template <size_t N>
constexpr bool tiles(const FieldLayout (&layout)[N], uint32_t size) {
  uint32_t next = 0;
  for (const FieldLayout& f : layout) {
    if (f.offset != next || (f.width != 1 && f.width != 2 && f.width != 4) || f.count == 0)
      return false;
    next += uint32_t(f.width) * f.count;
  }
  return next == size;
}
static_assert(tiles(item_layout, ITEM_DECODED_SIZE));
static_assert(tiles(char_layout, CHAR_DECODED_SIZE));

// Only read through: the layout's member hook takes a record it may write.
const uint8_t* member_of(const BASE_RECORD& record, const FieldLayout& field) {
  return field.member(const_cast<BASE_RECORD&>(record));
}

uint32_t element(const uint8_t* p, uint8_t width) {
  switch (width) {
    case 1: return *p;
    case 2: return get16(p);
    default: return get32(p);
  }
}

void put_element(uint8_t* p, uint8_t width, uint32_t value) {
  switch (width) {
    case 1: *p = uint8_t(value); break;
    case 2: put16(p, uint16_t(value)); break;
    default: put32(p, value); break;
  }
}

// A member's element as the host holds it, as an unsigned number of its width.
uint32_t host_element(const uint8_t* member, uint8_t width) {
  uint8_t one;
  uint16_t two;
  uint32_t four;
  switch (width) {
    case 1: memcpy(&one, member, 1); return one;
    case 2: memcpy(&two, member, 2); return two;
    default: memcpy(&four, member, 4); return four;
  }
}

void put_host_element(uint8_t* member, uint8_t width, uint32_t value) {
  const uint8_t one = uint8_t(value);
  const uint16_t two = uint16_t(value);
  switch (width) {
    case 1: memcpy(member, &one, 1); break;
    case 2: memcpy(member, &two, 2); break;
    default: memcpy(member, &value, 4); break;
  }
}

// Bytes and byte blocks are copied whole; numbers element by element.
template <size_t N>
void decode_layout(BASE_RECORD& record, const FieldLayout (&layout)[N], const uint8_t* b) {
  for (const FieldLayout& f : layout) {
    uint8_t* member = f.member(record);
    if (f.width == 1) {
      memcpy(member, b + f.offset, f.count);
      continue;
    }
    for (int i = 0; i < f.count; ++i)
      put_host_element(member + i * f.width, f.width, element(b + f.offset + i * f.width, f.width));
  }
}

template <size_t N>
void encode_layout(const BASE_RECORD& record, const FieldLayout (&layout)[N], uint8_t* b) {
  for (const FieldLayout& f : layout) {
    const uint8_t* member = member_of(record, f);
    if (f.width == 1) {
      memcpy(b + f.offset, member, f.count);
      continue;
    }
    for (int i = 0; i < f.count; ++i)
      put_element(b + f.offset + i * f.width, f.width, host_element(member + i * f.width, f.width));
  }
}

BASE_RECORD* new_record(int8_t type) {
  BASE_RECORD* record;
  if (type == RECORD_ITEM) {
    record = new (std::nothrow) ITEM_RECORD;
    if (!record)
      bug("Could not allocate memory for pointer!", "DAG_FILE::load() - records[] (*ITEM_RECORD = %d)",
          int(sizeof(ITEM_RECORD)));
  } else if (type == RECORD_CHARACTER) {
    record = new (std::nothrow) CHAR_RECORD;
    if (!record)
      bug("Could not allocate memory for pointer!", "DAG_FILE::load() - records[] (*CHAR_RECORD = %d)",
          int(sizeof(CHAR_RECORD)));
  } else {
    record = new (std::nothrow) BASE_RECORD;
    if (!record)
      bug("Could not allocate memory for pointer!", "DAG_FILE::load() - records[] (*BASE_RECORD = %d)",
          int(sizeof(BASE_RECORD)));
  }
  return record;
}

bool wants_decode(const BASE_RECORD* record, short flags) {
  if (flags == 0 || record->type == RECORD_LAST) return false;
  // Items and characters too short for their fields are carried along as
  // they are, never read into the record that follows.
  if (record->type == RECORD_ITEM)
    return (flags & (DF_LOAD_ALL | DF_LOAD_ITEMS)) && record->size > ITEM_DECODED_SIZE;
  if (record->type == RECORD_CHARACTER)
    return (flags & (DF_LOAD_ALL | DF_LOAD_CHARACTERS)) && record->size > CHAR_DECODED_SIZE;
  return (flags & DF_LOAD_ALL) != 0;  // the end marker too, which then fails
}

// Where the record's head began in the file it was loaded from, and where
// its body ends.
int64_t head_start(const BASE_RECORD& record) { return record.file_offset - 4 * record.zero_count - 5; }
int64_t body_end(const BASE_RECORD& record) { return record.file_offset + int64_t(record.size) - 1; }

// What comes before a record's body: its length (the type byte and the
// body), an optional zero prefix before it, and its type byte, which the
// zero-length end marker does not have.
struct RecordHead {
  uint32_t length = 0;
  int16_t zero_count = 0;
  bool end_marker = false;
  int8_t type = -1;
};

// A record's head at `at` of the load's file; false when the file ends
// inside it.
bool read_record_head(FILE* f, int64_t at, RecordHead* head) {
  size_t got = 0;
  const uint8_t* b = pc::tree_load_span(f, at, 9, &got);
  if (got < 4) return false;
  uint32_t length = get32(b);
  size_t used = 4;
  int16_t zero_count = 0;
  bool end_marker = false;
  if (length == 0) {
    if (got < 8) return false;
    zero_count = 1;
    length = get32(b + 4);
    used = 8;
    end_marker = length == 0;
  }
  int8_t type = -1;
  if (!end_marker) {
    if (got < used + 1) return false;
    type = int8_t(b[used]);
  }
  *head = {length, zero_count, end_marker, type};
  return true;
}

// The most of a body a record decodes: its fields and a remainder below
// 64 KiB, or a whole body below 64 KiB.
constexpr uint32_t kLongestDecodedBody = MAX_DECODED_SIZE + 0xFFFF;
static_assert(kLongestDecodedBody <= pc::kTreeSpanLimit);

// Decodes the body of a record whose head was just read, or steps over it;
// `*next` is where the next record or the extra bytes begin, and
// `list_ends` is set by the records after which only extra bytes follow.
// DF_ERR_NONE, or the code the load fails with.
int16_t read_body(BASE_RECORD* record, FILE* f, int64_t file_size, short flags, bool* list_ends, int64_t* next) {
  *next = body_end(*record);
  if (wants_decode(record, flags)) {
    static const uint8_t kNone = 0;  // a file that ends where the body begins
    const uint32_t wanted = record->size - 1 < kLongestDecodedBody ? record->size - 1 : kLongestDecodedBody;
    size_t got = 0;
    const uint8_t* body = record->size > 1 ? pc::tree_load_span(f, record->file_offset, wanted, &got) : nullptr;
    if (!record->load_record(body ? body : &kNone, uint32_t(got)))
      return df_err_code ? df_err_code : DF_ERR_PAST_EOF;
  } else if (record->end_marker) {
    *next = record->file_offset;
    *list_ends = true;
  } else if (record->type == RECORD_LAST) {
    *next = record->file_offset - 1;  // its type byte is the first extra byte
    *list_ends = true;
  } else {
    if (*next > file_size) return DF_ERR_PAST_EOF;
    record->data_size = 0;
  }
  return DF_ERR_NONE;
}

// Where the bodies of undecoded records are read from: a stream opened on
// a path, or the held tree's own descriptor.
struct BodySource {
  FILE* stream;
  pc::HeldTree* tree;
  bool read(int64_t offset, uint8_t* block, size_t n, bool sequential) const {
    if (tree) return pc::tree_read_at(tree, offset, block, n) == 0;
    if (!sequential && fseeko(stream, off_t(offset), SEEK_SET) != 0) return false;
    return fread(block, 1, n, stream) == n;
  }
};

// Copies `count` bytes from `offset` in `source` to the target's position.
bool copy_body(const BodySource& source, FILE* target, int64_t offset, int64_t count) {
  if (count <= 0) return true;
  const size_t block_size = size_t(count < kCopyBlock ? count : kCopyBlock);
  auto* block = static_cast<uint8_t*>(pc::heap_alloc(block_size));
  if (!block)
    bug("Could not allocate memory for pointer!", "copy_body() - block (%lu)", (unsigned long)block_size);
  bool ok = true;
  for (bool first = true; ok && count > 0; first = false) {
    size_t n = count < int64_t(block_size) ? size_t(count) : block_size;
    ok = source.read(offset, block, n, !first) && write_block(target, block, n);
    offset += int64_t(n);
    count -= int64_t(n);
  }
  pc::heap_free(block);
  return ok;
}

// A record written back exactly as it stands in the file it was loaded
// from, head and body: one not decoded (or every record, with flags 0), but
// never the end marker or a last record, whose heads are cut short.
bool copied_whole(const BASE_RECORD* record, short flags) {
  return record && (flags == 0 || !record->loaded) && !record->end_marker && record->type != RECORD_LAST &&
         record->size > 0 && record->file_offset >= HEADER_SIZE + 5;
}


// Header, records and extra bytes into `target`, flushed and, with `sync`,
// synced; the stream stays open.
bool write_tree(const DAG_FILE& tree, const BodySource& source, FILE* target, short flags, bool sync) {
  static const uint8_t zeros[4] = {0, 0, 0, 0};
  bool ok = write_block(target, tree.header, HEADER_SIZE);
  for (int16_t i = 0; ok && i < tree.num_records; ++i) {
    BASE_RECORD* record = tree.records[i];
    if (!record) continue;
    if (copied_whole(record, flags)) {
      // Records that lay side by side in the file go on as one copy.
      int16_t last = i;
      while (last + 1 < tree.num_records && copied_whole(tree.records[last + 1], flags) &&
             head_start(*tree.records[last + 1]) == body_end(*tree.records[last]))
        ++last;
      ok = copy_body(source, target, head_start(*record), body_end(*tree.records[last]) - head_start(*record));
      i = last;
      continue;
    }
    for (int16_t z = 0; ok && z < record->zero_count; ++z) ok = write_block(target, zeros, 4);
    ok = ok && write_length(target, record->size);
    if (!ok) break;
    if (record->type == RECORD_LAST) break;  // its type byte is the first extra byte
    if (!record->end_marker) ok = fputc(int(uint8_t(record->type)), target) != EOF;
    if (!ok) break;
    if (flags == 0 || !record->loaded)
      ok = copy_body(source, target, record->file_offset, record->size ? record->size - 1 : 0);
    else
      ok = record->save_record(target) != 0;
  }
  ok = ok && write_block(target, tree.extra_data, tree.extra_data ? tree.extra_size : 0);
  // A full disk shows only at the flush, the sync or the close.
  return ok && fflush(target) == 0 && (!sync || pc::file_sync(target) == 0);
}

}  // namespace

// ---- BASE_RECORD --------------------------------------------------------------

BASE_RECORD::BASE_RECORD()
    : loaded(0), file_offset(0), size(0), zero_count(0), type(0), data(nullptr), data_size(0),
      end_marker(0) {}

BASE_RECORD::~BASE_RECORD() { destroy(); }

void BASE_RECORD::destroy() {
  free_ptr(data);
  data = nullptr;
  data_size = 0;
  loaded = 0;
  file_offset = 0;
  size = 0;
  zero_count = 0;
  type = 0;
  end_marker = 0;
}

void* BASE_RECORD::operator new(size_t size, const std::nothrow_t&) noexcept {
  return pc::heap_alloc(size);
}

void BASE_RECORD::operator delete(void* block) noexcept { pc::heap_free(block); }

short BASE_RECORD::load_record(const uint8_t* body, uint32_t available) {
  if (!body) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  if (size < 5) {
    write_log_entry("Invalid field size of %d received (Offset = %lu)!", int(size), (unsigned long)file_offset);
    df_err_code = DF_ERR_RECORD_SIZE;
    return 0;
  }
  // The whole body is held, with a 16-bit count.
  if (size - 1 > 0xFFFF) {
    df_err_code = DF_ERR_PAST_EOF;
    return 0;
  }
  data_size = uint16_t(size - 1);
  data = static_cast<uint8_t*>(create_ptr(data_size, data));
  if (available < data_size) {
    write_log_entry("Read past EOF");
    df_err_code = DF_ERR_PAST_EOF;
    return 0;
  }
  memcpy(data, body, data_size);
  loaded = 1;
  df_err_code = DF_ERR_NONE;
  return 1;
}

short BASE_RECORD::save_record(FILE* stream) {
  if (!stream) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  if (!data || data_size == 0) {
    df_err_code = DF_ERR_NO_DATA;
    return 1;
  }
  if (!write_block(stream, data, data_size)) {
    df_err_code = DF_ERR_WRITE;
    return 0;
  }
  df_err_code = DF_ERR_NONE;
  return 1;
}

uint32_t BASE_RECORD::encode_fields(uint8_t*) const { return 0; }

void BASE_RECORD::decode_fields(const uint8_t*) {}

// ---- CHAR_RECORD --------------------------------------------------------------

CHAR_RECORD::~CHAR_RECORD() = default;

short CHAR_RECORD::load_record(const uint8_t* body, uint32_t available) {
  if (!has_decoded_part(*this, body, available, CHAR_DECODED_SIZE)) {
    if (body) df_err_code = DF_ERR_PAST_EOF;
    return 0;
  }
  decode_fields(body);
  write_log_entry("Found Character '%s', Gold = %ld", NameText(name).text, long(gold));
  if (!take_remainder(this, body, available, CHAR_DECODED_SIZE)) {
    df_err_code = DF_ERR_PAST_EOF;
    return 0;
  }
  loaded = 1;
  return 1;
}

void CHAR_RECORD::decode_fields(const uint8_t* b) { decode_layout(*this, char_layout, b); }

uint32_t CHAR_RECORD::encode_fields(uint8_t* b) const {
  encode_layout(*this, char_layout, b);
  return CHAR_DECODED_SIZE;
}

short CHAR_RECORD::save_record(FILE* stream) {
  if (!write_decoded_body(*this, stream)) {
    if (stream) df_err_code = DF_ERR_WRITE;
    return 0;
  }
  df_err_code = DF_ERR_NONE;
  return 1;
}

// ---- ITEM_RECORD --------------------------------------------------------------

ITEM_RECORD::~ITEM_RECORD() = default;

// A record too short or cut leaves the code to the container.
short ITEM_RECORD::load_record(const uint8_t* body, uint32_t available) {
  if (!has_decoded_part(*this, body, available, ITEM_DECODED_SIZE)) return 0;
  decode_fields(body);
  if (!take_remainder(this, body, available, ITEM_DECODED_SIZE)) return 0;
  loaded = 1;
  return 1;
}

void ITEM_RECORD::decode_fields(const uint8_t* b) { decode_layout(*this, item_layout, b); }

uint32_t ITEM_RECORD::encode_fields(uint8_t* b) const {
  encode_layout(*this, item_layout, b);
  return ITEM_DECODED_SIZE;
}

// A failed write leaves the code to the container.
short ITEM_RECORD::save_record(FILE* stream) { return write_decoded_body(*this, stream) ? 1 : 0; }

// ---- DAG_FILE ---------------------------------------------------------------

DAG_FILE::DAG_FILE()
    : header{}, records{}, num_records(0), extra_data(nullptr), extra_size(0), stamp{}, held(nullptr),
      source(nullptr) {}

DAG_FILE::~DAG_FILE() {
  destroy();
  pc::tree_release(held);
  held = nullptr;
}

namespace {

// The records of the tree a load replaced, freed once the player has the
// new one on the screen, or at the next load.
std::vector<BASE_RECORD*>& retired_records() {
  static auto* r = new std::vector<BASE_RECORD*>;
  return *r;
}

void free_retired_records() {
  for (BASE_RECORD* record : retired_records()) delete record;
  retired_records().clear();
}

}  // namespace

void DAG_FILE::retire() {
  // A caller that never goes idle (a command, the fuzz target) holds at
  // most the one tree before this one.
  free_retired_records();
  for (int16_t i = 0; i < num_records; ++i) {
    if (records[i]) retired_records().push_back(records[i]);
    records[i] = nullptr;
  }
  if (!retired_records().empty()) pc::when_idle(free_retired_records);
  destroy();
}

void DAG_FILE::destroy() {
  for (BASE_RECORD*& record : records) {
    delete record;
    record = nullptr;
  }
  num_records = 0;
  free_ptr(extra_data);
  extra_data = nullptr;
  extra_size = 0;
}

short DAG_FILE::load(const char* path, const short flags) {
  write_log_entry("Attempting to open file '%s' in mode '%s'", path, "rb");
  pc::HeldTree* tree = pc::tree_hold(path);
  if (!tree) {
    write_log_entry("     Failed to open file %s, Mem = %ld (%d)", path,
                    long(int32_t(pc::heap_free_bytes())), pc::heap_check());
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  // The tree read last stays held whatever this load leaves in the records:
  // the editor saves nothing until a load succeeds.
  pc::tree_release(held);
  held = tree;
  source = nullptr;
  return load_held(tree, flags);
}

short DAG_FILE::reload(const short flags) {
  if (!held) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  source = nullptr;
  return load_held(held, flags);
}

short DAG_FILE::load_in_place(pc::HeldTree* file, const short flags) {
  source = nullptr;
  if (!held || !file) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  if (!load_held(file, flags)) {
    destroy();
    return 0;
  }
  source = file;
  return 1;
}

short DAG_FILE::load_for(pc::HeldTree* tree, bool new_file, const short flags) {
  return load_held(tree, flags, new_file);
}

void DAG_FILE::take_reload(DAG_FILE& reloaded) {
  std::swap(header, reloaded.header);
  std::swap(records, reloaded.records);
  std::swap(num_records, reloaded.num_records);
  std::swap(extra_data, reloaded.extra_data);
  std::swap(extra_size, reloaded.extra_size);
  // Read from the held file: no other file's records are kept now.
  source = nullptr;
  reloaded.source = nullptr;
  stamp = pc::tree_stamp(held);
}

short DAG_FILE::load_held(pc::HeldTree* tree, const short flags, bool new_file) {
  FILE* f = new_file ? pc::tree_new_file_load_stream(tree) : pc::tree_load_stream(tree);
  if (!f) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  retire();
  df_err_code = DF_ERR_NONE;
  auto fail = [f](int16_t code) -> short {
    df_err_code = code;
    pc::file_close(f);
    return 0;
  };

  const int64_t file_size = get_filesize(f);
  if (file_size < 0) return fail(DF_ERR_PAST_EOF);
  size_t got = 0;
  const uint8_t* head = pc::tree_load_span(f, 0, HEADER_SIZE, &got);
  if (got != size_t(HEADER_SIZE)) return fail(DF_ERR_PAST_EOF);
  memcpy(header, head, HEADER_SIZE);
  int64_t end = HEADER_SIZE;
  if (int16_t code = load_records(f, file_size, flags, &end)) return fail(code);
  if (int16_t code = load_extra(f, file_size, end)) return fail(code);
  write_log_entry("%u bytes left in file", unsigned(extra_size));
  // Stamped before the first byte was read and compared after the last: a
  // file changed while it was read is no tree a save may copy from.
  if (pc::tree_loaded(tree, f) != 0) return fail(DF_ERR_CHANGED_WHILE_READ);
  if (!new_file) stamp = pc::tree_stamp(tree);
  pc::file_close(f);
  df_err_code = DF_ERR_NONE;
  return 1;
}

int16_t DAG_FILE::load_records(FILE* f, const int64_t file_size, const short flags, int64_t* end) {
  bool list_ends = false;
  while (!list_ends && num_records < MAX_RECORDS) {
    const int64_t start = *end;
    if (start >= file_size) break;  // the file ends where a length would begin

    // A file that ends inside a record would leave a tree that cannot be
    // written back: such a file fails to load.
    RecordHead head;
    if (!read_record_head(f, start, &head)) return DF_ERR_PAST_EOF;

    BASE_RECORD* record = new_record(head.type);
    records[num_records] = record;
    // The body begins after the zero prefix, the length and the type byte.
    record->file_offset = start + 4 * head.zero_count + 4 + (head.end_marker ? 0 : 1);
    record->type = head.type;
    record->size = head.length;
    record->zero_count = head.zero_count;
    record->end_marker = head.end_marker;

    if (int16_t code = read_body(record, f, file_size, flags, &list_ends, end)) {
      delete record;
      records[num_records] = nullptr;
      return code;
    }

    // An entry a record: its format parsed once.
    static const LogFormat kRecordEntry("  Record %3u (0x%06lX) :Type = 0x%02X,  Size = %4lu");
    kRecordEntry.write({unsigned(num_records), (unsigned long)start, unsigned(uint16_t(int16_t(head.type))),
                        (unsigned long)head.length});
    ++num_records;
  }
  return DF_ERR_NONE;
}

int16_t DAG_FILE::load_extra(FILE* f, const int64_t file_size, const int64_t at) {
  const int64_t extra = file_size - at;
  if (extra < 0) return DF_ERR_PAST_EOF;
  if (extra >= int64_t(MAX_EXTRA_SIZE)) return DF_ERR_TOO_MUCH_EXTRA;
  extra_size = uint16_t(extra);
  extra_data = static_cast<uint8_t*>(create_ptr(extra_size, nullptr));
  size_t got = 0;
  const uint8_t* bytes = extra_size ? pc::tree_load_span(f, at, extra_size, &got) : nullptr;
  if (got != extra_size) {
    free_ptr(extra_data);
    extra_data = nullptr;
    extra_size = 0;
    return DF_ERR_PAST_EOF;
  }
  if (extra_size) memcpy(extra_data, bytes, extra_size);
  return DF_ERR_NONE;
}

short DAG_FILE::save(const char* source_path, const char* target_path, const short flags) {
  FILE* source = openfile(source_path, "rb", 0);
  if (!source) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  FILE* target = openfile(target_path, "wb", 0);
  if (!target) {
    pc::file_close(source);
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  setvbuf(source, source_buffer, _IOFBF, kStreamBuffer);
  setvbuf(target, target_buffer, _IOFBF, kStreamBuffer);
  bool ok = write_tree(*this, BodySource{source, nullptr}, target, flags, true);
  if (pc::file_close(target) != 0) ok = false;
  pc::file_close(source);
  df_err_code = ok ? DF_ERR_NONE : DF_ERR_WRITE;
  return ok ? 1 : 0;
}

short DAG_FILE::save_new_file(const short flags) {
  FILE* target = held ? pc::tree_new_file(held) : nullptr;
  if (!target) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  setvbuf(target, target_buffer, _IOFBF, kStreamBuffer);
  // The seal syncs the new file once its metadata is set.
  bool ok = write_tree(*this, BodySource{nullptr, records_file()}, target, flags, false);
  if (!ok) pc::file_close(target);
  ok = ok && pc::tree_seal_new_file(held, target) == 0;
  if (!ok) pc::tree_discard_new_file(held);
  df_err_code = ok ? DF_ERR_NONE : DF_ERR_WRITE;
  return ok ? 1 : 0;
}

short DAG_FILE::save_beside(const char* name, const short flags) {
  return write_beside(held ? pc::tree_create_beside(held, name) : nullptr, flags);
}

short DAG_FILE::save_temporary_beside(const char* kind, char* name, size_t name_size, const short flags) {
  return write_beside(held ? pc::tree_create_temporary_beside(held, kind, name, name_size) : nullptr, flags);
}

short DAG_FILE::write_beside(FILE* target, const short flags) {
  if (!target) {
    df_err_code = DF_ERR_NOT_OPEN;
    return 0;
  }
  setvbuf(target, target_buffer, _IOFBF, kStreamBuffer);
  bool ok = write_tree(*this, BodySource{nullptr, records_file()}, target, flags, true);
  if (pc::file_close(target) != 0) ok = false;
  df_err_code = ok ? DF_ERR_NONE : DF_ERR_WRITE;
  return ok ? 1 : 0;
}

short DAG_FILE::del_record(const short index) {
  if (index < 0 || index >= num_records || !records[index]) {
    df_err_code = DF_ERR_RECORD_POSITION;
    return 0;
  }
  delete records[index];
  for (int16_t i = index; i < num_records - 1; ++i) records[i] = records[i + 1];
  records[num_records - 1] = nullptr;
  --num_records;
  df_err_code = DF_ERR_NONE;
  return 1;
}

// ---- Fields and lookups ---------------------------------------------------------

int64_t field_value(const BASE_RECORD& record, const FieldLayout& field, int element) {
  const uint32_t bits = host_element(member_of(record, field) + element * field.width, field.width);
  if (!field.is_signed) return bits;
  const int shift = 32 - 8 * field.width;
  return int32_t(bits << shift) >> shift;
}

void set_field_value(BASE_RECORD& record, const FieldLayout& field, int element, int64_t value) {
  put_host_element(field.member(record) + element * field.width, field.width, uint32_t(value));
}

BASE_RECORD* decoded_record(int16_t index, int8_t type) {
  if (index < 0 || index >= dagfile.num_records) return nullptr;
  BASE_RECORD* record = dagfile.records[index];
  return record && record->type == type && record->loaded ? record : nullptr;
}

int16_t find_char() {
  for (int16_t i = 0; i < dagfile.num_records; ++i)
    if (decoded_record(i, RECORD_CHARACTER)) return i;
  return -1;
}
