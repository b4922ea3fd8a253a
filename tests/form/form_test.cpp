/*
 * Drives the editor's form in child processes and compares its texts, screen cells and stored
 * records with expected values. Tests of drawing and input give run_editor a script and expect
 * status 1; tests of the fields alone call relkit_init and post_values themselves and expect 0.
 * The checks run in the child, and expect_status reports the outcome in the parent. Input tests
 * rest on one rule: Page Up leaves the record, which stores the form's texts in it, and with a
 * single item in the tree it shows that same record again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "tests/support/editor_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_text.h"

namespace {

// A std::string must not be built from a null pointer, so a field without text is reported as
// "(null)".
std::string text_of(const TEXT_FIELD& field) { return field.text ? field.text : "(null)"; }
std::string text_of(const DRAGLIST_TYPE& list) { return text_of(*list.field); }
// Returns the entry the list stands on, which can differ from the text in its field. get_name is
// not a const method, hence the cast.
std::string selected_of(const DRAGLIST_TYPE& list) {
  const char* shown = const_cast<DRAGLIST_TYPE&>(list).get_name();
  return shown ? shown : "(none)";
}

// ---- The first screen ----------------------------------------------------------

// Texts and attributes the layout fixes, at their screen cells.
struct FixedCell {
  int column, row;
  const char* text;
  // A PC text attribute: the background is in the high half and the foreground in the low half, so
  // 0x1E is yellow on blue.
  uint8_t attr;
};

// The length of each text decides how many cells are compared, so the runs of blanks matter: they
// prove that a field is empty and that its colour reaches its full width. "\x19" is the down arrow
// of code page 437.
const FixedCell kFirstScreen[] = {
    {35, 1, "Relkit v0.1b", 0x1E},
    {9, 3, "Name:", 0x1E},
    {15, 3, "                                 ", 0x07},  // 32 cells and the leading one
    {9, 5, "Type:", 0x1E},
    {15, 5, "                                 ", 0x07},
    {48, 5, "\x19", 0x20},  // drop button, closed
    {9, 7, "Cost:", 0x1E},
    {15, 7, "             ", 0x07},
    {4, 8, "Calc Cost:", 0x1E},
    {15, 8, "             ", 0x1F},
    {34, 7, "Uses:", 0x1E},
    {40, 7, "         ", 0x07},
    {50, 7, "/", 0x1E},
    {52, 7, "         ", 0x07},
    {7, 10, "Weight:", 0x1E},
    {15, 10, "       ", 0x07},
    {36, 10, "EP:", 0x1E},
    {40, 10, "         ", 0x07},
    {5, 12, "Material:", 0x1E},
    {32, 12, "\x19", 0x20},
    {36, 12, "Construc:", 0x1E},
    {46, 12, "      ", 0x07},
    {6, 14, "Picture:", 0x1E},
    {32, 14, "\x19", 0x20},
    {39, 14, "Color:", 0x1E},
    {46, 14, "      ", 0x07},
    {6, 18, "Enchantments", 0x1F},
    {4, 46, "Record   0 of   0 ", 0x13},
    {4, 47, "<none>", 0x13},
    {4, 48, "Find:", 0x13},
    {10, 48, "                                 ", 0x13},
    {72, 5, "Fix", 0x34},
    {72, 9, "Sell", 0x34},
    {72, 15, "+Mag", 0x34},
    {72, 19, "-Mag", 0x34},
    {72, 24, "Next", 0x34},
    {72, 28, "Prev", 0x34},
    {72, 34, "Load", 0x34},
    {72, 38, "Save", 0x34},
    {72, 42, "Exit", 0x34},
    {57, 34, "Find Item", 0x34},
    {57, 38, "Find Next", 0x34},
    {57, 42, "Find Prev", 0x34},
    // Where the hidden Del Record button would be (its last column lies
    // under the Find Next and Find Prev buttons).
    {41, 39, "               ", 0x1F},
    {41, 40, "               ", 0x1F},
    {41, 41, "               ", 0x1F},
};

void check_fixed_cells() {
  for (const FixedCell& c : kFirstScreen) {
    std::string shown = hl::text(c.column, c.row, int(strlen(c.text)));
    CHILD_CHECK_EQ(shown, std::string(c.text));
    // The attribute is compared cell by cell, so a text with the wrong colour in just one position
    // is caught.
    for (int i = 0; c.text[i]; ++i)
      CHILD_CHECK_EQ(int(hl::cell(c.column + i, c.row).attr), int(c.attr));
  }
  for (int slot = 0; slot < 10; ++slot) {
    // The ten slots stand two rows apart, from row 19 to row 37, which leaves a row for each
    // button's shadow.
    int row = 19 + 2 * slot;
    CHILD_CHECK_EQ(hl::text(8, row, 36), std::string(36, ' '));  // the empty slot text
    CHILD_CHECK_EQ(hl::text(45, row, 8), std::string("  Add   "));
    // The caption has two leading blanks from column 45, so column 47 holds its "A".
    CHILD_CHECK_EQ(int(hl::cell(47, row).attr), 0x20);  // black on green
  }
}

TEST(FirstScreen, ShowsTheEmptyFormWithEveryFixedText) {
  ScratchDir dir;
  // The second lambda is called on the spot, in the parent, to build the script. The checks it
  // adds run later, in the child, when the script reaches them.
  ChildResult r = run_editor([] {}, [] {
    hl::Script s;
    s.check([] {
      CHILD_CHECK_EQ(pc::screen_rows(), 50);
      CHILD_CHECK(!pc::cursor_visible());
      check_fixed_cells();
      CHILD_CHECK_EQ(item_label.text, std::string("Record   0 of   0 "));
      CHILD_CHECK_EQ(file_label.text, std::string("<none>"));
    });
    // end_editor returns a reference to the local script, but the lambda's deduced return type is
    // a plain hl::Script, so the caller receives a copy that outlives it.
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(FirstScreen, FrameAndRowsAsAPersonSeesThem) {
  ScratchDir dir;
  ChildResult r = run_editor([] {}, [] {
    hl::Script s;
    s.check([] {
      // The line character takes several bytes in UTF-8, so std::string(n, c) cannot repeat it.
      // The title row adds up to 80 cells: two corners, 32 line characters on each side and 14
      // cells of title with its blanks.
      auto frame = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "═";
        return s;
      };
      CHILD_CHECK_EQ(screen_text(1, 1, 80, 1), "╔" + frame(32) + " Relkit v0.1b " + frame(32) + "╗");
      CHILD_CHECK_EQ(screen_text(1, 2, 80, 1), "║" + std::string(78, ' ') + "║");
      CHILD_CHECK_EQ(screen_text(1, 50, 80, 1), "╚" + frame(78) + "╝");
      // The Fix button: bordered face, caption, shadow right and below.
      CHILD_CHECK_EQ(screen_text(70, 4, 9, 4),
                     "┌──────┐▄\n"
                     "│ Fix  │█\n"
                     "└──────┘█\n"
                     " ▀▀▀▀▀▀▀▀");
      // The first enchantment slot with its button and shadow.
      CHILD_CHECK_EQ(screen_text(44, 19, 10, 2), "   Add   ▄\n  ▀▀▀▀▀▀▀▀");
    });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(FirstScreen, TheHiddenDelRecordButtonDoesNothing) {
  ScratchDir dir;
  ChildResult r = run_editor([] {}, [] {
    hl::Script s;
    // The click lands inside the area the button would cover. The focus must stay at -1 and the
    // rows must stay blank, so neither the click nor the redraw after it brings the button to
    // life.
    s.click(48, 40).idle(2).check([] {
      CHILD_CHECK_EQ(main_window.focus, int16_t(-1));
      CHILD_CHECK_EQ(hl::text(40, 39, 16), std::string(16, ' '));
      CHILD_CHECK_EQ(hl::text(40, 40, 16), std::string(16, ' '));
      CHILD_CHECK_EQ(hl::text(40, 41, 16), std::string(16, ' '));
      CHILD_CHECK_EQ(hl::text(40, 42, 16), std::string(16, ' '));
      CHILD_CHECK(!del_but.visible);
    });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(FirstScreen, ListsAreFilledFromTheCatalogue) {
  ScratchDir dir;
  ChildResult r = run_in_child([] {
    hl::install();
    // Fills the lists without entering the editor's loop, so they can be walked directly and the
    // child ends with status 0.
    relkit_init();
    // Material: the ten names in their fixed order, value = position.
    const char* materials[] = {"Iron",    "Steel",   "Silver", "Elven",  "Dwarven",
                               "Mithril", "Adamantium", "Ebony", "Orcish", "Daedric"};
    int n = 0;
    // next() takes no argument: the list itself keeps the place of the walk, so two walks of the
    // same list must not be mixed.
    for (const char* e = static_cast<const char*>(material.list->get_head()); e;
         e = static_cast<const char*>(material.list->next()), ++n) {
      CHILD_CHECK(n < 10);
      CHILD_CHECK_EQ(std::string(e), std::string(materials[n]));
    }
    CHILD_CHECK_EQ(n, 10);

    // Type: sorted names, "? Unknown" last.
    std::string previous;
    n = 0;
    const char* last = nullptr;
    for (const char* e = static_cast<const char*>(type.list->get_head()); e;
         e = static_cast<const char*>(type.list->next()), ++n) {
      // The closing "? Unknown" is left out of the comparison, because '?' sorts before the
      // letters and would fail it.
      if (n < NUM_ITEM_TYPES) CHILD_CHECK(previous <= std::string(e));
      previous = e;
      last = e;
    }
    CHILD_CHECK_EQ(n, NUM_ITEM_TYPES + 1);
    CHILD_CHECK_EQ(std::string(last), std::string("? Unknown"));

    // Picture: "? Unknown" at its sorted place, which is first ('?' sorts
    // before the capitals).
    previous.clear();
    n = 0;
    for (const char* e = static_cast<const char*>(picture.list->get_head()); e;
         e = static_cast<const char*>(picture.list->next()), ++n) {
      // `previous` starts empty, and an empty string sorts before all others, so the first entry
      // passes.
      CHILD_CHECK(previous <= std::string(e));
      if (n == 0) CHILD_CHECK_EQ(std::string(e), std::string("? Unknown"));
      previous = e;
    }
    CHILD_CHECK_EQ(n, NUM_PICTURE_TYPES + 1);

    // Enchantments: table order, "<none>" at the terminator's position.
    n = 0;
    for (const char* e = static_cast<const char*>(enchant_list.get_head()); e;
         e = static_cast<const char*>(enchant_list.next()), ++n)
      CHILD_CHECK_EQ(std::string(e), std::string(enchant_types[n].name));
    CHILD_CHECK_EQ(n, NUM_ENCHANT_TYPES + 1);
    CHILD_CHECK_EQ(enchant_list.focus_back_color, uint8_t(2));
  });
  expect_status(r, 0);
}

// ---- Showing a record ------------------------------------------------------------

struct ShowCase {
  // Put in front of each failure message, since all the cases run in one child.
  const char* what;
  ItemSpec spec;
  // What a list field shows and which entry its list has selected are separate expectations. They
  // part ways for values without an entry: kind 30, 7 shows "? 0x1E 0x07" while the list stands on
  // "? Unknown".
  const char *name, *type, *type_selected, *material, *cost, *calc_cost, *uses, *max_uses,
      *weight, *enchant_points, *construction, *color, *picture, *picture_selected;
  const char *enchant0, *button0, *enchant1, *button1;
};

// Works on a copy and returns it, so a table row can adjust an item inside its own initializer.
ItemSpec with(ItemSpec s, const std::function<void(ItemSpec&)>& change) {
  change(s);
  return s;
}

const ShowCase kShowCases[] = {
    {"an enchanted Daedric dagger",
     with(item("Dagger of Fire", 3, 0),
          [](ItemSpec& s) {
            // Weight is stored in quarters, so 10 is shown as 2.50.
            s.material = 9, s.cost = 1234, s.uses = 5, s.max_uses = 10, s.weight = 10;
            s.enchantment_points = 7, s.color = 3, s.picture = 0x6785;
            s.enchantments[0] = slot_word(2, 14);
          }),
     "Dagger of Fire", "Dagger", "Dagger", "Daedric", "1234", "16988", "5", "10", "2.50", "7",
     "0", "3", "Dagger #1", "Dagger #1", "Cast Strikes: Fireball", "Change", "<none>", "Add"},
    {"an unknown kind and picture, negative bytes",
     with(item("Odd", 30, 7),
          [](ItemSpec& s) {
            // The form shows the cost as a signed number, so the largest unsigned value appears as
            // -1.
            s.material = 12, s.cost = 0xFFFFFFFFu, s.uses = -1, s.max_uses = 32767;
            // 200 does not fit a signed byte and becomes -56: the construction shows that number,
            // and the weight a quarter of it, -14.
            s.weight = int8_t(200), s.enchantment_points = -300, s.construction = int8_t(200);
            s.color = -128, s.picture = 0x1234;
            s.enchantments[0] = slot_word(0, 21), s.enchantments[1] = slot_word(-1, 3);
          }),
     "Odd", "? 0x1E 0x07", "? Unknown", "? 0x0C", "-1", "10010", "-1", "32767",
     "-14.0",  // "-14.00" in a field of width 6, which holds 5 characters
     "-300", "-56", "-128", "? 0x1234", "? Unknown", "??? Unknown Enchantment ???", "Change",
     "Hircine Ring ???", "Change"},
    {"a negative kind and material, sign-extended",
     with(item("Strange", -2, 3), [](ItemSpec& s) { s.material = -1, s.picture = 0xFFFF; }),
     "Strange", "? 0xFFFE 0x03", "? Unknown", "? 0xFF", "100", "10", "10", "20", "1.00", "0",
     "0", "0", "? 0xFFFF", "? Unknown", "<none>", "Add", "<none>", "Add"},
    {"the catalogue's closing kind, which the Type list does not hold",
     with(item("Nothing", -1, -1), [](ItemSpec& s) { s.picture = 0x7F2F; }), "Nothing",
     "Unknown", "? Unknown", "Iron", "100", "0", "10", "20", "1.00", "0", "0", "0",
     "Wraith essence", "Aegrotat", "<none>", "Add", "<none>", "Add"},
    {"a name filling all 32 bytes",
     with(item("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 2, 0),
          [](ItemSpec& s) { s.construction = 1, s.weight = 0, s.picture = 0x678B; }),
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "Cuirass", "Cuirass", "Iron", "100", "200", "10", "20",
     "0.00", "0", "1", "0", "Cuirass #1", "Cuirass #1", "<none>", "Add", "<none>", "Add"},
    {"a picture id that several rows share",
     with(item("Letter of Credit", 27, 2), [](ItemSpec& s) { s.picture = 0x6888; }),
     "Letter of Credit", "Letter of Credit", "Letter of Credit", "Iron", "100", "0", "10", "20",
     "1.00", "0", "0", "0",
     "Deed to Townhou",  // the first row with the id names it, cut to the field
     "Deed to House",      // the first entry with the id in name order is selected
     "<none>", "Add", "<none>", "Add"},
};

TEST(ShowRecord, EveryFieldInItsFormat) {
  ScratchDir dir;
  ChildResult r = run_in_child([] {
    hl::install();
    relkit_init();
    for (const ShowCase& c : kShowCases) {
      SaveTree tree;
      // The item goes to index 1 because load_tree looks for the first item after index 0. With
      // the character behind it the tree has three records, which the label check below relies on.
      tree.add_other(9, 30).add_item(c.spec).add_character(50);
      load_tree(tree);
      CHILD_CHECK_EQ(current_item, int16_t(1));
      // No editor loop runs here, so the form has to be filled from the current record by hand.
      post_values();
      auto expect = [&c](const std::string& got, const char* want, const char* field) {
        // The message names the case and the field, as a bare comparison would not tell which of
        // the many had failed.
        child_check(got == want, std::string(c.what) + ": " + field + " shows \"" + got +
                                     "\", expected \"" + want + "\"");
      };
      expect(text_of(name), c.name, "name");
      expect(text_of(type), c.type, "type");
      expect(selected_of(type), c.type_selected, "type selection");
      expect(text_of(material), c.material, "material");
      expect(text_of(cost), c.cost, "cost");
      expect(text_of(calc_cost), c.calc_cost, "calc_cost");
      expect(text_of(usage), c.uses, "usage");
      expect(text_of(max_usage), c.max_uses, "max_usage");
      expect(text_of(weight), c.weight, "weight");
      expect(text_of(enchant_points), c.enchant_points, "enchant_points");
      expect(text_of(construction), c.construction, "construction");
      expect(text_of(color), c.color, "color");
      expect(text_of(picture), c.picture, "picture");
      expect(selected_of(picture), c.picture_selected, "picture selection");
      expect(text_of(enchant[0]), c.enchant0, "enchant 0");
      expect(enchant_but[0].text, c.button0, "enchant button 0");
      expect(text_of(enchant[1]), c.enchant1, "enchant 1");
      expect(enchant_but[1].text, c.button1, "enchant button 1");
      // No case sets the last slot, so it keeps the -1 of ItemSpec and must read as empty.
      expect(text_of(enchant[9]), "<none>", "enchant 9");
      expect(item_label.text, "Record   1 of   3  ", "item label");
      // Besides the texts, the form holds the record's exact numbers. They are checked because a
      // text such as "? Unknown" could not lead back to the value it stands for.
      CHILD_CHECK_EQ(enchant_values[0], c.spec.enchantments[0]);
      CHILD_CHECK_EQ(item_group, c.spec.group);
      CHILD_CHECK_EQ(item_subgroup, c.spec.subgroup);
      // The cast compares the id as 16 unsigned bits, so 0xFFFF in the spec is not confused with a
      // negative number.
      CHILD_CHECK_EQ(uint16_t(picture_value), c.spec.picture);
      // The list's top row follows the selection.
      CHILD_CHECK_EQ(type.list->top, type.list->selected);
      CHILD_CHECK_EQ(picture.list->top, picture.list->selected);
    }
  });
  expect_status(r, 0);
}

TEST(ShowRecord, RecordLabelCountsAllRecords) {
  ScratchDir dir;
  ChildResult r = run_in_child([] {
    hl::install();
    relkit_init();
    SaveTree tree;
    // These take indices 0 to 16, so the item lands on 17. The label shows that index itself,
    // without adding one.
    for (int i = 0; i < 17; ++i) tree.add_other(5, 6);
    tree.add_item(item("Seventeenth", 3, 1));
    while (tree.count() < 812) tree.add_other(5, 6);
    load_tree(tree);
    CHILD_CHECK_EQ(current_item, int16_t(17));
    post_values();
    CHILD_CHECK_EQ(std::string(item_label.text), std::string("Record  17 of 812  "));

    // Emptying the form keeps the label, the lists and enchant_values.
    current_item = -1;
    // With -1 as the current record, post_values empties the form instead of filling it.
    post_values();
    CHILD_CHECK_EQ(std::string(item_label.text), std::string("Record  17 of 812  "));
    for (TEXT_FIELD* f : std::initializer_list<TEXT_FIELD*>{
             &name, &usage, &max_usage, &cost, &calc_cost, &weight, &enchant_points,
             &construction, &color, type.field})
      CHILD_CHECK_EQ(text_of(*f), std::string(""));
    // Not everything goes blank on an emptied form: the material reads Iron, and the slot buttons
    // below read Add.
    CHILD_CHECK_EQ(text_of(material), std::string("Iron"));
    CHILD_CHECK_EQ(text_of(enchant[3]), std::string(""));
    CHILD_CHECK_EQ(std::string(enchant_but[3].text), std::string("Add"));

    // A record that is not an item changes nothing on the form.
    current_item = 3;
    // A marker text that no record holds: if post_values touched the name for this record, the
    // marker would be gone.
    name.change_text("kept");
    post_values();
    CHILD_CHECK_EQ(text_of(name), std::string("kept"));
  });
  expect_status(r, 0);
}

// ---- Typing into the form and storing it back ------------------------------------

struct EditCase {
  const char* what;
  Cell field;
  // Serves twice: as the number of Backspaces that empty the field and as the number of cells read
  // back from the screen.
  int width;
  const char* typed;
  // Returns long long so that a full unsigned 32-bit cost and a negative 16-bit number both fit
  // one type.
  long long (*stored)(const ITEM_RECORD&);
  long long expected;
  const char* shown_again;  // the field after the record is shown again
};

long long uses_of(const ITEM_RECORD& r) { return r.uses; }
long long max_uses_of(const ITEM_RECORD& r) { return r.max_uses; }
// Read as unsigned, so a stored 0xFFFFFFFF compares as 4294967295 and not as -1.
long long cost_of(const ITEM_RECORD& r) { return uint32_t(r.cost); }
// Read as the raw byte: a weight of -14.0 is -56 quarters, which is 200 here.
long long weight_of(const ITEM_RECORD& r) { return uint8_t(r.weight); }
long long points_of(const ITEM_RECORD& r) { return r.enchantment_points; }
long long construction_of(const ITEM_RECORD& r) { return uint8_t(r.construction); }
long long color_of(const ITEM_RECORD& r) { return uint8_t(r.color); }

using form::kColor, form::kConstruction, form::kCost, form::kMaxUses, form::kName, form::kPoints,
    form::kUses, form::kWeight;

// Whole numbers follow the C prefixes, 0x for hexadecimal and 0 for octal, and reading stops at
// the first character that does not fit. Values too large for a field keep their low bits: 70000 -
// 65536 = 4464, 1000000 - 15 * 65536 = 16960, and 300 - 256 = 44 in a byte. A weight is multiplied
// by 4 and cut toward zero: 2.6 gives 10.4, stored as 10 and shown as 2.50; -0.3 gives -1.2,
// stored as -1, the byte 255; 32 gives 128, which a signed byte shows as -32.0.
const EditCase kEditCases[] = {
    {"hexadecimal", kUses, 8, "0x10", uses_of, 16, "16"},
    {"octal", kUses, 8, "010", uses_of, 8, "8"},
    {"digits before a stray character", kUses, 8, "12abc", uses_of, 12, "12"},
    {"an empty field", kUses, 8, "", uses_of, 0, "0"},
    {"leading blanks and a sign", kUses, 8, "  -7", uses_of, -7, "-7"},
    {"too large for 16 bits, cut", kUses, 8, "70000", uses_of, 4464, "4464"},
    {"a negative hexadecimal", kMaxUses, 8, "-0x20", max_uses_of, -32, "-32"},
    {"no digits at all", kMaxUses, 8, "abc", max_uses_of, 0, "0"},
    {"a seven-digit number, cut", kMaxUses, 8, "1000000", max_uses_of, 16960, "16960"},
    {"the largest unsigned cost", kCost, 12, "4294967295", cost_of, 0xFFFFFFFFll, "-1"},
    {"a negative cost wraps", kCost, 12, "-1", cost_of, 0xFFFFFFFFll, "-1"},
    {"an octal cost", kCost, 12, "0777", cost_of, 511, "511"},
    {"a cost beyond 32 bits saturates", kCost, 12, "99999999999", cost_of, 0xFFFFFFFFll, "-1"},
    {"a weight truncated toward zero", kWeight, 6, "2.6", weight_of, 10, "2.50"},
    {"a negative weight", kWeight, 6, "-14.0", weight_of, 200, "-14.0"},
    {"a negative fraction truncates toward zero", kWeight, 6, "-0.3", weight_of, 255, "-0.25"},
    {"a fraction below a quarter", kWeight, 6, "0.24", weight_of, 0, "0.00"},
    {"a weight followed by letters", kWeight, 6, "3.75x", weight_of, 15, "3.75"},
    {"a huge weight keeps its low 8 bits", kWeight, 6, "1e30", weight_of, 0, "0.00"},
    {"a weight past the byte wraps", kWeight, 6, "32", weight_of, 128, "-32.0"},
    {"an empty weight", kWeight, 6, "", weight_of, 0, "0.00"},
    {"hexadecimal points in capitals", kPoints, 8, "0X1f", points_of, 31, "31"},
    {"a negative construction wraps", kConstruction, 5, "-56", construction_of, 200, "-56"},
    {"a construction past the byte, cut", kConstruction, 5, "300", construction_of, 44, "44"},
    {"the largest colour byte", kColor, 5, "255", color_of, 255, "-1"},
};

// The editor on a tree whose record 1 is the item `spec`, after a record it
// only carries along.
void load_one_item(const ItemSpec& spec) {
  SaveTree tree;
  // The carried record takes index 0, so the item gets index 1, where load_tree finds it and the
  // tests read it.
  tree.add_other(4, 12).add_item(spec);
  load_tree(tree);
}

TEST(StoreRecord, TypedTextsAreParsedIntoTheRecord) {
  ScratchDir dir;
  ChildResult r = run_editor(
      [] { load_one_item(item("Sword", 3, 7)); },
      [] {
        hl::Script s;
        // The checks keep a reference to `c` and run long after this loop has ended. That works
        // because the table has static storage; a local copy of the case would be gone by then.
        for (const EditCase& c : kEditCases) {
          // Page Up stores the typed text and, with one item in the tree, comes back to it. The
          // check can therefore look at the stored number and at how the form writes it out again.
          clear_field(s, c.field, c.width).type(c.typed).key(hl::kPgUp).check([&c] {
            const ITEM_RECORD* rec = item_at(1);
            child_check(c.stored(*rec) == c.expected,
                        std::string(c.what) + ": \"" + c.typed + "\" stored " +
                            std::to_string(c.stored(*rec)) + ", expected " +
                            std::to_string(c.expected));
            std::string shown = hl::text(c.field.column, c.field.row, c.width);
            std::string want = c.shown_again;
            // hl::text returns all the cells asked for, blanks included, so the expected text is
            // padded to the same width.
            want.resize(size_t(c.width), ' ');
            child_check(shown == want, std::string(c.what) + ": the field shows \"" + shown +
                                           "\" again, expected \"" + want + "\"");
          });
        }
        // The record has changed without a save, so the editor asks before it ends and the script
        // must answer.
        return leave_without_saving(s);
      }());
  expect_status(r, 1);
}

// Runs in the child, on the tree the editor has in memory. It compares whole files, so damage to a
// neighbouring record or to bytes the form does not show is found too.
void check_saved(const SaveTree& expected) {
  CHILD_CHECK(dagfile.save(kTreePath, "saved.dat", 6));
  std::string diff = first_difference(read_file("saved.dat"), expected.bytes());
  child_check(diff.empty(), "the saved tree differs from the expected one at " + diff);
}

ItemSpec edited_original() {
  // The explicit length of 23 keeps the zero inside the name and the 8 bytes behind it; without it
  // the string would end at "Fire".
  ItemSpec s = item(std::string("Dagger of Fire\0old tail", 23), 3, 0);
  s.material = 9, s.cost = 1234, s.uses = 5, s.max_uses = 10, s.weight = 10;
  s.enchantment_points = 7, s.construction = 1, s.color = 3, s.picture = 0x6785;
  s.enchantments[0] = slot_word(2, 14);
  s.remainder = "remainder bytes";
  return s;
}

TEST(StoreRecord, EditsReachTheRecordByteForByte) {
  ScratchDir dir;
  ChildResult r = run_editor(
      [] {
        SaveTree tree;
        // The other records surround the item so that the comparison also proves they come through
        // the edits unchanged.
        tree.add_other(4, 12).add_item(edited_original()).add_character(50).add_other(6, 3);
        load_tree(tree);
      },
      [] {
        hl::Script s;
        // All eight fields are edited before the single Page Up below, so one store has to take in
        // all of them.
        clear_field(s, kName, 32).type("Rusty Dagger");
        clear_field(s, kUses, 8).type("0x10");
        clear_field(s, kMaxUses, 8).type("-2");
        clear_field(s, kCost, 12).type("-56");
        clear_field(s, kWeight, 6).type("2.6");
        clear_field(s, kPoints, 8).type("010");
        clear_field(s, kConstruction, 5).type("-56");
        clear_field(s, kColor, 5).type("12abc");
        s.key(hl::kPgUp).check([] {
          // Starts from the original so that untouched bytes are expected as they were. The new
          // name takes 12 bytes and its zero replaces the "r" of "Fire" at index 12; the "e" after
          // it, the old zero and "old tail" remain.
          ItemSpec want = edited_original();
          // The new name and its terminator; the old bytes after it stay.
          memcpy(&want.name[0], "Rusty Dagger", 13);
          // The typed texts as numbers: "0x10" is 16, "010" is octal 8, "12abc" stops at 12, and
          // "-56" wraps in the unsigned cost and in the construction byte. "2.6" gives 10
          // quarters, the weight the item already had.
          want.uses = 16, want.max_uses = -2, want.cost = uint32_t(-56), want.weight = 10;
          want.enchantment_points = 8, want.construction = int8_t(200), want.color = 12;
          SaveTree expected;
          expected.add_other(4, 12).add_item(want).add_character(50).add_other(6, 3);
          check_saved(expected);
        });
        return leave_without_saving(s);
      }());
  expect_status(r, 1);
}

// Records whose values no list names: leaving each of them must write back
// exactly what was read.
SaveTree unusual_records() {
  // Builds the same tree on each call, so one call can supply the input and another the expected
  // result.
  SaveTree tree;
  tree.add_other(4, 12);
  // A name of 32 bytes has no terminator; writing it back must not put a zero over its last
  // character.
  tree.add_item(with(item("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 30, 7), [](ItemSpec& s) {
    s.picture = 0x1234, s.material = 12, s.weight = int8_t(200), s.cost = 0xFFFFFFFFu;
    s.construction = int8_t(200), s.color = -128;
  }));
  // A negative kind and material, and an enchantment in a middle slot, must survive although the
  // form has no proper names for them.
  tree.add_item(with(item("Nothing", -1, -1), [](ItemSpec& s) {
    s.material = -3, s.picture = 0xFFFF, s.enchantments[4] = slot_word(999, 1);
  }));
  // The length of 8 takes in the zero and the three bytes after it, which must still be there
  // after the store.
  tree.add_item(with(item(std::string("Tail\0\x01\x02\x03", 8), -2, 3),
                     [](ItemSpec& s) { s.picture = 0xBE01, s.uses = -32768; }));
  tree.add_short_item(60);
  return tree;
}

TEST(StoreRecord, ValuesNoListNamesAreWrittenBackUnchanged) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(unusual_records()); }, [] {
    hl::Script s;
    // There are three items, so three presses leave each of them once and store each of them once
    // before the first is shown again.
    s.key(hl::kPgUp).key(hl::kPgUp).key(hl::kPgUp).check([] {
      CHILD_CHECK_EQ(current_item, int16_t(1));  // around once, the short record skipped
      check_saved(unusual_records());
    });
    // Alt+X alone has to end the editor here: storing equal values must not count as a change, or
    // the prompt about unsaved changes would hold it up.
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(StoreRecord, AFullLengthNameEditedStaysWithinItsBytes) {
  ScratchDir dir;
  ChildResult r = run_editor(
      [] { load_one_item(item("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 3, 7)); },
      [] {
        hl::Script s;
        // The field holds 31 characters, so it shows the name up to "4". Backspace removes that,
        // "!" takes its place, and "?" finds no room. The stored result is 31 characters and a
        // zero, 32 bytes in all.
        press(s, kName).key(hl::kEnd).key(hl::kBackspace).type("!").type("?");
        s.key(hl::kPgUp).check([] {
          const ITEM_RECORD* rec = item_at(1);
          CHILD_CHECK_EQ(std::string(rec->name, 32),
                         std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123!\0", 32));
          // The kind comes right after the name in the record's body, so these two checks would
          // notice a name written past its 32 bytes.
          CHILD_CHECK_EQ(rec->group, int16_t(3));
          CHILD_CHECK_EQ(rec->subgroup, int16_t(7));
        });
        return leave_without_saving(s);
      }());
  expect_status(r, 1);
}

// ---- Choosing from the drop-down lists ---------------------------------------------

TEST(StoreRecord, ChoosingFromTheListsOverwritesWhatTheyCouldNotName) {
  ScratchDir dir;
  ChildResult r = run_editor(
      [] {
        load_one_item(
            with(item("Odd", 30, 7), [](ItemSpec& s) { s.material = 12, s.picture = 0x1234; }));
      },
      [] {
        hl::Script s;
        // Type: "? Unknown" is last; Up moves to the last name, Enter takes it.
        press(s, form::kTypeDrop).key(hl::kUp).key(hl::kEnter);
        // Material: nothing is selected; a click on Elven, then Enter.
        press(s, form::kMaterialDrop).click(20, 16).key(hl::kEnter);
        // Picture: "? Unknown" is first; Down, Enter.
        press(s, form::kPictureDrop).key(hl::kDown).key(hl::kEnter);
        // The choices are visible in the fields at once, while the record keeps its old kind until
        // it is left.
        s.check([] {
          CHILD_CHECK_EQ(text_of(type), std::string("Yellow Rose"));
          CHILD_CHECK_EQ(text_of(material), std::string("Elven"));
          CHILD_CHECK_EQ(text_of(picture), std::string("Aegrotat"));
          const ITEM_RECORD* rec = item_at(1);
          CHILD_CHECK_EQ(rec->group, int16_t(30));  // nothing stored before leaving
        });
        s.key(hl::kPgUp).check([] {
          const ITEM_RECORD* rec = item_at(1);
          // Page Up has now stored the choices as numbers: Yellow Rose is kind 15, 12, and Elven,
          // the fourth material, is 3 because counting starts at zero.
          CHILD_CHECK_EQ(rec->group, int16_t(15));
          CHILD_CHECK_EQ(rec->subgroup, int16_t(12));
          CHILD_CHECK_EQ(int(rec->material), 3);
          CHILD_CHECK_EQ(rec->picture, uint16_t(0x7F2F));
          CHILD_CHECK_EQ(text_of(type), std::string("Yellow Rose"));
          // Shown again: named by the first row with the id, the entry kept.
          CHILD_CHECK_EQ(text_of(picture), std::string("Wraith essence"));
          CHILD_CHECK_EQ(selected_of(picture), std::string("Aegrotat"));
        });
        return leave_without_saving(s);
      }());
  expect_status(r, 1);
}

TEST(StoreRecord, CalcCostShowsTheRecordAsStored) {
  ScratchDir dir;
  ChildResult r = run_editor(
      [] { load_one_item(with(item("Blade", 3, 0), [](ItemSpec& s) { s.material = 1; })); },
      [] {
        hl::Script s;
        s.check([] { CHILD_CHECK_EQ(text_of(calc_cost), std::string("48")); });
        press(s, form::kMaterialDrop).click(20, 22).key(hl::kEnter);  // Daedric, not yet stored
        // The material field has changed but the record has not, and the calculated cost follows
        // the record, so it stays at 48.
        s.check([] { CHILD_CHECK_EQ(text_of(calc_cost), std::string("48")); });
        s.key(hl::kPgUp).check([] {
          CHILD_CHECK_EQ(text_of(calc_cost), std::string("12288"));
          // Reads the screen as well as the field, so a new cost that was computed but not drawn
          // would fail. The blanks show that no digits of an older text remain.
          CHILD_CHECK_EQ(hl::text(16, 8, 12), std::string("12288       "));
        });
        return leave_without_saving(s);
      }());
  expect_status(r, 1);
}

}  // namespace
