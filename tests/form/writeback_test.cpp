// What the form writes back: a field the player did not change keeps the
// record's own bytes, whatever the form shows of them; one field edited
// changes that field's bytes alone; Alt+U puts the shown item back as it
// was loaded or last saved.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// The record's decoded fields as the file holds them.
std::string fields_of(int16_t index) {
  uint8_t b[MAX_DECODED_SIZE];
  const ITEM_RECORD* item = item_at(index);
  if (!item) return "<no item record>";
  return std::string(reinterpret_cast<const char*>(b), item->encode_fields(b));
}

std::string decoded_part(const ItemSpec& spec) {
  return item_body(spec).substr(0, kItemDecodedSize);
}

void expect_same_bytes(const std::string& got, const std::string& want, const std::string& what) {
  std::string diff = first_difference(got, want);
  child_check(diff.empty(), what + " differs at " + diff);
}

// ---- Looking changes nothing ------------------------------------------------------

// Every value of every field the form shows by a rule of its own, mixed over
// the items: all 256 bytes of weight, material, construction and colour;
// kinds of a whole group (subgroup -1), unknown and the catalogue's closing
// kind; pictures unknown and shared by several rows; uses above their
// maximum and at the 16-bit limits; costs at the 32-bit limits; names with
// bytes after their end or without one; enchantments no row names.
SaveTree every_value_tree() {
  static const std::pair<int16_t, int16_t> kKinds[] = {{3, -1}, {3, 0},   {30, 7}, {-1, -1},
                                                       {-2, 3}, {27, 2}, {14, -1}};
  static const uint16_t kPictures[] = {0x6785, 0x1234, 0x6888, 0x7F2F, 0xFFFF};
  static const uint32_t kCosts[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  static const int16_t kUses[][2] = {{50, 10}, {-32768, 32767}, {32767, -32768}, {0, 0}, {-1, 5}};
  static const int16_t kPoints[] = {0, -300, 32767, -32768};
  static const std::string kNames[] = {"Plain", std::string("Tail\0\x01\x02\x03", 8),
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "Silver %it",
                                       "Caf\x82"};
  static const int32_t kEnchantments[] = {-1, slot_word(999, 1), slot_word(-1, 3),
                                          slot_word(2, 14), slot_word(0, 21)};
  SaveTree t;
  t.add_character(50).add_other(9, 40);
  for (int i = 0; i < 256; ++i) {
    const auto& kind = kKinds[i % 7];
    ItemSpec s = item(kNames[i % 5], kind.first, kind.second);
    s.mark_name_tail = i % 2 == 1;
    s.weight = int8_t(i);
    s.material = int8_t(i);
    s.construction = int8_t(255 - i);
    s.color = int8_t(i * 7);
    s.cost = kCosts[i % 6];
    s.uses = kUses[i % 5][0];
    s.max_uses = kUses[i % 5][1];
    s.enchantment_points = kPoints[i % 4];
    s.picture = kPictures[i % 5];
    s.picture2 = kPictures[(i + 2) % 5];
    for (int k = 0; k < NUM_ENCHANTMENTS; ++k) s.enchantments[k] = kEnchantments[(i + k) % 5];
    s.filler = uint8_t(i);
    t.add_item(s);
    if (i % 64 == 0) t.add_short_item(60);
  }
  t.add_last("extra bytes after the list");
  return t;
}
constexpr int kEveryValueItems = 256;

enum class Ending { kSaveThenLeave, kLeave };
struct LookCase {
  const char* name;
  Ending ending;
};
PRINTS_AS_ITS_NAME(LookCase)

class LookingOnly : public ::testing::TestWithParam<LookCase> {};

// Every item shown forward and back, each drop-down opened and closed with
// Escape: nothing is unsaved, a save writes the tree byte for byte as it
// was, and Alt+X leaves without asking (a question would find the script
// ended and fail the run).
TEST_P(LookingOnly, WritesBackEveryByteAsItWasRead) {
  ScratchDir dir;
  const std::string original = every_value_tree().bytes();
  make_slot("save0", original, "Every value");
  hl::Script s;
  load_slot(s, 0);
  for (int i = 0; i < kEveryValueItems; ++i) {
    press(s, form::kTypeDrop).key(hl::kEsc);
    press(s, form::kMaterialDrop).key(hl::kEsc);
    press(s, form::kPictureDrop).key(hl::kEsc);
    s.key(hl::kPgUp);
  }
  s.check([] { CHILD_CHECK_EQ(current_item, int16_t(2)); });  // around once
  for (int i = 0; i < kEveryValueItems; ++i) s.key(hl::kPgDn);
  s.check([] {
    CHILD_CHECK_EQ(current_item, int16_t(2));
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  if (GetParam().ending == Ending::kSaveThenLeave) {
    save_and_confirm(s);
  }
  end_editor(s);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 1);
  EXPECT_TRUE(read_file(kTree0) == original)
      << "the tree differs at " << first_difference(read_file(kTree0), original);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LookingOnly,
    ::testing::Values(LookCase{"SavedThenLeft", Ending::kSaveThenLeave},
                      LookCase{"LeftWithoutSaving", Ending::kLeave}),
    CaseName());

// ---- One field edited -----------------------------------------------------------

// An item the form cannot show exactly: a weight whose text is cut, a kind
// for a whole group, a material and a picture no list names, uses above the
// maximum, an enchantment no row names, bytes after the name's end.
ItemSpec odd_item(const std::string& name = std::string("Tail\0\x01\x02", 7)) {
  ItemSpec s = item(name, 3, -1);
  s.mark_name_tail = true;
  s.weight = int8_t(0x81);  // -31.75, shown as -31.7
  s.material = 12;
  s.cost = 0xFFFFFFFFu;
  s.uses = 50;
  s.max_uses = 10;
  s.enchantment_points = -300;
  s.construction = int8_t(200);
  s.color = -128;
  s.picture = 0x1234;
  s.enchantments[0] = slot_word(999, 1);
  s.enchantments[1] = slot_word(2, 14);
  return s;
}

struct FieldEdit {
  const char* what;
  std::function<void(hl::Script&)> edit;
  size_t offset;      // body offset of the bytes the edit changes
  std::string bytes;  // what they hold then
};

std::string byte(uint8_t b) { return std::string(1, char(b)); }

const std::vector<FieldEdit>& field_edits() {
  static const std::vector<FieldEdit> edits = {
      {"name", [](hl::Script& s) { retype(s, form::kName, "Renamed"); }, kItemNameAt,
       std::string("Renamed\0", 8)},
      {"kind from the list",  // the last name, Yellow Rose
       [](hl::Script& s) { press(s, form::kTypeDrop).key(hl::kEnd).key(hl::kUp).key(hl::kEnter); },
       kItemGroupAt, le16(15) + le16(12)},
      {"\"? Unknown\" chosen for a whole group's kind",
       [](hl::Script& s) { press(s, form::kTypeDrop).key(hl::kEnd).key(hl::kEnter); },
       kItemGroupAt, le16(3) + le16(0xFFFF)},
      {"material from the list",  // Elven
       [](hl::Script& s) { press(s, form::kMaterialDrop).click(20, 16).key(hl::kEnter); },
       kItemMaterialAt, byte(3)},
      {"cost", [](hl::Script& s) { retype(s, form::kCost, "12"); }, kItemCostAt, le32(12)},
      {"uses", [](hl::Script& s) { retype(s, form::kUses, "7"); }, kItemUsesAt, le16(7)},
      {"uses by Fix", [](hl::Script& s) { press(s, form::kFix); }, kItemUsesAt, le16(10)},
      {"maximum uses", [](hl::Script& s) { retype(s, form::kMaxUses, "9"); }, kItemMaxUsesAt,
       le16(9)},
      {"weight", [](hl::Script& s) { retype(s, form::kWeight, "2.5"); }, kItemWeightAt,
       byte(10)},
      {"weight typed as it was shown", [](hl::Script& s) { retype(s, form::kWeight, "-31.7"); },
       kItemWeightAt, byte(0x81)},
      {"enchantment points", [](hl::Script& s) { retype(s, form::kPoints, "31"); },
       kItemEnchantmentPointsAt, le16(31)},
      {"construction", [](hl::Script& s) { retype(s, form::kConstruction, "3"); },
       kItemConstructionAt, byte(3)},
      {"colour", [](hl::Script& s) { retype(s, form::kColor, "4"); }, kItemColorAt, byte(4)},
      {"picture from the list",  // Aegrotat, after "? Unknown"
       [](hl::Script& s) { press(s, form::kPictureDrop).key(hl::kDown).key(hl::kEnter); },
       kItemPictureAt, le16(0x7F2F)},
      {"enchantment",  // the first entry, where an unknown value opens the list
       [](hl::Script& s) {
         press(s, form::enchant_button(0));
         press(s, form::kOk);
       },
       kItemEnchantmentsAt,
       le32(uint32_t(slot_word(enchant_types[0].kind, enchant_types[0].param)))},
  };
  return edits;
}

// One item for each edit, at records 1, 2, ...; each edited, then left.
TEST(OneFieldEdited, ChangesThatFieldsBytesAndNothingElse) {
  ScratchDir dir;
  ChildResult r = run_editor(
      [] {
        SaveTree tree;
        tree.add_character(50);
        for (size_t i = 0; i < field_edits().size(); ++i) tree.add_item(odd_item());
        load_tree(tree);
      },
      [] {
        hl::Script s;
        for (const FieldEdit& e : field_edits()) {
          e.edit(s);
          s.key(hl::kPgUp);
        }
        s.check([] {
          for (size_t i = 0; i < field_edits().size(); ++i) {
            const FieldEdit& e = field_edits()[i];
            std::string want = decoded_part(odd_item());
            want.replace(e.offset, e.bytes.size(), e.bytes);
            expect_same_bytes(fields_of(int16_t(i + 1)), want,
                              std::string("after an edit of ") + e.what);
          }
        });
        return leave_without_saving(s);
      }());
  expect_status(r, 1);
}

// ---- Undo ---------------------------------------------------------------------

SaveTree undo_tree(const std::string& second_name = "Bravo") {
  SaveTree t;
  t.add_character(50).add_item(odd_item()).add_other(9, 40).add_item(
      stock_item(second_name, 14, 3));
  return t;
}

// The first item as it was loaded, on the form.
void check_first_item_shown_as_loaded() {
  CHILD_CHECK_EQ(current_item, int16_t(1));
  CHILD_CHECK_EQ(text_at(form::kName, 31), "Tail");
  CHILD_CHECK_EQ(text_at(form::kUses, 7), "50");
  CHILD_CHECK_EQ(text_at(form::kWeight, 5), "-31.7");
  CHILD_CHECK_EQ(text_at(form::kMaterial, 15), "? 0x0C");
  CHILD_CHECK_EQ(text_at(form::kPicture, 15), "? 0x1234");
  CHILD_CHECK_EQ(text_at(form::enchant(0), 35), "??? Unknown Enchantment ???");
  CHILD_CHECK_EQ(enchant_values[0], slot_word(999, 1));
  expect_same_bytes(fields_of(1), decoded_part(odd_item()), "the first item");
}

// Edits in several fields of one item, some stored by leaving it, one still
// on the form, and an edit of another item: Alt+U puts back the shown item
// alone, and a save then writes the other item's edit only.
TEST(Undo, PutsBackTheShownItemAloneAndASaveKeepsTheOtherEdit) {
  ScratchDir dir;
  const std::string original = undo_tree().bytes();
  make_slot("save0", original, "Undo");
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kUses, "7");
  retype(s, form::kWeight, "2.5");
  press(s, form::kTypeDrop).key(hl::kEnd).key(hl::kUp).key(hl::kEnter);
  press(s, form::enchant_button(0));
  press(s, form::kOk);
  s.key(hl::kPgUp).check([] { CHILD_CHECK_EQ(current_item, int16_t(3)); });
  retype(s, form::kName, "Bravo Renamed");
  s.key(hl::kPgDn).check([] {
    CHILD_CHECK_EQ(item_at(1)->uses, int16_t(7));
    CHILD_CHECK_EQ(item_at(1)->group, int16_t(15));
  });
  retype(s, form::kName, "Not stored yet");
  alt(s, 'u').check([] {
    check_first_item_shown_as_loaded();
    CHILD_CHECK_EQ(std::string(item_at(3)->name), "Bravo Renamed");
    CHILD_CHECK_EQ(unsaved_changes(), 1);
  });
  save_and_confirm(s);
  end_editor(s);
  ChildResult r = run_editor(no_setup, s);
  expect_status(r, 1);
  const std::string want = undo_tree("Bravo Renamed").bytes();
  EXPECT_TRUE(read_file(kTree0) == want)
      << "the saved tree differs at " << first_difference(read_file(kTree0), want);
}

// After a save Alt+U goes back to what was saved, not to the first load.
TEST(Undo, AfterASavePutsBackTheSavedItem) {
  ScratchDir dir;
  make_slot("save0", undo_tree().bytes(), "Undo");
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kUses, "7");
  save_and_confirm(s);
  retype(s, form::kUses, "8");
  retype(s, form::kWeight, "1");
  s.key(hl::kPgUp).key(hl::kPgDn).check([] {
    CHILD_CHECK_EQ(item_at(1)->uses, int16_t(8));
    CHILD_CHECK_EQ(unsaved_changes(), 1);
  });
  alt(s, 'u').check([] {
    CHILD_CHECK_EQ(text_at(form::kUses, 7), "7");
    CHILD_CHECK_EQ(text_at(form::kWeight, 5), "-31.7");
    CHILD_CHECK_EQ(item_at(1)->uses, int16_t(7));
    CHILD_CHECK_EQ(int(item_at(1)->weight), -127);
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  end_editor(s);  // nothing unsaved: no question
  expect_status(run_editor(no_setup, s), 1);
}

// An undone sale is no sale: its price leaves the total again, while a
// sale that was saved stays sold and counted.
TEST(Undo, TakesAnUndoneSaleOutOfTheTotal) {
  ScratchDir dir;
  SaveTree t;
  t.add_character(50).add_item(stock_item("Alpha", 14, 3)).add_item(stock_item("Bravo", 3, 0));
  make_slot("save0", t.bytes(), "Sales");
  static long first_price, second_price;
  hl::Script s;
  load_slot(s, 0);
  press(s, form::kSell);
  s.type("y").check([] {
    first_price = long(total_cost);
    CHILD_CHECK(first_price > 0);
  });
  s.key(hl::kPgUp);
  press(s, form::kSell);
  s.type("y").check([] {
    second_price = long(total_cost) - first_price;
    CHILD_CHECK(second_price > 0);
  });
  s.key(hl::kPgDn);
  alt(s, 'u').check([] {
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Alpha");
    CHILD_CHECK_EQ(long(total_cost), second_price);
  });
  alt(s, 'u').check([] { CHILD_CHECK_EQ(long(total_cost), second_price); });  // nothing more
  s.key(hl::kPgUp);
  save_and_confirm(s);
  alt(s, 'u').check([] {
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Letter of Credit");
    CHILD_CHECK_EQ(long(total_cost), second_price);
  });
  end_editor(s);
  expect_status(run_editor(no_setup, s), 1);
}

enum class Before { kNothing, kEditTypedBack, kNoSave };
struct NothingCase {
  const char* name;
  Before before;
};
PRINTS_AS_ITS_NAME(NothingCase)

class UndoWithNothingToUndo : public ::testing::TestWithParam<NothingCase> {};

// With nothing to undo Alt+U leaves everything as it was: the screen, the
// field being typed into and its cursor (a redraw would take the focus).
TEST_P(UndoWithNothingToUndo, DoesNothing) {
  ScratchDir dir;
  make_slot("save0", undo_tree().bytes(), "Undo");
  static std::string screen;
  static int16_t focus;
  hl::Script s;
  switch (GetParam().before) {
    case Before::kNothing: load_slot(s, 0); press(s, form::kUses); break;
    case Before::kEditTypedBack: load_slot(s, 0); retype(s, form::kUses, "50"); break;
    case Before::kNoSave: retype(s, form::kUses, "typed"); break;
  }
  s.check([] {
    CHILD_CHECK(pc::cursor_visible());
    screen = whole_screen();
    focus = main_window.focus;
  });
  alt(s, 'u').idle(2).check([] {
    CHILD_CHECK_EQ(whole_screen(), screen);
    CHILD_CHECK_EQ(main_window.focus, focus);
    CHILD_CHECK(pc::cursor_visible());
  });
  end_editor(s);
  expect_status(run_editor(no_setup, s), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoWithNothingToUndo,
    ::testing::Values(NothingCase{"NothingEdited", Before::kNothing},
                      NothingCase{"AnEditTypedBackAsItWas", Before::kEditTypedBack},
                      NothingCase{"NoSaveLoaded", Before::kNoSave}),
    CaseName());

}  // namespace
