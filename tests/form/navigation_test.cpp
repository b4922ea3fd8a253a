/*
 * Tests how the item editor steps between item records and searches them, on small save trees
 * whose record positions are known in advance. The Walk tests write a tree to disk, load it into
 * the global dagfile in a child and call the walking functions directly. The Navigate and Search
 * tests run the editor itself: the first lambda given to run_editor prepares the save, the second
 * is called on the spot and builds a script of keys and checks that is played afterwards. Directly
 * called children are expected to end with status 0, editor runs with status 1.
 */
#include <gtest/gtest.h>

#include "game/editor/form.h"
#include "game/editor/navigation.h"
#include "tests/support/editor_harness.h"
#include "tests/support/scratch_dir.h"

namespace {

// A tree from a layout, one letter a record: I an item, M an item with an
// enchantment, S an item record too short to decode, C a character, c a
// character record too short to decode, anything else some other record.
SaveTree layout(const std::string& records) {
  SaveTree tree;
  for (size_t i = 0; i < records.size(); ++i) {
    // The name carries the record index, so a test can tell from the form alone which record is
    // shown.
    ItemSpec s = item("Item " + std::to_string(i), 3, 0);
    switch (records[i]) {
      case 'I': tree.add_item(s); break;
      // The enchantment sits in slot 3, not slot 0, so a test of the first slot alone would miss
      // it.
      case 'M':
        s.enchantments[3] = slot_word(-1, 3);  // kind -1 is an enchantment too
        tree.add_item(s);
        break;
      case 'S': tree.add_short_item(100); break;
      case 'C': tree.add_character(50); break;
      case 'c': tree.add_other(3, 40); break;
      default: tree.add_other(9, 20); break;
    }
  }
  return tree;
}

// From a start inside the tree both walks begin at its neighbour, wrap at the ends and test the
// start last. In "...I...M....I......." from 12 forward, records 13 to 19 and 0 to 2 hold no item,
// so the next item is 3 and the next enchanted one is 7.
struct WalkCase {
  const char* what;
  const char* records;
  // The start may also be -1 for no record, or the record count. From -1 find_nextitem takes the
  // first or last item by the sign of step, but find_next_magicitem gives -1 even though record 7
  // is enchanted. From 20 in a tree of 20 both give -1.
  int16_t start, step;
  // With no enchanted item in the tree, the second walk still returns a start that is an item: 7
  // in ".......I..", 0 in "I...S...I.".
  int16_t next_item, next_magic;  // find_nextitem, find_next_magicitem
};

//                               0123456789012345678901
const WalkCase kWalkCases[] = {
    {"forward past the last item wraps", "...I...M....I.......", 12, 1, 3, 7},
    {"backward past the first item wraps", "...I...M....I.......", 3, -1, 12, 7},
    {"forward to the next higher index", "...I...M....I.......", 7, 1, 12, 7},
    {"backward to the next lower index", "...I...M....I.......", 7, -1, 3, 7},
    {"from a record that is no item", "...I...M....I.......", 5, 1, 7, 7},
    {"backward from a record that is no item", "...I...M....I.......", 5, -1, 3, 7},
    {"from no record forward, from the first", "...I...M....I.......", -1, 1, 3, -1},
    {"from no record backward, from the last", "...I...M....I.......", -1, -1, 12, -1},
    {"from past the end", "...I...M....I.......", 20, 1, -1, -1},
    {"a single item stays", ".......I..", 7, 1, 7, 7},
    {"a single item stays backward", ".......I..", 7, -1, 7, 7},
    {"no item at all", "..C..c....", 3, 1, -1, -1},
    {"no item, from no record", "..C..c....", -1, -1, -1, -1},
    {"an empty tree", "", -1, 1, -1, -1},
    {"records too short to decode are skipped", "I...S...I.", 0, 1, 8, 0},
    {"two enchanted items", "..M..I...M..", 2, 1, 5, 9},
    {"two enchanted items, from the second", "..M..I...M..", 9, 1, 2, 2},
    {"between enchanted items, backward", "..M..I...M..", 5, -1, 2, 2},
    {"the start itself tested last", "M.........", 0, 1, 0, 0},
};

TEST(Walk, NextItemAndNextEnchantedItem) {
  ScratchDir dir;
  for (const WalkCase& c : kWalkCases) {
    // Each case gets its own child, so the dagfile loaded for one layout does not carry over into
    // the next.
    ChildResult r = run_in_child([&c] {
      hl::install();
      layout(c.records).write(kTreePath);
      CHILD_CHECK(dagfile.load(kTreePath, 6));
      CHILD_CHECK_EQ(find_nextitem(c.start, c.step), c.next_item);
      CHILD_CHECK_EQ(find_next_magicitem(c.start, c.step), c.next_magic);
    });
    expect_status(r, 0, c.what);
  }
}

// In "..c..C..C." the short record at 2 is passed over and 5 wins over 8. Without a decodable
// character the result is -1, as it is for an empty tree.
TEST(Walk, CharacterRecordIsTheFirstDecodedOne) {
  ScratchDir dir;
  struct {
    const char* records;
    int16_t expected;
  } cases[] = {{"..c..C..C.", 5}, {"C", 0}, {"..c..I", -1}, {"", -1}};
  for (const auto& c : cases) {
    ChildResult r = run_in_child([&c] {
      hl::install();
      layout(c.records).write(kTreePath);
      CHILD_CHECK(dagfile.load(kTreePath, 6));
      CHILD_CHECK_EQ(find_char(), c.expected);
    });
    expect_status(r, 0, c.records);
  }
}

// ---- Moving with keys and buttons in the running editor --------------------------

std::string label() { return item_label.text ? item_label.text : ""; }

// The label's own text and the screen are held against the same string, so a label that changed
// without being redrawn fails. The lambda copies its values because it runs only when the script
// is played, after these arguments are gone.
hl::Script& expect_record(hl::Script& s, int16_t index, const std::string& shown) {
  return s.check([index, shown] {
    CHILD_CHECK_EQ(current_item, index);
    CHILD_CHECK_EQ(label(), shown);
    CHILD_CHECK_EQ(hl::text(4, 46, int(shown.size())), shown);
  });
}

// PgUp walks to higher indexes and PgDn to lower ones; Up and Down do the same among enchanted
// items. The label shows the zero-based index beside the record count, so the first item here is 3
// of 20.
TEST(Navigate, HotKeysAndButtonsWalkTheItems) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(layout("...I...M....I.......")); }, [] {
    hl::Script s;
    expect_record(s, 3, "Record   3 of  20  ");
    s.key(hl::kPgUp);
    expect_record(s, 7, "Record   7 of  20  ");
    s.key(hl::kPgUp);
    expect_record(s, 12, "Record  12 of  20  ");
    s.key(hl::kPgUp);
    expect_record(s, 3, "Record   3 of  20  ");
    s.key(hl::kPgDn);
    expect_record(s, 12, "Record  12 of  20  ");
    s.key(hl::kUp);  // the only enchanted item
    expect_record(s, 7, "Record   7 of  20  ");
    s.key(hl::kUp);
    expect_record(s, 7, "Record   7 of  20  ");
    s.key(hl::kDown);
    expect_record(s, 7, "Record   7 of  20  ");
    press(s, form::kNext);
    expect_record(s, 12, "Record  12 of  20  ");
    // Two steps with no check between them: 12 to 7, then 7 to 3.
    press(s, form::kPrev);
    press(s, form::kPrev);
    expect_record(s, 3, "Record   3 of  20  ");
    press(s, form::kNextMag);
    expect_record(s, 7, "Record   7 of  20  ");
    press(s, form::kPrevMag);
    expect_record(s, 7, "Record   7 of  20  ");
    // The two trailing blanks matter: "Item 12" was shown earlier and is one letter longer, so a
    // field not cleared could leave its last digit behind.
    s.check([] { CHILD_CHECK_EQ(hl::text(16, 3, 8), std::string("Item 7  ")); });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(Navigate, WithoutASaveEveryKeyLeavesTheFormEmpty) {
  ScratchDir dir;
  ChildResult r = run_editor([] {}, [] {
    hl::Script s;
    for (uint16_t key : {hl::kPgUp, hl::kPgDn, hl::kUp, hl::kDown}) {
      s.key(key).check([] {
        CHILD_CHECK_EQ(current_item, int16_t(-1));
        // The label reads 0 of 0 although current_item is -1.
        CHILD_CHECK_EQ(hl::text(4, 46, 18), std::string("Record   0 of   0 "));
        CHILD_CHECK_EQ(hl::text(4, 47, 6), std::string("<none>"));
        CHILD_CHECK_EQ(hl::text(16, 3, 32), std::string(32, ' '));
        CHILD_CHECK_EQ(hl::text(47, 19, 3), std::string("Add"));
      });
    }
    return end_editor(s);
  }());
  expect_status(r, 1);
}

// A loaded save with only character and other records must behave like no save as far as the item
// fields go: no key may select a record.
TEST(Navigate, ASaveWithoutItemsShowsNothing) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(layout("..C..c..")); }, [] {
    hl::Script s;
    s.check([] { CHILD_CHECK_EQ(current_item, int16_t(-1)); });
    for (uint16_t key : {hl::kPgUp, hl::kPgDn, hl::kUp, hl::kDown}) {
      s.key(key).check([] {
        CHILD_CHECK_EQ(current_item, int16_t(-1));
        CHILD_CHECK_EQ(hl::text(16, 3, 32), std::string(32, ' '));
      });
    }
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(Navigate, KeysInOneBurstAreTakenOnePerPass) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(layout(".I.I.I")); }, [] {
    hl::Script s;
    // Both keys are queued inside one check, while the editor is already running, instead of as
    // two script steps. From item 1 they must lead to 3 and then 5; if one were lost, the walk
    // would end at 3.
    s.check([] {
      hl::key(hl::kPgUp);
      hl::key(hl::kPgUp);
    });
    s.idle().check([] { CHILD_CHECK_EQ(current_item, int16_t(5)); });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

// ---- Searching -------------------------------------------------------------------

// Items: 1 "Old Blade", a Dagger by kind; 3 "Dagger of Fire", a Longsword;
// 5 "Shield", a Kite Shield; records 0, 2, 4 and 6 are no items.
SaveTree search_tree() {
  // "Dagger" matches record 3 by name and record 1 by kind only, so the index reached shows which
  // of the two was compared. The tests rely on these positions, so adding or moving a record
  // changes their expected values.
  SaveTree tree;
  tree.add_other(9, 20).add_item(item("Old Blade", 3, 0)).add_other(9, 20);
  tree.add_item(item("Dagger of Fire", 3, 7)).add_character(50);
  tree.add_item(item("Shield", 2, 9)).add_other(9, 20);
  return tree;
}

// Leaves the search just submitted with Enter, without waiting for or closing a message box that
// may follow. The caller checks the outcome on the returned script.
hl::Script& find_item_text(hl::Script& s, const std::string& text) {
  press(s, form::kFind);
  s.check([] {
    CHILD_CHECK(screen_shows("Find Item"));
    CHILD_CHECK(screen_shows("Enter desired search string below"));
  });
  // The field can open with the previous search text in it. End puts the cursor behind that text,
  // so the backspaces remove all of it before the new text is typed.
  s.key(hl::kEnd);
  for (int i = 0; i < 32; ++i) s.key(hl::kBackspace);
  return s.type(text).key(hl::kEnter);
}

TEST(Search, FindsByNameAndByKindInBothDirections) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(search_tree()); }, [] {
    hl::Script s;
    // The editor starts on record 1, which matches by kind, yet 3 is found because the search
    // begins after the current record. The mixed case shows that the text is stored in lower case.
    find_item_text(s, "DAGger");
    s.check([] {
      CHILD_CHECK_EQ(current_item, int16_t(3));  // by its name
      CHILD_CHECK_EQ(std::string(search_string), std::string("dagger"));
      CHILD_CHECK_EQ(hl::text(11, 48, 7), std::string("dagger "));
      CHILD_CHECK_EQ(hl::text(16, 3, 15), std::string("Dagger of Fire "));
    });
    press(s, form::kFindNext).check([] {
      CHILD_CHECK_EQ(current_item, int16_t(1));  // by its kind, after wrapping
      CHILD_CHECK_EQ(hl::text(16, 3, 10), std::string("Old Blade "));
    });
    // Backwards from 1 the search wraps past the end and passes 5, which does not match, to reach
    // 3.
    press(s, form::kFindPrev).check([] {
      CHILD_CHECK_EQ(current_item, int16_t(3));
    });
    press(s, form::kFindPrev).check([] {
      CHILD_CHECK_EQ(current_item, int16_t(1));
    });
    find_item_text(s, "kite").check([] { CHILD_CHECK_EQ(current_item, int16_t(5)); });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

// From 5 the search goes round the whole tree before it comes back to 5. A warning here would mean
// that the current record was left out.
TEST(Search, TheOnlyMatchIsTheCurrentRecordTestedLast) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(search_tree()); }, [] {
    hl::Script s;
    find_item_text(s, "shield");
    s.check([] { CHILD_CHECK_EQ(current_item, int16_t(5)); });
    press(s, form::kFindNext).check([] {
      CHILD_CHECK_EQ(current_item, int16_t(5));
      CHILD_CHECK(!screen_shows("Search Warning"));
    });
    press(s, form::kFindPrev).check([] {
      CHILD_CHECK_EQ(current_item, int16_t(5));
      CHILD_CHECK(!screen_shows("Search Warning"));
    });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

// The search text becomes part of a message, so its percent sign must come out as typed and not be
// taken for the start of a format conversion.
TEST(Search, NoMatchWarnsWithThePercentSignShown) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(search_tree()); }, [] {
    hl::Script s;
    // Moving off the first item makes the later checks meaningful: a failed search that reset the
    // form would show record 1, not 3.
    s.key(hl::kPgUp).check([] { CHILD_CHECK_EQ(current_item, int16_t(3)); });
    find_item_text(s, "100%");
    s.check([] {
      CHILD_CHECK(screen_shows("Search Warning"));
      CHILD_CHECK(screen_shows("No items matching '100%' were found"));
    });
    s.key(hl::kEnter).check([] {
      CHILD_CHECK(!screen_shows("Search Warning"));
      CHILD_CHECK_EQ(current_item, int16_t(3));
      CHILD_CHECK_EQ(hl::text(16, 3, 15), std::string("Dagger of Fire "));
    });
    // Find Previous uses the stored text without asking again, so the same warning returns.
    press(s, form::kFindPrev).check([] {
      CHILD_CHECK(screen_shows("No items matching '100%' were found"));
    });
    s.key(hl::kEnter).check([] { CHILD_CHECK_EQ(current_item, int16_t(3)); });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(Search, NothingToSearchForIsAnError) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(search_tree()); }, [] {
    hl::Script s;
    press(s, form::kFindNext).check([] {
      CHILD_CHECK(screen_shows("Search Error"));
      CHILD_CHECK(screen_shows("Nothing to search for!"));
    });
    s.key(hl::kEnter).check([] {
      CHILD_CHECK(!screen_shows("Search Error"));
      CHILD_CHECK_EQ(current_item, int16_t(1));
    });
    // Confirming an empty field must give the same error as never having entered a text, and the
    // record must stay as it was.
    find_item_text(s, "").check([] {  // an empty text entered
      CHILD_CHECK(screen_shows("Nothing to search for!"));
    });
    s.key(hl::kEnter).check([] { CHILD_CHECK_EQ(current_item, int16_t(1)); });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

TEST(Search, WithoutASaveOnlyTheEmptyTextIsReported) {
  ScratchDir dir;
  ChildResult r = run_editor([] {}, [] {
    hl::Script s;
    press(s, form::kFindPrev).check([] {
      CHILD_CHECK(screen_shows("Nothing to search for!"));
    });
    s.key(hl::kEnter);
    // With a text but no save the search ends silently: the text is kept and displayed, but there
    // is neither a warning nor a record. The idle step lets the editor run on before the missing
    // warning is checked.
    find_item_text(s, "dagger").idle().check([] {
      CHILD_CHECK(!screen_shows("Search Warning"));
      CHILD_CHECK_EQ(current_item, int16_t(-1));
      CHILD_CHECK_EQ(hl::text(16, 3, 32), std::string(32, ' '));
      CHILD_CHECK_EQ(hl::text(11, 48, 7), std::string("dagger "));
    });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

// A first search sets the text to "shield" and the record to 5, both different from the starting
// state, so a cancel that overwrote or cleared either one would show.
TEST(Search, CancelledInputSearchesNothing) {
  ScratchDir dir;
  ChildResult r = run_editor([] { load_tree(search_tree()); }, [] {
    hl::Script s;
    find_item_text(s, "shield").check([] { CHILD_CHECK_EQ(current_item, int16_t(5)); });
    press(s, form::kFind);
    s.type("xyz");
    s.check([] { CHILD_CHECK(screen_shows("Cancel")); });
    s.key(hl::kTab).key(hl::kTab).key(hl::kEnter);  // to Cancel (field, Ok, Cancel)
    // The typed "xyz" must not reach search_string, which Find Next and Find Previous would
    // otherwise use later.
    s.idle().check([] {
      CHILD_CHECK(!screen_shows("Enter desired search string below"));
      CHILD_CHECK_EQ(std::string(search_string), std::string("shield"));
      CHILD_CHECK_EQ(current_item, int16_t(5));
    });
    return end_editor(s);
  }());
  expect_status(r, 1);
}

}  // namespace
