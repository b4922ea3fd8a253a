// The form's drop-down lists through the whole editor: what a closed list
// shows is what the record receives, and the key that closed a list acts
// nowhere else.
#include <gtest/gtest.h>

#include "game/common/dagfile.h"
#include "game/editor/form.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

struct FormList {
  const char* name;
  Cell button;   // the drop button
  Cell entry;    // an entry of the open list, not the selected one
  Cell shown;    // where the field shows the choice
  int width;
};

// Type, Material and Picture: drop buttons right of their fields, the open
// lists one row below.
const FormList kType{"Type", form::kTypeDrop, {25, 9}, form::kType, 31};
const FormList kMaterial{"Material", form::kMaterialDrop, {20, 16}, form::kMaterial, 15};
const FormList kPicture{"Picture", form::kPictureDrop, {20, 18}, form::kPicture, 15};

enum class Move { kKeys, kSingleClick };
enum class Close { kEscape, kClickOutside };

struct CloseCase {
  std::string name;
  FormList list;
  Move move;
  Close close;
};
PRINTS_AS_ITS_NAME(CloseCase)

std::vector<CloseCase> close_cases() {
  std::vector<CloseCase> cases;
  for (const FormList& l : {kType, kMaterial, kPicture})
    for (Move m : {Move::kKeys, Move::kSingleClick})
      for (Close c : {Close::kEscape, Close::kClickOutside})
        cases.push_back({std::string(l.name) + (m == Move::kKeys ? "Keys" : "Click") +
                             (c == Close::kEscape ? "Escape" : "ClickOutside"),
                         l, m, c});
  return cases;
}

class ClosedWithoutChoosing : public ::testing::TestWithParam<CloseCase> {};

// The highlight moved, the list closed without a choice: the field still
// shows the record's value, and a save writes exactly that value.
TEST_P(ClosedWithoutChoosing, StoresWhatTheFieldShows) {
  ScratchDir dir;
  const CloseCase& c = GetParam();
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  static std::string before;
  static int width;
  width = c.list.width;
  static Cell shown_at;
  shown_at = c.list.shown;
  hl::Script s;
  load_slot(s, 0).check([] { before = text_at(shown_at, width); });
  press(s, c.list.button);
  if (c.move == Move::kKeys)
    s.key(hl::kDown).key(hl::kDown);
  else
    press(s, c.list.entry);
  if (c.close == Close::kEscape)
    s.key(hl::kEsc);
  else
    s.click(60, 45);
  s.check([] { CHILD_CHECK_EQ(text_at(shown_at, width), before); });
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Saved File")); });
  s.key(hl::kEnter).check([] { CHILD_CHECK_EQ(text_at(shown_at, width), before); });
  end_editor(s);
  ChildResult r = run_editor(no_setup, s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(kTree0), original) << "the saved tree holds what the form showed";
}

INSTANTIATE_TEST_SUITE_P(Lists, ClosedWithoutChoosing, ::testing::ValuesIn(close_cases()),
                         CaseName());

// Save keeps the focus after a save; the Enter that chooses a Type from the
// list opened by the mouse is the list's, and saves nothing: the backup
// still holds the tree from before the save.
TEST(ChoosingAfterASave, SavesNothingAndLeavesTheBackup) {
  ScratchDir dir;
  const std::string original = typical_tree().bytes();
  make_slot("save0", original);
  static std::string saved;
  hl::Script s;
  load_slot(s, 0);
  retype(s, form::kName, "Edited");
  press(s, form::kSave).check([] { CHILD_CHECK(screen_shows("Saved File")); });
  s.key(hl::kEnter).check([] { saved = read_file(kTree0); });
  press(s, kType.button).key(hl::kDown).key(hl::kEnter).check([] {
    CHILD_CHECK(!screen_shows("Saved File"));
    CHILD_CHECK_EQ(read_file(kTree0), saved);
    CHILD_CHECK_EQ(read_file("save0/SAVETREE.BAK"), typical_tree().bytes());
  });
  leave_without_saving(s);  // the new Type is chosen, not saved
  ChildResult r = run_editor(no_setup, s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file("save0/SAVETREE.BAK"), original);
}

}  // namespace
