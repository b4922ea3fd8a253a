// The unsaved mark is exact though only the records an action touched are
// compared: each kind of edit turns it on, each way back turns it off, and
// looking never does. After every step it is held against the tree compared
// whole with the file on disk (what was loaded or last saved).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/character_form.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "game/editor/touched_records.h"
#include "tests/support/case_name.h"
#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// Whether any decoded record of dagfile differs from the tree on disk,
// record by record, every record of the tree: the mark's oracle.
bool tree_differs_from_disk() {
  DAG_FILE disk;
  CHILD_CHECK(disk.load(kTree0, DF_LOAD_ITEMS_AND_CHARACTERS) == 1);
  bool differs = disk.num_records != dagfile.num_records;
  for (int16_t i = 0; !differs && i < disk.num_records; ++i) {
    uint8_t a[MAX_DECODED_SIZE], b[MAX_DECODED_SIZE];
    const BASE_RECORD* x = disk.records[i];
    const BASE_RECORD* y = dagfile.records[i];
    const uint32_t n = x->loaded ? x->encode_fields(a) : 0;
    const uint32_t m = y->loaded ? y->encode_fields(b) : 0;
    differs = n != m || memcmp(a, b, n) != 0;
  }
  disk.destroy();
  return differs;
}

// The mark as the status row shows it, then the tree as the form and the
// sheet would store it, compared whole.
hl::Script& mark_is(hl::Script& s, bool on, const std::string& after) {
  return s.idle().check([on, after] {
    const bool marked = screen_shows("[+] Unsaved edits");
    CHILD_CHECK_EQ(marked ? after + ": marked" : after + ": not marked",
                   on ? after + ": marked" : after + ": not marked");
    get_values();
    get_character();
    CHILD_CHECK_EQ(tree_differs_from_disk(), on);
    CHILD_CHECK_EQ(unsaved_changes() != 0, on);
  });
}

struct MarkCase {
  const char* name;
  std::function<void(hl::Script&)> edit;
  std::function<void(hl::Script&)> back;  // a way back to the tree as loaded
};
PRINTS_AS_ITS_NAME(MarkCase)

std::vector<MarkCase> mark_cases() {
  const auto undo = [](hl::Script& s) { alt(s, 'u'); };
  const auto retyped = [](Cell field, const char* text, int width) {
    return [=](hl::Script& s) { retype(s, field, text, width); };
  };
  return {
      {"NameTypedThenRetyped", retyped(form::kName, "Renamed", 40),
       retyped(form::kName, "Silver %it", 40)},
      {"NameTypedThenUndone", retyped(form::kName, "Renamed", 40), undo},
      {"CostTypedThenRetyped", retyped(form::kCost, "5", 12), retyped(form::kCost, "100", 12)},
      {"UsesTypedThenUndone", retyped(form::kUses, "3", 8), undo},
      {"WeightTypedThenRetyped", retyped(form::kWeight, "9.5", 6),
       retyped(form::kWeight, "2.00", 6)},
      {"KindChosenThenUndone",
       [](hl::Script& s) { press(s, form::kTypeDrop).key(hl::kUp).key(hl::kEnter); }, undo},
      {"MaterialChosenThenUndone",
       [](hl::Script& s) { press(s, form::kMaterialDrop).click(20, 16).key(hl::kEnter); }, undo},
      {"EnchantmentChosenThenUndone",
       [](hl::Script& s) {
         press(s, form::enchant_button(0));
         press(s, form::list_row(0));
         press(s, form::kOk);
       },
       undo},
      {"FixedThenUndone", [](hl::Script& s) { press(s, form::kFix); }, undo},
      {"SoldThenUndone", [](hl::Script& s) { press(s, form::kSell).type("y"); }, undo},
      {"EditOnAnotherItemThenRetyped",
       [](hl::Script& s) {
         s.key(hl::kPgUp);
         retype(s, form::kCost, "1", 12);
         s.key(hl::kPgDn);
       },
       [](hl::Script& s) {
         s.key(hl::kPgUp);
         retype(s, form::kCost, "100", 12);
         s.key(hl::kPgDn);
       }},
      {"PastedThenUndone",
       [](hl::Script& s) {
         s.key(hl::kPgUp);
         ctrl(s, 'c').key(hl::kPgDn);
         ctrl(s, 'v').type("y");
       },
       undo},
      {"CharacterGoldThenRetyped",
       [](hl::Script& s) {
         alt(s, 'c');
         retype(s, sheet::kGold, "1");
         press(s, sheet::kClose);
       },
       [](hl::Script& s) {
         alt(s, 'c');
         retype(s, sheet::kGold, "500");
         press(s, sheet::kClose);
       }},
      {"CharacterStatisticThenUndone",
       [](hl::Script& s) {
         alt(s, 'c');
         retype(s, sheet::statistic(5), "90");
         press(s, sheet::kClose);
       },
       [](hl::Script& s) {
         alt(s, 'c');
         alt(s, 'u');
         s.key(hl::kEsc);
       }},
      // A sale's second picture is no field of the form: the record differs
      // there while every field, typed and taken back, equals the loaded one.
      {"ChangedOutsideTheFormThenUndone",
       [](hl::Script& s) {
         s.check([] {
           item_at(1)->picture2 = uint16_t(item_at(1)->picture2 ^ 1);
           touch_record(1);
         });
         press(s, form::kName).key(hl::kEnd).type("x").key(hl::kBackspace);
       },
       undo},
      // The name field keeps the flag of the focus after Page Up; the cost
      // field typed into then has it too, and is the one edited.
      {"TypedIntoAFieldAfterAnotherWasLeft",
       [](hl::Script& s) {
         press(s, form::kName).key(hl::kEnd).type("x").key(hl::kBackspace);
         s.key(hl::kPgUp).key(hl::kPgDn);
         press(s, form::kCost).type("5");
       },
       [](hl::Script& s) { s.key(hl::kBackspace); }},
      {"EditThenSaved", retyped(form::kName, "Saved Name", 40), save_and_confirm},
      {"TypedThenSavedByCtrlS",
       [](hl::Script& s) { press(s, form::kName).key(hl::kEnd).type("s"); },
       [](hl::Script& s) {
         ctrl(s, 's').check([] { CHILD_CHECK(screen_shows("Saved File")); });
         s.key(hl::kEnter);
       }},
      {"EditThenLoadedAgain", retyped(form::kName, "Dropped", 40),
       [](hl::Script& s) {
         press(s, form::kLoad).type("y");
         press(s, form::slot_button(0));
       }},
  };
}

class UnsavedMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(UnsavedMark, OnAfterTheEditOffAfterTheWayBack) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Slot zero");
  const MarkCase& c = GetParam();
  hl::Script s;
  load_slot(s, 0);
  mark_is(s, false, "loaded");
  c.edit(s);
  mark_is(s, true, "edited");
  c.back(s);
  mark_is(s, false, "back");
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

INSTANTIATE_TEST_SUITE_P(Edits, UnsavedMark, ::testing::ValuesIn(mark_cases()), CaseName());

// Thirty actions that only look, some after an edit elsewhere was put back:
// the mark stays off after each.
TEST(UnsavedMark, LookingNeverTurnsItOn) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Slot zero");
  const std::vector<std::pair<const char*, std::function<void(hl::Script&)>>> looks = {
      {"Page Up", [](hl::Script& s) { s.key(hl::kPgUp); }},
      {"Page Down", [](hl::Script& s) { s.key(hl::kPgDn); }},
      {"Up", [](hl::Script& s) { s.key(hl::kUp); }},
      {"Down", [](hl::Script& s) { s.key(hl::kDown); }},
      {"Next", [](hl::Script& s) { press(s, form::kNext); }},
      {"Prev", [](hl::Script& s) { press(s, form::kPrev); }},
      {"+Mag", [](hl::Script& s) { press(s, form::kNextMag); }},
      {"-Mag", [](hl::Script& s) { press(s, form::kPrevMag); }},
      {"Tab", [](hl::Script& s) { s.key(hl::kTab); }},
      {"Shift+Tab", [](hl::Script& s) { s.key(hl::kShiftTab); }},
      {"click the name", [](hl::Script& s) { press(s, form::kName); }},
      {"Home and End in it", [](hl::Script& s) { s.key(hl::kHome).key(hl::kEnd); }},
      {"click the weight", [](hl::Script& s) { press(s, form::kWeight); }},
      {"Type list opened and closed", [](hl::Script& s) { press(s, form::kTypeDrop).key(hl::kEsc); }},
      {"Material list opened and closed",
       [](hl::Script& s) { press(s, form::kMaterialDrop).key(hl::kEsc); }},
      {"Picture list opened and closed",
       [](hl::Script& s) { press(s, form::kPictureDrop).key(hl::kEsc); }},
      {"chooser cancelled",
       [](hl::Script& s) {
         press(s, form::enchant_button(0));
         press(s, form::kCancel);
       }},
      {"sale answered no", [](hl::Script& s) { press(s, form::kSell).type("n"); }},
      {"help", [](hl::Script& s) { s.key(hl::kF1).key(hl::kEsc); }},
      {"character sheet", [](hl::Script& s) { alt(s, 'c').key(hl::kEsc); }},
      {"its Next and Prev",
       [](hl::Script& s) {
         alt(s, 'c');
         press(s, sheet::kNext);
         press(s, sheet::kPrev);
         press(s, sheet::kClose);
       }},
      {"the changes", [](hl::Script& s) { alt(s, 'd').key(hl::kEnter); }},
      {"copy", [](hl::Script& s) { ctrl(s, 'c'); }},
      {"paste answered no", [](hl::Script& s) { ctrl(s, 'v').type("n"); }},
      {"undo of nothing", [](hl::Script& s) { alt(s, 'u'); }},
      {"find", [](hl::Script& s) {
         press(s, form::kFind).type("ring").key(hl::kEnter);
       }},
      {"find next", [](hl::Script& s) { press(s, form::kFindNext); }},
      {"find prev", [](hl::Script& s) { press(s, form::kFindPrev); }},
      {"wheel over the form", [](hl::Script& s) { s.wheel(30, 30, 2); }},
      {"load cancelled", [](hl::Script& s) {
         press(s, form::kLoad);
         press(s, form::kLoadCancel);
       }},
  };
  hl::Script s;
  load_slot(s, 0);
  // An edit put back first: its record is touched, and stays unchanged.
  retype(s, form::kCost, "5", 12);
  retype(s, form::kCost, "100", 12);
  for (const auto& look : looks) {
    look.second(s);
    mark_is(s, false, look.first);
  }
  end_editor(s);
  expect_ended_normally(run_editor(no_setup, s));
}

}  // namespace
