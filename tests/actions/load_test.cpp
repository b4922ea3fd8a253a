// The slot chooser and loading, through the whole editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/form.h"
#include "game/editor/navigation.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(Chooser, OffersOnlySlotsHoldingATreeWithTheirNames) {
  ScratchDir dir;
  const std::string tree = typical_tree().bytes();
  make_slot("save0", tree, "Crypt", "SAVETREE.DAT", "savename.txt");
  make_slot("SAVE3", tree, "Twenty-five bytes long!!!", "SAVETREE.DAT", "SAVENAME.TXT");
  make_slot("save4", tree);                        // no name file
  make_slot("save1", "", "Ghost", "notatree.dat");  // a name but no tree
  hl::Script s;
  press(s, form::kLoad).check([] {
    CHILD_CHECK(screen_shows("Load Daggerfall Save Game"));
    for (int k : {0, 3, 4}) CHILD_CHECK_EQ(text_at(form::slot_caption(k), 5), "Save" + std::to_string(k));
    CHILD_CHECK_EQ(text_at(form::slot_label(0), 22), "Crypt");
    CHILD_CHECK_EQ(text_at(form::slot_label(3), 22), "Twenty-five bytes lo");
    CHILD_CHECK_EQ(text_at(form::slot_label(4), 22), "<unknown>");
    for (int k : {1, 2, 5}) {
      CHILD_CHECK_EQ(text_at(form::slot_caption(k), 8), "");
      CHILD_CHECK_EQ(text_at(form::slot_label(k), 22), "");
    }
  });
  end_editor(s.key(hl::kEsc));
  expect_ended_normally(run_editor(no_setup, s));
}

// A name file's line breaks and control bytes end the name: the label stays
// on its own row inside the chooser, and closing the chooser gives back the
// screen as it was, every row of it.
TEST(Chooser, ASlotNameEndsAtItsFirstLineBreakOrControlByte) {
  ScratchDir dir;
  const std::string tree = typical_tree().bytes();
  struct NameCase {
    int slot;
    const char* file;
    const char* shown;
  };
  static const NameCase kNames[] = {
      {0, "Line one\r\nLine two", "Line one"},
      {1, "Tab\there", "Tab"},
      {2, "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ", "A"},  // J would land below the chooser
      {3, "\nStarts on a new row", ""},
      {4, "Caf\x82\x01X", "Caf\x82"},  // a code-page letter stays
      {5, "Del\x7fX", "Del"},
  };
  for (const NameCase& c : kNames) make_slot("save" + std::to_string(c.slot), tree, c.file);
  static std::string before;
  hl::Script s;
  load_slot(s, 0).check([] { before = whole_screen(); });
  press(s, form::kLoad).check([] {
    CHILD_CHECK(screen_shows("Load Daggerfall Save Game"));
    for (const NameCase& c : kNames)
      CHILD_CHECK_EQ(text_at(form::slot_label(c.slot), 22), std::string(c.shown));
    // The chooser covers rows 10 to 31: the rows below it are untouched.
    std::string now = whole_screen(), was = before;
    auto rows_from = [](const std::string& screen, int row) {
      size_t at = 0;
      for (int r = 1; r < row; ++r) at = screen.find('\n', at) + 1;
      return screen.substr(at);
    };
    CHILD_CHECK_EQ(rows_from(now, 32), rows_from(was, 32));
  });
  s.key(hl::kEsc).check([] { CHILD_CHECK_EQ(whole_screen(), before); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

struct SpellingCase {
  const char* name;
  std::vector<std::string> folders;  // slot 0 spelt each way, labelled with its spelling
  bool logged;
};
PRINTS_AS_ITS_NAME(SpellingCase)

class SlotSpeltTwice : public ::testing::TestWithParam<SpellingCase> {};

// A slot folder spelt two ways: the chooser shows the one the lookup takes,
// and the log names every spelling and the one taken.
TEST_P(SlotSpeltTwice, TheLogNamesBothAndTheOneTheChooserUses) {
  const SpellingCase& c = GetParam();
  ScratchDir dir;
  for (const std::string& folder : c.folders) make_slot(folder, typical_tree().bytes(), folder.c_str());
  hl::Script s;
  // The editor runs in a child: what it showed and logged is checked there.
  press(s, form::kLoad).check([&c] {
    const std::string shown = text_at(form::slot_label(0), 5);
    const std::string log = read_file("relkit.log");
    const size_t at = log.find("Slot folders ");
    if (!c.logged) {
      CHILD_CHECK(at == std::string::npos);
      return;
    }
    CHILD_CHECK(at != std::string::npos);
    if (at == std::string::npos) return;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    for (const std::string& folder : c.folders) CHILD_CHECK(line.find("'" + folder + "'") != std::string::npos);
    CHILD_CHECK_EQ(line.substr(line.find(" differ")), " differ only in letter case: using '" + shown + "'");
  });
  end_editor(s.key(hl::kEsc));
  expect_ended_normally(run_editor(no_setup, s));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SlotSpeltTwice,
    ::testing::Values(SpellingCase{"TheExactSpellingAndAnUpperOne", {"SAVE0", "save0"}, true},
                      SpellingCase{"NeitherExact", {"SAVE0", "Save0"}, true},
                      SpellingCase{"ThreeWays", {"SAVE0", "Save0", "save0"}, true},
                      SpellingCase{"OneSpellingIsNotLogged", {"SAVE0"}, false}),
    CaseName());

struct CloseCase {
  const char* name;
  bool escape;  // else the Cancel button
};
PRINTS_AS_ITS_NAME(CloseCase)

class ChooserCloses : public ::testing::TestWithParam<CloseCase> {};

// Before any choice the file label is emptied; after one it keeps the path.
TEST_P(ChooserCloses, WithNothingLoaded) {
  ScratchDir dir;
  make_slot("save2", typical_tree().bytes(), "Slot two");
  const bool escape = GetParam().escape;
  auto close = [escape](hl::Script& s) -> hl::Script& {
    return escape ? s.key(hl::kEsc) : press(s, form::kLoadCancel);
  };
  hl::Script s;
  press(s, form::kLoad);
  close(s).check([&] {
    CHILD_CHECK_EQ(file_loaded, 0);
    CHILD_CHECK_EQ(dagfile.num_records, 0);
    // The label shows its new text at the next repaint.
    CHILD_CHECK_EQ(std::string(file_label.text), "");
    CHILD_CHECK(!screen_shows("Load Daggerfall Save Game"));
  });
  load_slot(s, 2).check([] { CHILD_CHECK_EQ(file_loaded, 1); });
  press(s, form::kLoad);
  close(s).check([] {
    CHILD_CHECK_EQ(file_loaded, 1);
    CHILD_CHECK_EQ(current_item, 1);
    CHILD_CHECK_EQ(text_at(form::kFile, 30), "save2\\savetree.dat");
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Silver %it");
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChooserCloses,
                         ::testing::Values(CloseCase{"Escape", true}, CloseCase{"Cancel", false}),
                         CaseName());

TEST(Chooser, OpensAgainWhereItWasDraggedTo) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Crypt");
  hl::Script s;
  press(s, form::kLoad);
  s.press(30, 10).move(35, 12).release(35, 12).check([] {
    CHILD_CHECK_EQ(load_window.x, 10);
    CHILD_CHECK_EQ(load_window.y, 12);
  });
  s.key(hl::kEsc);
  press(s, form::kLoad).check([] {
    CHILD_CHECK_EQ(load_window.x, 10);
    CHILD_CHECK_EQ(text_at({32, 12}, 25), "Load Daggerfall Save Game");  // centred at x 10
    CHILD_CHECK_EQ(text_at({14, 16}, 5), "Save0");
  });
  s.key(hl::kEsc).check([] { CHILD_CHECK(!screen_shows("Load Daggerfall Save Game")); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

TEST(Load, ShowsTheFirstItemAfterRecordZeroAndFindsTheCharacter) {
  ScratchDir dir;
  SaveTree t;
  t.add_item(stock_item("Record zero", 3, 0));
  for (uint8_t type : {4, 5, 6, 8}) t.add_other(type, 30);  // 7 would end the list
  t.add_item(stock_item("Record five", 3, 0)).add_character(77);
  make_slot("Save5", t.bytes(), nullptr, "SaveTree.Dat");
  hl::Script s;
  load_slot(s, 5).check([] {
    CHILD_CHECK_EQ(file_loaded, 1);
    CHILD_CHECK_EQ(current_item, 5);
    CHILD_CHECK_EQ(char_index, 6);
    CHILD_CHECK_EQ(text_at(form::kName, 31), "Record five");
    CHILD_CHECK_EQ(text_at(form::kRecord, 20), "Record   5 of   7");
    CHILD_CHECK_EQ(text_at(form::kFile, 30), "save5\\savetree.dat");
    CHILD_CHECK_EQ(std::string(filename), "save5\\savetree.dat");
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

TEST(Load, ACorruptTreeIsReportedAndCanNeverBeSaved) {
  ScratchDir dir;
  std::string good = typical_tree().bytes();
  make_slot("save1", good);
  std::string corrupt = good.substr(0, typical_tree().body_offset(3) + 50);  // inside an item
  make_slot("save0", corrupt);
  hl::Script s;
  // A good load first: the failed one must take away the right to save.
  load_slot(s, 1).check([] { CHILD_CHECK_EQ(file_loaded, 1); });
  load_slot(s, 0).check([] {
    CHILD_CHECK(screen_shows("File Error"));
    CHILD_CHECK(screen_shows("Could not load file 'save0\\savetree.dat'"));
    CHILD_CHECK(screen_shows("     Read past End-of-File"));
  });
  s.key(hl::kEnter).check([] {
    CHILD_CHECK_EQ(file_loaded, 0);
    CHILD_CHECK(!screen_shows("File Error"));
  });
  press(s, form::kSave).check([] {
    CHILD_CHECK(screen_shows("Warning"));
    CHILD_CHECK(screen_shows("Nothing to save!"));
  });
  end_editor(s.key(hl::kEnter));
  expect_ended_normally(run_editor(no_setup, s));
  EXPECT_EQ(read_file("save0/SAVETREE.DAT"), corrupt);
  EXPECT_EQ(folder_listing("save0"), std::vector<std::string>{"SAVETREE.DAT"});
  EXPECT_EQ(read_file("save1/SAVETREE.DAT"), good);
}

// A load that failed on a cut tree works once the tree is whole again, in the
// same session: the load sets everything a good load sets, the sold total
// of the save before it back to 0 among them.
TEST(Load, ATreeThatFailedToLoadLoadsOnceItIsWhole) {
  ScratchDir dir;
  const std::string good = typical_tree().bytes();
  make_slot("save1", good);
  make_slot("save0", good.substr(0, typical_tree().body_offset(3) + 50));
  hl::Script s;
  load_slot(s, 1);
  alt(s, 's').key(hl::char_key('y')).check([] { CHILD_CHECK(total_cost > 0); });
  // The sale is not saved: the load asks first.
  press(s, form::kLoad).check([] { CHILD_CHECK(screen_shows("Unsaved Changes")); });
  s.key(hl::char_key('y'));
  press(s, form::slot_button(0)).check([] {
    CHILD_CHECK(screen_shows("     Read past End-of-File"));
  });
  s.key(hl::kEnter).check([good] {
    CHILD_CHECK_EQ(file_loaded, 0);
    write_file("save0/SAVETREE.DAT", good);
  });
  load_slot(s, 0).check([] {
    CHILD_CHECK(!screen_shows("File Error"));
    CHILD_CHECK_EQ(file_loaded, 1);
    CHILD_CHECK_EQ(std::string(filename), "save0\\savetree.dat");
    CHILD_CHECK_EQ(current_item, find_nextitem(0, +1));
    CHILD_CHECK(current_item >= 0);
    CHILD_CHECK_EQ(char_index, find_char());
    CHILD_CHECK(char_index >= 0);
    CHILD_CHECK_EQ(total_cost, 0);
    CHILD_CHECK_EQ(unsaved_changes(), 0);
  });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

TEST(Load, SaveBeforeAnyLoadHasNothingToSave) {
  ScratchDir dir;
  hl::Script s;
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Nothing to save!")); });
  s.key(hl::kEnter).check([] { CHILD_CHECK(!screen_shows("Nothing to save!")); });
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

}  // namespace
