// Item and character records: every field at its offset, width and sign,
// read from the body and written back; the remainder; names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/common/snapshot.h"
#include "platform/pc.h"
#include "platform/seams.h"
#include "tests/dagfile/load_save.h"
#include "tests/support/save_tree.h"
#include "tests/support/scratch_dir.h"

namespace {

// Each TEST_F builds its own fixture object. `dir` is a member, so it is constructed before SetUp
// opens the log and destroyed after the test body has finished.
class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { open_log_file("test.log"); }
  ScratchDir dir;
};

// One row of a record's layout table: where the field lies in the body, and how to reach the same
// field in the decoded struct. Reading and writing through int64_t lets one loop handle every
// width and sign, since an unsigned 4-byte value still fits without turning negative.
template <typename R>
struct Field {
  const char* name;
  size_t offset;
  int width;  // bytes
  bool is_signed;
  std::function<int64_t(const R&)> get;
  std::function<void(R&, int64_t)> set;
};

// `#f` turns the member expression into the row's name, index included, as in "stats[3]". For an
// array element decltype(r.f) is a reference type, which the setter's cast can't use to narrow the
// value, hence remove_reference_t.
#define FIELD(R, f, offset, width, is_signed)                                      \
  Field<R> {                                                                       \
    #f, offset, width, is_signed, [](const R& r) { return int64_t(r.f); },         \
        [](R& r, int64_t v) { r.f = std::remove_reference_t<decltype(r.f)>(v); } \
  }

// Offsets count from the first body byte, after the type byte. Fields are packed with no
// alignment, so word_129 starts at an odd offset. The last slot ends at 173 + 4 = 177, and the
// gaps between rows are what kItemBlocks covers.
const std::vector<Field<ITEM_RECORD>>& item_fields() {
  static const std::vector<Field<ITEM_RECORD>> fields = {
      FIELD(ITEM_RECORD, header_word, 30, 2, false),
      FIELD(ITEM_RECORD, header_longs[0], 54, 4, false),
      FIELD(ITEM_RECORD, header_longs[1], 58, 4, false),
      FIELD(ITEM_RECORD, header_longs[2], 62, 4, false),
      FIELD(ITEM_RECORD, header_longs[3], 66, 4, false),
      FIELD(ITEM_RECORD, group, 102, 2, true),
      FIELD(ITEM_RECORD, subgroup, 104, 2, true),
      FIELD(ITEM_RECORD, cost, 106, 4, true),
      FIELD(ITEM_RECORD, word_110, 110, 2, false),
      FIELD(ITEM_RECORD, byte_112, 112, 1, false),
      FIELD(ITEM_RECORD, byte_113, 113, 1, false),
      FIELD(ITEM_RECORD, uses, 114, 2, true),
      FIELD(ITEM_RECORD, max_uses, 116, 2, true),
      FIELD(ITEM_RECORD, word_118, 118, 2, false),
      FIELD(ITEM_RECORD, picture, 120, 2, false),
      FIELD(ITEM_RECORD, picture2, 122, 2, false),
      FIELD(ITEM_RECORD, material, 124, 1, true),
      FIELD(ITEM_RECORD, construction, 125, 1, true),
      FIELD(ITEM_RECORD, color, 126, 1, true),
      FIELD(ITEM_RECORD, weight, 127, 1, true),
      FIELD(ITEM_RECORD, byte_128, 128, 1, false),
      FIELD(ITEM_RECORD, word_129, 129, 2, false),
      FIELD(ITEM_RECORD, enchantment_points, 131, 2, true),
      FIELD(ITEM_RECORD, long_133, 133, 4, false),
      FIELD(ITEM_RECORD, enchantments[0], 137, 4, true),
      FIELD(ITEM_RECORD, enchantments[1], 141, 4, true),
      FIELD(ITEM_RECORD, enchantments[2], 145, 4, true),
      FIELD(ITEM_RECORD, enchantments[3], 149, 4, true),
      FIELD(ITEM_RECORD, enchantments[4], 153, 4, true),
      FIELD(ITEM_RECORD, enchantments[5], 157, 4, true),
      FIELD(ITEM_RECORD, enchantments[6], 161, 4, true),
      FIELD(ITEM_RECORD, enchantments[7], 165, 4, true),
      FIELD(ITEM_RECORD, enchantments[8], 169, 4, true),
      FIELD(ITEM_RECORD, enchantments[9], 173, 4, true),
  };
  return fields;
}

// The statistics run from 102 to 118 in steps of two, and gold ends the decoded part at 203 + 4 =
// 207. A row added here must come out of a block in kCharBlocks, or expect_tiling counts its bytes
// twice.
const std::vector<Field<CHAR_RECORD>>& char_fields() {
  static const std::vector<Field<CHAR_RECORD>> fields = {
      FIELD(CHAR_RECORD, stats[0], 102, 2, true), FIELD(CHAR_RECORD, stats[1], 104, 2, true),
      FIELD(CHAR_RECORD, stats[2], 106, 2, true), FIELD(CHAR_RECORD, stats[3], 108, 2, true),
      FIELD(CHAR_RECORD, stats[4], 110, 2, true), FIELD(CHAR_RECORD, stats[5], 112, 2, true),
      FIELD(CHAR_RECORD, stats[6], 114, 2, true), FIELD(CHAR_RECORD, stats[7], 116, 2, true),
      FIELD(CHAR_RECORD, gold, 203, 4, true),
  };
  return fields;
}

// A run of bytes compared whole with memcmp rather than as a number. `name` is also the key by
// which block_of finds the member.
struct Block {
  const char* name;
  size_t offset;
  size_t width;
};

// Header1 stops at 30 and header2 starts at 32 because header_word, a row of item_fields, takes
// the two bytes between.
const Block kItemBlocks[] = {{"header1", 0, 30}, {"header2", 32, 22}, {"name", 70, 32}};
const Block kCharBlocks[] = {{"record_header", 0, 70}, {"name", 70, 32}, {"char_bytes", 118, 85}};

// Declared without a body: the two specializations below supply it, so check_fields for a third
// record type needs its own.
template <typename R>
const uint8_t* block_of(const R& r, const char* name);
template <>
const uint8_t* block_of(const ITEM_RECORD& r, const char* name) {
  // Names that match neither comparison fall through to r.name, so a new block needs a line of its
  // own here as well as its row in the table.
  if (!strcmp(name, "header1")) return r.header1;
  if (!strcmp(name, "header2")) return r.header2;
  return reinterpret_cast<const uint8_t*>(r.name);
}
template <>
const uint8_t* block_of(const CHAR_RECORD& r, const char* name) {
  if (!strcmp(name, "record_header")) return r.record_header;
  if (!strcmp(name, "char_bytes")) return r.char_bytes;
  return reinterpret_cast<const uint8_t*>(r.name);
}

// Every byte with its top bit set, so signed fields read negative.
std::string high_bytes(size_t n) {
  std::string s(n, '\0');
  // 37 is odd, so the low seven bits go through all 128 values before they repeat, and a field
  // read from a nearby wrong offset gives another value. The first bytes are 0x8B, 0xB0, 0xD5.
  for (size_t i = 0; i < n; ++i) s[i] = char(0x80 | ((i * 37 + 11) & 0x7F));
  return s;
}

// Computes the expected value from the raw bytes, independently of the loader. Bytes 8B B0 as a
// signed 2-byte field give 0xB08B, whose bit 15 is set; filling the bits above it yields 45195 -
// 65536 = -20341.
int64_t read_le(const std::string& s, size_t offset, int width, bool is_signed) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= uint64_t(uint8_t(s[offset + i])) << (8 * i);
  // The fill shifts by 8 * width, so a signed field must be narrower than 8 bytes; the tables use
  // 1, 2 and 4.
  if (is_signed && (v >> (8 * width - 1)) & 1) v |= ~uint64_t(0) << (8 * width);
  return int64_t(v);
}

// The fields and blocks cover the decoded part exactly once.
template <typename R, size_t N>
void expect_tiling(const std::vector<Field<R>>& fields, const Block (&blocks)[N], size_t decoded) {
  // One counter per decoded byte. Rows and blocks must end at or before `decoded`, as the
  // increments below index without a bounds check.
  std::vector<int> cover(decoded, 0);
  for (const auto& f : fields)
    for (int i = 0; i < f.width; ++i) ++cover[f.offset + i];
  for (const Block& b : blocks)
    for (size_t i = 0; i < b.width; ++i) ++cover[b.offset + i];
  // A count of 0 is a gap no row describes, 2 an overlap. EXPECT rather than ASSERT lists all
  // wrong offsets in one run.
  for (size_t i = 0; i < decoded; ++i) EXPECT_EQ(cover[i], 1) << "body offset " << i;
}

// Checks a record type in both directions: the loaded struct against the raw body, then the saved
// file after each field is set. The tiling comes first, because a byte outside every row and block
// would go unchecked on load.
template <typename R, size_t N>
void check_fields(uint8_t type, const std::vector<Field<R>>& fields, const Block (&blocks)[N], size_t decoded) {
  expect_tiling(fields, blocks, decoded);
  const size_t remainder = 9;
  const std::string body = high_bytes(decoded + remainder);
  // The small record in front puts the tested one at index 1, away from the start of the list.
  const std::string tree = SaveTree().record(1, "ab").record(type, body);
  // The tested record is added last, so its body is the tail of the tree and its offset follows
  // from the sizes alone.
  const size_t body_at = tree.size() - body.size();
  ASSERT_EQ(load_bytes(tree, 6), 1);
  auto& r = static_cast<R&>(*dagfile.records[1]);
  ASSERT_EQ(r.loaded, 1);

  for (const auto& f : fields) {
    int64_t want = read_le(body, f.offset, f.width, f.is_signed);
    EXPECT_EQ(f.get(r), want) << f.name;
    // With every top bit set, a signed field has to be negative. This catches a member declared
    // unsigned even if the table and read_le were changed to agree with it.
    if (f.is_signed) {
      EXPECT_LT(f.get(r), 0) << f.name;
    }
  }
  for (const Block& b : blocks)
    EXPECT_EQ(memcmp(block_of(r, b.name), body.data() + b.offset, b.width), 0) << b.name;
  // Must hold before the memcmp, which reads `remainder` bytes through r.data.
  ASSERT_EQ(r.data_size, remainder);
  EXPECT_EQ(memcmp(r.data, body.data() + decoded, remainder), 0);

  // Each field written back alone: its bytes change, no other byte does.
  std::string expected = tree;
  // Neither the record nor `expected` is reset between fields, so each pass also checks that the
  // earlier edits are still written.
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // The shift keeps the top `width` bytes: by 48 for width 2, giving 0x0102. All these bytes are
    // below 0x80 while the body's are above, so every byte written differs from the old one, and
    // their distinct values reveal a wrong byte order.
    int64_t value = 0x0102030405060708LL >> (8 * (8 - f.width));  // 0x01, 0x0102, ...
    f.set(r, value);
    for (int i = 0; i < f.width; ++i) expected[body_at + f.offset + i] = char((value >> (8 * i)) & 0xFF);
    std::string got = save_bytes(6);
    // The sizes must agree before the loop indexes `expected` by positions in `got`.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(uint8_t(got[i]), uint8_t(expected[i])) << "offset " << i;
  }
}

TEST_F(RecordsTest, ItemFieldsSitAtTheirOffsets) {
  check_fields<ITEM_RECORD>(2, item_fields(), kItemBlocks, kItemDecodedSize);
}

TEST_F(RecordsTest, CharacterFieldsSitAtTheirOffsets) {
  check_fields<CHAR_RECORD>(3, char_fields(), kCharBlocks, kCharDecodedSize);
}

TEST_F(RecordsTest, NegativeBytesComeBackAsTheSameBytes) {
  // The four one-byte fields hold values whose sign would be lost in an unsigned member: 0xC8 is
  // 200 - 256 = -56, 0xF8 is 248 - 256 = -8.
  std::string body = item_body();
  body[124] = char(0x80);  // material
  body[125] = char(0xFF);  // construction
  body[126] = char(0xC8);  // color
  body[127] = char(0xF8);  // weight
  std::string tree = SaveTree().record(2, body);
  ASSERT_EQ(load_bytes(tree, 6), 1);
  auto& item = static_cast<ITEM_RECORD&>(*dagfile.records[0]);
  EXPECT_EQ(item.material, -128);
  EXPECT_EQ(item.construction, -1);
  EXPECT_EQ(item.color, -56);
  EXPECT_EQ(item.weight, -8);
  EXPECT_EQ(save_bytes(6), tree);
}

TEST_F(RecordsTest, NamesAreWrittenWithTheBytesAfterTheirTerminator) {
  std::string item = item_body();
  // The explicit length 32 keeps the text after the embedded zero; without it the string would end
  // at "Dagger" and replace would shorten the body.
  item.replace(70, 32, std::string("Dagger\0leftover from an old name", 32));
  std::string character = char_body();
  character.replace(70, 32, std::string("Cyrus\0\0\0junk bytes of the game..", 32));
  std::string tree = SaveTree().record(2, item).record(3, character);
  ASSERT_EQ(load_bytes(tree, 6), 1);
  EXPECT_STREQ(static_cast<ITEM_RECORD&>(*dagfile.records[0]).name, "Dagger");
  EXPECT_STREQ(static_cast<CHAR_RECORD&>(*dagfile.records[1]).name, "Cyrus");
  // The comparison above stops at the terminator; this one covers the leftover bytes behind it
  // too.
  EXPECT_EQ(save_bytes(6), tree);
}

// Sizes at the edges of 16 bits: 65535 is the largest unsigned value, and 40000 would turn
// negative in a signed short.
TEST_F(RecordsTest, RemaindersAreKeptAndWrittenInFull) {
  const struct {
    uint8_t type;
    size_t remainder;
  } cases[] = {{2, 0}, {2, 1}, {2, 300}, {2, 65535}, {3, 0}, {3, 40000}, {3, 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.remainder));
    std::string body = c.type == 2 ? item_body(c.remainder) : char_body(c.remainder);
    // The record behind shows that the loader stepped over the whole remainder: a wrong length
    // would make it read the next type from the wrong place.
    std::string tree = SaveTree().record(c.type, body).record(1, "next");
    ASSERT_EQ(load_bytes(tree, 6), 1);
    BASE_RECORD& r = *dagfile.records[0];
    EXPECT_EQ(r.loaded, 1);
    EXPECT_EQ(r.data_size, c.remainder);
    // An empty remainder must leave the pointer null, not an allocation of size zero.
    EXPECT_EQ(r.data == nullptr, c.remainder == 0);
    EXPECT_EQ(dagfile.records[1]->type, 1);
    EXPECT_EQ(save_bytes(6), tree);
  }
}

TEST_F(RecordsTest, EnchantmentSlotsSplitIntoKindAndParam) {
  std::string body = item_body();
  // The low half of a slot is the kind, the high half the param: 0x000E0002 is kind 2 with param
  // 14, and 0xFFFF0008 is kind 8 with param -1.
  const uint32_t slots[NUM_ENCHANTMENTS] = {0xFFFFFFFF, 0x0003FFFF, 0x000E0002, 0xFFFF0008, 0xFFFFFFFF,
                                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00150000};
  for (int i = 0; i < NUM_ENCHANTMENTS; ++i) body.replace(137 + 4 * i, 4, le32(slots[i]));
  ASSERT_EQ(load_bytes(SaveTree().record(2, body), 6), 1);
  auto& item = static_cast<ITEM_RECORD&>(*dagfile.records[0]);
  EXPECT_EQ(item.enchantments[0], EMPTY_ENCHANTMENT);
  // An empty slot and an unknown one give different results: NUM_ENCHANT_TYPES here, -1 for the
  // last slot, whose kind 0 with param 21 matches no entry.
  EXPECT_EQ(find_enchantment(item.enchantments[0]), NUM_ENCHANT_TYPES);
  EXPECT_NE(item.enchantments[1], EMPTY_ENCHANTMENT);  // kind -1, param 3: a power
  EXPECT_STREQ(enchant_types[find_enchantment(item.enchantments[1])].name, "Hircine Ring ???");
  EXPECT_STREQ(enchant_types[find_enchantment(item.enchantments[2])].name, "Cast Strikes: Fireball");
  EXPECT_STREQ(enchant_types[find_enchantment(item.enchantments[3])].name, "Repair Objects");
  EXPECT_EQ(find_enchantment(item.enchantments[9]), -1);
}

TEST_F(RecordsTest, ShortWritesFail) {
  ASSERT_EQ(load_bytes(SaveTree().record(2, item_body(20)).record(3, char_body(20)).record(1, pattern(200)), 1), 1);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    pc::testing::fail_file_op(pc::testing::FileOp::kWrite, "short.dat", 100);
    FILE* f = pc::file_open("short.dat", "wb");
    ASSERT_NE(f, nullptr);
    setvbuf(f, nullptr, _IONBF, 0);  // let the write itself meet the full disk
    // Cleared on each pass, so a code seen after the save was set by that save.
    df_err_code = 0;
    EXPECT_EQ(dagfile.records[i]->save_record(f), 0);
    if (i > 0) {
      EXPECT_EQ(df_err_code, 4);  // an item leaves the code to its container
    }
    pc::file_close(f);
    pc::testing::clear_file_faults();
  }
}

}  // namespace

// ---- What was loaded, put back into one record ------------------------------

struct RestoreCase {
  const char* what;
  bool taken;                             // the snapshot was taken after the load
  // Edits the loaded tree between the snapshot and the restore.
  std::function<void(DAG_FILE&)> change;  // after it
  int16_t index;
  // What restore returns: 1 if it put the record back, 0 if it left the tree alone.
  short restored;
};

// Records 0 and 3 are items, 1 a record that is not decoded, 2 a character.
std::string restore_tree() {
  // The two items use different seeds and remainders, so one restored with the other's contents
  // would be noticed.
  return SaveTree()
      .record(2, item_body(4, 3))
      .record(9, pattern(12, 9))
      .record(3, char_body(2, 5))
      .record(2, item_body(0, 7));
}

// Compares records by what encode_fields writes. Its return value is the string's length, so the
// unset rest of the buffer is never read.
std::string encoded(const BASE_RECORD* r) {
  uint8_t b[MAX_DECODED_SIZE];
  return std::string(reinterpret_cast<const char*>(b), r->encode_fields(b));
}

// The cast is unchecked: `i` must be the index of an item, 0 or 3 in restore_tree.
auto* item_in(DAG_FILE& t, int i) { return static_cast<ITEM_RECORD*>(t.records[i]); }

TEST_F(RecordsTest, ASnapshotPutsOneRecordBackAsItWasTaken) {
  // Edits both items, so restoring record 3 has to leave the changed cost in record 0.
  auto edit_items = [](DAG_FILE& t) {
    item_in(t, 0)->cost = 77;
    item_in(t, 3)->weight = -3;
    item_in(t, 3)->name[5] = 'x';
  };
  const RestoreCase cases[] = {
      {"an edited item", true, edit_items, 3, 1},
      {"an edited character", true,
       [](DAG_FILE& t) { static_cast<CHAR_RECORD*>(t.records[2])->gold = 1; }, 2, 1},
      {"an item as it was", true, [](DAG_FILE&) {}, 3, 0},
      {"a record not decoded", true, edit_items, 1, 0},
      {"an index past the end", true, edit_items, 4, 0},
      {"a negative index", true, edit_items, -1, 0},
      {"a tree with another count of records", true,
       [](DAG_FILE& t) {
         // The edit comes before the deletion so that there is a change to put back, and index 2
         // still exists afterwards; the refusal must come from the count.
         item_in(t, 3)->weight = -3;
         t.del_record(1);
       },
       2, 0},
      {"nothing taken", false, edit_items, 3, 0},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded afresh for each case, since the previous one left its edits in the global tree.
    ASSERT_EQ(load_bytes(restore_tree(), DF_LOAD_ITEMS | DF_LOAD_CHARACTERS), 1);
    std::string loaded[4];
    for (int i = 0; i < 4; ++i) loaded[i] = encoded(dagfile.records[i]);
    DAG_SNAPSHOT snapshot;
    if (c.taken) snapshot.take(dagfile);
    c.change(dagfile);
    std::string before[4];
    // Taken after the change and before the restore. The loop runs to num_records because one case
    // deletes a record; none adds one, so four strings suffice.
    for (int i = 0; i < dagfile.num_records; ++i) before[i] = encoded(dagfile.records[i]);

    EXPECT_EQ(snapshot.restore(dagfile, c.index), c.restored);
    for (int i = 0; i < dagfile.num_records; ++i) {
      // The record put back holds what was loaded; every other is untouched.
      const std::string& want = c.restored && i == c.index ? loaded[i] : before[i];
      EXPECT_EQ(encoded(dagfile.records[i]), want) << "record " << i;
    }
  }
}
