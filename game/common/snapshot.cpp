#include "game/common/snapshot.h"

#include <cstring>
#include <vector>

#include "common/genutil.h"
#include "platform/pc.h"

namespace {

uint32_t encoded_fields(const BASE_RECORD* record, uint8_t* out) {
  return record && record->loaded ? record->encode_fields(out) : 0;
}

bool same_fields(const BASE_RECORD* record, const uint8_t* copy, uint32_t copy_size) {
  uint8_t fields[MAX_DECODED_SIZE];
  uint32_t n = encoded_fields(record, fields);
  return n == copy_size && memcmp(fields, copy, n) == 0;
}

}  // namespace

DAG_SNAPSHOT::DAG_SNAPSHOT()
    : bytes(nullptr), starts(nullptr), size(0), num_records(0), taken(false) {}

DAG_SNAPSHOT::~DAG_SNAPSHOT() { destroy(); }

void DAG_SNAPSHOT::destroy() {
  pc::heap_free(bytes);
  bytes = nullptr;
  pc::heap_free(starts);
  starts = nullptr;
  size = 0;
  num_records = 0;
  taken = false;
}

void DAG_SNAPSHOT::take(const DAG_FILE& tree) {
  destroy();
  // Each record encoded once, into a buffer kept between snapshots, then
  // the whole copied into a block of its size.
  static auto* scratch = new std::vector<uint8_t>;
  if (scratch->size() < size_t(tree.num_records) * MAX_DECODED_SIZE)
    scratch->resize(size_t(tree.num_records) * MAX_DECODED_SIZE);
  starts = static_cast<uint32_t*>(pc::heap_alloc(sizeof(uint32_t) * (size_t(tree.num_records) + 1)));
  if (!starts) bug("Could not allocate memory for pointer!", "DAG_SNAPSHOT::take() - starts");
  for (int16_t i = 0; i < tree.num_records; ++i) {
    starts[i] = size;
    size += encoded_fields(tree.records[i], scratch->data() + size);
  }
  starts[tree.num_records] = size;
  // A whole tree of decoded records is larger than a create_ptr block.
  if (size > 0) {
    bytes = static_cast<uint8_t*>(pc::heap_alloc(size));
    if (!bytes) bug("Could not allocate memory for pointer!", "DAG_SNAPSHOT::take() - bytes");
    memcpy(bytes, scratch->data(), size);
  }
  num_records = tree.num_records;
  taken = true;
}

short DAG_SNAPSHOT::differs(const DAG_FILE& tree) const { return differs_except(tree, -1); }

short DAG_SNAPSHOT::differs_except(const DAG_FILE& tree, int16_t skip) const {
  if (!taken || tree.num_records != num_records) return 1;
  for (int16_t i = 0; i < tree.num_records; ++i)
    if (i != skip && !same_fields(tree.records[i], bytes + starts[i], starts[i + 1] - starts[i]))
      return 1;
  return 0;
}

short DAG_SNAPSHOT::record_differs(int16_t index, const BASE_RECORD& record) const {
  if (!taken || index < 0 || index >= num_records) return 1;
  return same_fields(&record, bytes + starts[index], starts[index + 1] - starts[index]) ? 0 : 1;
}

short DAG_SNAPSHOT::copy_into(int16_t index, BASE_RECORD& record) const {
  if (!taken || index < 0 || index >= num_records) return 0;
  uint8_t fields[MAX_DECODED_SIZE];
  const uint32_t n = encoded_fields(&record, fields);
  if (n == 0 || n != starts[index + 1] - starts[index]) return 0;
  record.decode_fields(bytes + starts[index]);
  return 1;
}

short DAG_SNAPSHOT::restore(DAG_FILE& tree, const int16_t index) const {
  if (!taken || tree.num_records != num_records || index < 0 || index >= num_records) return 0;
  uint8_t fields[MAX_DECODED_SIZE];
  BASE_RECORD* record = tree.records[index];
  const uint32_t n = encoded_fields(record, fields);
  // The copy taken at this index, only if it is of a record like this one:
  // a tree of another shape (kept edits taken in place of the loaded one)
  // may hold another kind of record there.
  const uint32_t at = starts[index];
  if (n == 0 || starts[index + 1] - at != n || memcmp(fields, bytes + at, n) == 0) return 0;
  record->decode_fields(bytes + at);
  return 1;
}
