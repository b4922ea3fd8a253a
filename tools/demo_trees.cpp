/*
 * Builds save trees in memory as byte strings and writes them to disk as demo game folders. A slot
 * number picks the generator's seed and a builder, which describes items as specs, turns them into
 * record bodies and appends these to a writer that frames each with a length and a type. Bodies
 * start as random bytes and only the named fields are overwritten, so the rest is noise. The
 * generator is passed by reference all the way down: adding, dropping or reordering a draw changes
 * the bytes that follow it in that tree.
 */
#include "tools/demo_trees.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/common/dagfile.h"

namespace {

// A small fixed generator: the same trees on every machine.
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  // The lowest bits of such a generator repeat soonest, so eight are dropped; results run from 0
  // to 16777215.
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // n must be above zero, as it is the divisor; below(3) gives 0, 1 or 2.
  int below(int n) { return int(next() % uint32_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  uint8_t byte() { return uint8_t(next()); }
};

// The bytes of `s` from `offset` on, for the layout's number writers.
uint8_t* at(std::string& s, size_t offset) { return reinterpret_cast<uint8_t*>(&s[offset]); }

std::string random_bytes(Random& r, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = char(r.byte());
  return s;
}

// A 32-byte name field: the text, its terminator, then leftovers, as the
// game leaves them.
void put_name(std::string& s, size_t at, const std::string& name, Random& r) {
  // Noise fills the whole field first, about half of it zeros, and the text then goes over it.
  // "Katana" puts its terminator at byte 6 and leaves noise in bytes 7 to 31; a name of 32 bytes
  // or more is cut to fit and gets no terminator.
  for (size_t i = 0; i < 32; ++i) s[at + i] = char(r.chance(50) ? 0 : r.byte());
  size_t n = name.size() < 32 ? name.size() : 32;
  for (size_t i = 0; i < n; ++i) s[at + i] = name[i];
  if (n < 32) s[at + n] = '\0';
}

// Appends to one string, so the order of calls is the order in the file. Closing the list is up to
// the caller: slot2 leaves it open.
class TreeWriter {
 public:
  explicit TreeWriter(Random& r) : r_(r) {
    bytes = "DAGSAVE\x01";
    // The eight signature bytes count towards the header, so only the remainder is random.
    bytes += random_bytes(r_, HEADER_SIZE - bytes.size());
  }
  void record(uint8_t type, const std::string& body, bool zero_prefix = false) {
    // These four zeros lie outside the record's length. The length that follows is at least 1, so
    // a prefix cannot be mistaken for the eight zeros of an end marker.
    if (zero_prefix) bytes.append(4, '\0');
    // The length covers the type byte as well as the body: a 59-byte body is stored with length
    // 60.
    length(uint32_t(body.size() + 1));
    bytes += char(type);
    bytes += body;
    ++count;
  }
  void opaque(uint8_t type, size_t body_size) {
    record(type, random_bytes(r_, body_size), r_.chance(15));
  }
  void end_marker() {
    bytes.append(8, '\0');
    // The marker counts as a record too.
    ++count;
  }
  // A type-7 record: the list ends after its length; the rest is extra bytes.
  void last_record(size_t following) {
    length(uint32_t(following + 1));
    bytes += char(RECORD_LAST);
    bytes += random_bytes(r_, following);
    ++count;
  }
  void extra(size_t n) { bytes += random_bytes(r_, n); }

  std::string bytes;
  int count = 0;

 private:
  void length(uint32_t v) {
    uint8_t b[4];
    put32(b, v);
    bytes.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  // Shared with the caller, not copied: bodies made outside and bytes made here come from the same
  // sequence, and the generator must outlive the writer.
  Random& r_;
};

struct ItemSpec {
  int16_t group = 0, subgroup = 0;
  std::string name;
  int32_t cost = 10;
  int16_t uses = 1, max_uses = 1;
  uint16_t picture = 0;
  int8_t material = 0, construction = 0, color = 0, weight = 4;
  int16_t points = 0;
  int32_t enchantments[NUM_ENCHANTMENTS];
  // Number of random bytes that item_body adds after the decoded part.
  size_t remainder = 0;
  ItemSpec() {
    // The array has no initializer of its own, so without this loop unused slots would hold
    // indeterminate values.
    for (int32_t& e : enchantments) e = EMPTY_ENCHANTMENT;
  }
};

std::string item_body(const ItemSpec& it, Random& r) {
  namespace field = item_offset;
  // The random fill has to come first, since the writes below replace just their own fields.
  std::string b = random_bytes(r, ITEM_DECODED_SIZE + it.remainder);
  put_name(b, field::name, it.name, r);
  put16(at(b, field::group), uint16_t(it.group));
  put16(at(b, field::subgroup), uint16_t(it.subgroup));
  put32(at(b, field::cost), uint32_t(it.cost));
  put16(at(b, field::uses), uint16_t(it.uses));
  put16(at(b, field::max_uses), uint16_t(it.max_uses));
  put16(at(b, field::picture), it.picture);
  put16(at(b, field::picture2), it.picture);
  b[field::material] = char(it.material);
  b[field::construction] = char(it.construction);
  b[field::color] = char(it.color);
  b[field::weight] = char(it.weight);
  put16(at(b, field::enchantment_points), uint16_t(it.points));
  for (int i = 0; i < NUM_ENCHANTMENTS; ++i)
    put32(at(b, field::enchantments + 4 * i), uint32_t(it.enchantments[i]));
  return b;
}

std::string character_body(const std::string& name, int16_t personality, int32_t gold, size_t remainder,
                           Random& r) {
  // Stat 5 is the given personality and the other seven are drawn from 30 to 89. Negative gold is
  // stored as two's complement: -40 becomes 0xFFFFFFD8.
  std::string b = random_bytes(r, CHAR_DECODED_SIZE + remainder);
  put_name(b, char_offset::name, name, r);
  for (int i = 0; i < 8; ++i)
    put16(at(b, char_offset::stats + 2 * i), uint16_t(i == 5 ? personality : 30 + r.below(60)));
  put32(at(b, char_offset::gold), uint32_t(gold));
  return b;
}

const char* const kMaterials[10] = {"Iron",    "Steel",      "Silver", "Elven",  "Dwarven",
                                    "Mithril", "Adamantium", "Ebony",  "Orcish", "Daedric"};

int32_t enchantment_value(int16_t kind, int16_t param) {
  // Kind goes in the low half and param in the high half: (2, 14) gives 0x000E0002. Going through
  // uint16_t first stops a negative kind from spreading its sign into param's half, so (-1, 3)
  // gives 0x0003FFFF.
  return int32_t(uint32_t(uint16_t(kind)) | (uint32_t(uint16_t(param)) << 16));
}

// An item of catalogue row `row`, dressed at random.
ItemSpec catalogue_item(int row, Random& r) {
  // The row is not range-checked here; callers must pass a valid index into item_types.
  const ITEM_TYPE_DEF& t = item_types[row];
  ItemSpec it;
  it.group = t.group;
  it.subgroup = t.subgroup;
  it.name = t.name;
  // Only groups 2 and 3 get a material, which also goes in front of the name; other groups keep
  // material 0 and the plain catalogue name.
  if (t.group == 2 || t.group == 3) {
    it.material = int8_t(r.below(10));
    it.construction = int8_t(t.group == 2 ? r.below(3) : 0);
    it.name = std::string(kMaterials[it.material]) + " " + t.name;
  }
  it.cost = t.base_cost * (1 + r.below(40));
  it.max_uses = int16_t(100 + r.below(2000));
  // Drawn after max_uses, and with the + 1 so that an unused item (uses equal to max_uses) can
  // occur as well as a spent one.
  it.uses = int16_t(r.below(it.max_uses + 1));
  it.picture = picture_types[r.below(NUM_PICTURE_TYPES)].id;
  it.color = int8_t(r.below(100));
  it.weight = int8_t(4 + r.below(100));
  it.points = int16_t(r.below(3000));
  it.remainder = size_t(r.below(3) == 0 ? 0 : r.below(48));
  return it;
}

void enchant(ItemSpec& it, int count, Random& r) {
  // Slots are filled from the first, and a count above NUM_ENCHANTMENTS is cut. The same
  // enchantment may be drawn twice.
  for (int i = 0; i < count && i < NUM_ENCHANTMENTS; ++i) {
    const ENCHANT_TYPE_DEF& e = enchant_types[r.below(NUM_ENCHANT_TYPES)];
    // A param of -1 in the table is replaced by a random 0 to 19; other values are used as they
    // are.
    it.enchantments[i] = enchantment_value(e.kind, e.param == -1 ? int16_t(r.below(20)) : e.param);
  }
  if (count > 0 && it.name.find(" of ") == std::string::npos) it.name += " of Power";
}

void add_item(TreeWriter& w, const ItemSpec& it, Random& r) {
  w.record(RECORD_ITEM, item_body(it, r), r.chance(10));
}

// sizeof serves as the element count, so the elements must stay one byte wide. Type 7 must stay
// out, as it would end the list early.
const uint8_t kOtherTypes[] = {1, 4, 5, 6, 8, 9, 10, 14, 16, 17, 18, 23, 24, 31, 32, 33, 34, 36, 40, 44};

void add_opaque(TreeWriter& w, Random& r, size_t largest) {
  w.opaque(kOtherTypes[r.below(int(sizeof kOtherTypes))], size_t(1 + r.below(int(largest))));
}

// Items and other records, mixed.
void add_mix(TreeWriter& w, Random& r, int items, int enchanted_percent) {
  for (int i = 0; i < items; ++i) {
    // These come on top of the item count, so 60 items make 60 to 120 records.
    if (r.chance(40)) add_opaque(w, r, 400);
    ItemSpec it = catalogue_item(r.below(NUM_ITEM_TYPES), r);
    if (r.chance(enchanted_percent)) enchant(it, 1 + r.below(3), r);
    add_item(w, it, r);
  }
}

void add_character(TreeWriter& w, Random& r, const std::string& name, int16_t personality, int32_t gold) {
  w.record(RECORD_CHARACTER, character_body(name, personality, gold, size_t(100 + r.below(400)), r));
}

std::string slot0(Random& r) {
  TreeWriter w(r);
  add_opaque(w, r, 300);
  add_character(w, r, "Cyrus Mantiarco", 62, 12345);
  add_mix(w, r, 60, 25);
  w.end_marker();
  w.extra(300);
  return w.bytes;
}

// Every armour and weapon kind in every material.
std::string slot1(Random& r) {
  TreeWriter w(r);
  add_opaque(w, r, 300);
  add_character(w, r, "Lysandra of Daggerfall", 48, 907);
  for (int row = 15; row <= 44; ++row) {
    // Starts at Iron and moves on by 1 to 3, so a row gets between 4 and 10 of the materials.
    for (int m = 0; m < 10; m += 1 + r.below(3)) {
      ItemSpec it = catalogue_item(row, r);
      // catalogue_item may have drawn another material, so the field and the name are both
      // replaced to agree.
      it.material = int8_t(m);
      it.name = std::string(kMaterials[m]) + " " + item_types[row].name;
      add_item(w, it, r);
    }
    if (r.chance(30)) add_opaque(w, r, 200);
  }
  w.last_record(40);
  w.extra(20);
  return w.bytes;
}

// Enchanted items, artifacts of item group 5 with their powers, and a
// stack of letters of credit; the file ends right after the last record.
std::string slot2(Random& r) {
  TreeWriter w(r);
  add_opaque(w, r, 300);
  add_character(w, r, "Mage of the Guild", 75, 250000);
  for (int i = 0; i < 40; ++i) {
    ItemSpec it = catalogue_item(r.below(NUM_ITEM_TYPES), r);
    enchant(it, 1 + r.below(NUM_ENCHANTMENTS), r);
    add_item(w, it, r);
  }
  for (int power = 0; power < 23; ++power) {
    // The 23 powers pair off with catalogue rows 46 to 68, so this loop depends on the order of
    // item_types.
    ItemSpec it = catalogue_item(46 + power, r);
    it.enchantments[0] = enchantment_value(-1, int16_t(power));
    add_item(w, it, r);
  }
  for (int i = 0; i < 3; ++i) {
    // The result goes straight in as a row, so the catalogue must list the letter of credit.
    ItemSpec it = catalogue_item(find_item(LETTER_OF_CREDIT_GROUP, LETTER_OF_CREDIT_SUBGROUP), r);
    it.cost = 1000 * (i + 1);
    add_item(w, it, r);
  }
  return w.bytes;
}

// What the catalogue does not know, and records the editor must carry along
// untouched.
std::string slot3(Random& r) {
  TreeWriter w(r);
  add_opaque(w, r, 300);
  // The name has 31 letters, so its terminator takes the field's last byte.
  add_character(w, r, "Nameless Wanderer Who Fills All", 20, -40);
  ItemSpec it = catalogue_item(26, r);
  it.group = 29;  // no such group
  it.subgroup = 0;
  it.name = "Strange Relic";
  add_item(w, it, r);
  // Assigning a fresh item resets all fields, so one oddity does not carry over into the next.
  it = catalogue_item(15, r);
  it.subgroup = 11;  // armour kind not listed
  it.material = 9;
  it.name = "Daedric Thing";
  add_item(w, it, r);
  it = catalogue_item(30, r);
  it.picture = 0x1234;  // unknown picture
  it.name = "Blurred Wakazashi";
  add_item(w, it, r);
  it = catalogue_item(33, r);
  it.enchantments[0] = enchantment_value(0, 21);  // unknown enchantment
  it.enchantments[1] = enchantment_value(2, 14);
  it.name = "Katana of Mystery";
  add_item(w, it, r);
  it = catalogue_item(20, r);
  // Stored as single bytes, these four become 246, 255, 200 and 248 when read unsigned.
  it.material = int8_t(-10);
  it.construction = int8_t(-1);
  it.color = int8_t(-56);
  it.weight = int8_t(-8);
  it.name = "Cursed Helmet";
  add_item(w, it, r);
  it = catalogue_item(26, r);
  it.name = "Dagger with a name of 32 letters";  // no room for a terminator
  add_item(w, it, r);
  w.record(RECORD_ITEM, random_bytes(r, 59));   // too short to be an item
  w.record(0xFF, random_bytes(r, 30));          // its own type byte is 0xFF
  w.record(RECORD_CHARACTER, random_bytes(r, 99));  // too short to be a character
  add_mix(w, r, 20, 30);
  w.end_marker();
  return w.bytes;
}

std::string slot4(Random& r) {
  TreeWriter w(r);
  add_opaque(w, r, 300);
  add_character(w, r, "Apprentice", 50, 3);
  add_mix(w, r, 3, 50);
  add_opaque(w, r, 300);
  w.end_marker();
  w.extra(64);
  return w.bytes;
}

std::string slot5(Random& r) {
  TreeWriter w(r);
  add_opaque(w, r, 300);
  add_character(w, r, "Veteran Knight", 90, 65000);
  add_mix(w, r, 120, 15);
  w.end_marker();
  w.extra(1000);
  return w.bytes;
}

}  // namespace

std::string demo_tree(int slot) {
  // Any slot outside 0 to 5 gets slot5's layout, but with its own seed and so other bytes.
  Random r(uint32_t(slot) + 1);
  switch (slot) {
    case 0: return slot0(r);
    case 1: return slot1(r);
    case 2: return slot2(r);
    case 3: return slot3(r);
    case 4: return slot4(r);
    default: return slot5(r);
  }
}

std::string big_demo_tree() {
  Random r(99);
  TreeWriter w(r);
  add_opaque(w, r, 300);
  add_character(w, r, "Hoarder of Everything", 66, 1000000);
  w.opaque(9, 100000);  // bodies of 64 KiB and more are copied whole
  w.opaque(10, 70000);
  // Counts records rather than items. Four exist already, so the loop starts with an opaque body
  // at count 4 and then alternates with items.
  while (w.count < MAX_RECORDS) {
    if (w.count % 2) {
      ItemSpec it = catalogue_item(r.below(NUM_ITEM_TYPES), r);
      if (r.chance(20)) enchant(it, 1 + r.below(4), r);
      add_item(w, it, r);
    } else {
      w.opaque(kOtherTypes[r.below(int(sizeof kOtherTypes))], size_t(2000 + r.below(8000)));
    }
  }
  w.end_marker();  // the 2001st record: extra bytes
  w.extra(1000);
  return w.bytes;
}

std::string demo_slot_name(int slot) {
  static const char* const names[6] = {
      "Cyrus in Daggerfall", "Armoury", "Enchanted hoard", "Oddities",
      "A name longer than twenty",  // only 20 bytes are shown
      "Veteran",
  };
  std::string name = names[slot < 0 || slot > 5 ? 5 : slot];
  if (slot == 4) return name;  // no terminator at all
  // Pads with zeros to 32 bytes; slot 4 returned above with its bare 25.
  name.resize(32, '\0');
  return name;
}

int write_demo_game(const std::string& dir, bool big) {
  namespace fs = std::filesystem;
  for (int slot = 0; slot < 6; ++slot) {
    fs::path folder = fs::path(dir) / ("save" + std::to_string(slot));
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A folder that already exists is no error, so a second run overwrites the files. A failure
    // stops at once and leaves the slots written so far.
    if (ec) return -1;
    const std::string tree = big && slot == 5 ? big_demo_tree() : demo_tree(slot);
    const std::string name = demo_slot_name(slot);
    // The pointers refer to the two locals above. Both must stay const strings, or the pairs would
    // differ in type and the list would not compile.
    for (auto [file, bytes] : {std::pair{"SAVETREE.DAT", &tree}, std::pair{"SAVENAME.TXT", &name}}) {
      std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
      out.write(bytes->data(), std::streamsize(bytes->size()));
      // Closing flushes the buffer, so it must come before the test for a failed last write to be
      // noticed.
      out.close();
      if (!out) return -1;
    }
  }
  return 0;
}
