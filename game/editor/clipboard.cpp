// The item clipboard and its file. The file holds a magic word, its version,
// the copied fields as a record's body lays them out (in item_layout order)
// and a check word over all of it; nothing in it is trusted until all of
// that holds, and even then it is only bytes for fields a record may hold.
#include "game/editor/clipboard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/genutil.h"
#include "common/guitext.h"
#include "game/common/dagfile.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "game/editor/touched_records.h"
#include "platform/pc.h"

namespace {

constexpr const char* kFileName = "copied-item";
constexpr char kMagic[8] = {'R', 'E', 'L', 'K', 'I', 'T', 'I', 'C'};
constexpr uint16_t kVersion = 1;

// The fields the form edits: what a copy carries. The header, the fields
// nothing interprets and the remainder stay the target's own.
constexpr ItemField kCopiedFields[] = {
    ItemField::name,     ItemField::group,    ItemField::subgroup,      ItemField::cost,
    ItemField::uses,     ItemField::max_uses, ItemField::picture,       ItemField::material,
    ItemField::construction, ItemField::color, ItemField::weight,
    ItemField::enchantment_points, ItemField::enchantments,
};

constexpr uint32_t field_bytes(ItemField f) {
  return uint32_t(item_layout[size_t(f)].width) * item_layout[size_t(f)].count;
}

constexpr uint32_t copied_size() {
  uint32_t n = 0;
  for (ItemField f : kCopiedFields) n += field_bytes(f);
  return n;
}

constexpr uint32_t kCopiedSize = copied_size();
constexpr size_t kHeadSize = sizeof kMagic + 2 + 2;  // magic, version, length
constexpr size_t kFileSize = kHeadSize + kCopiedSize + 4;

// The copy: the fields' bytes one after the other, in kCopiedFields order.
struct Copy {
  bool present = false;
  uint8_t fields[kCopiedSize] = {};
} copy;

std::string not_kept;
uint32_t generation = 1;

// FNV-1a over the bytes: a check word against a file cut short or changed
// by accident, not against anyone.
uint32_t check_word(const uint8_t* bytes, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

// The copied fields taken from an item's decoded body.
void take_fields(const uint8_t* body, uint8_t* out) {
  for (ItemField f : kCopiedFields) {
    memcpy(out, body + item_layout[size_t(f)].offset, field_bytes(f));
    out += field_bytes(f);
  }
}

void put_fields(const uint8_t* in, uint8_t* body) {
  for (ItemField f : kCopiedFields) {
    memcpy(body + item_layout[size_t(f)].offset, in, field_bytes(f));
    in += field_bytes(f);
  }
}

// A name as one line of text: up to its end mark, a control byte shown as '?'.
std::string shown_name(const char* name) {
  std::string text = NameText(name).text;
  for (char& c : text)
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = '?';
  return text;
}

std::string name_of_copy() {
  char name[ITEM_NAME_SIZE];
  memcpy(name, copy.fields, ITEM_NAME_SIZE);  // the name comes first
  return shown_name(name);
}

void keep_copy() {
  uint8_t file[kFileSize];
  memcpy(file, kMagic, sizeof kMagic);
  put16(file + sizeof kMagic, kVersion);
  put16(file + sizeof kMagic + 2, uint16_t(kCopiedSize));
  memcpy(file + kHeadSize, copy.fields, kCopiedSize);
  put32(file + kHeadSize + kCopiedSize, check_word(file, kHeadSize + kCopiedSize));
  if (pc::state_file_write(kFileName, file, sizeof file) == 0) {
    not_kept.clear();
    return;
  }
  not_kept = strerror(errno);
  write_log_entry("Could not keep the copied item in %s/%s: %s", pc::state_folder().c_str(),
                  kFileName, not_kept.c_str());
}

// Why a file's bytes are not a copy of this version; null when they are.
const char* unsound(const uint8_t* file, long size) {
  if (size < long(kHeadSize) || memcmp(file, kMagic, sizeof kMagic) != 0) return "not a copy";
  if (get16(file + sizeof kMagic) != kVersion) return "another version";
  if (size != long(kFileSize) || get16(file + sizeof kMagic + 2) != kCopiedSize)
    return "damaged";
  if (get32(file + kHeadSize + kCopiedSize) != check_word(file, kHeadSize + kCopiedSize))
    return "damaged";
  return nullptr;
}

}  // namespace

void recall_copied_item() {
  uint8_t file[kFileSize + 1];
  const long size = pc::state_file_read(kFileName, file, sizeof file);
  if (size < 0) {
    if (errno != ENOENT)
      write_log_entry("Ignored the copied item in %s/%s: %s", pc::state_folder().c_str(),
                      kFileName, errno == EFBIG ? "damaged" : strerror(errno));
    return;
  }
  if (const char* why = unsound(file, size)) {
    write_log_entry("Ignored the copied item in %s/%s: %s", pc::state_folder().c_str(),
                    kFileName, why);
    return;
  }
  memcpy(copy.fields, file + kHeadSize, kCopiedSize);
  copy.present = true;
  ++generation;
}

bool item_copied() { return copy.present; }

std::string copied_item_name() { return copy.present ? name_of_copy() : ""; }

const std::string& copy_not_kept() { return not_kept; }

uint32_t copy_generation() { return generation; }

int16_t menu_copy() {
  if (!file_loaded) return 1;
  get_values();
  ITEM_RECORD* item = item_record(current_item);
  if (!item) return 1;
  uint8_t body[MAX_DECODED_SIZE];
  if (item->encode_fields(body) != ITEM_DECODED_SIZE) return 1;
  take_fields(body, copy.fields);
  copy.present = true;
  keep_copy();
  ++generation;
  return 1;
}

int16_t menu_paste() {
  if (!file_loaded || !copy.present || !item_record(current_item)) return 1;
  get_values();
  drop_focus();
  ITEM_RECORD* item = item_record(current_item);
  const bool replace = prompt_window("Paste Item", "Replace '%s' with '%s'? [Y/N]",
                                     shown_name(item->name).c_str(), name_of_copy().c_str());
  if (replace) {
    uint8_t body[MAX_DECODED_SIZE];
    item->encode_fields(body);
    put_fields(copy.fields, body);
    item->decode_fields(body);
    touch_record(current_item);
  }
  post_values();
  redraw = 1;
  return 1;
}
