// The terminal back end sleeps once a pass without input has changed
// nothing on the screen, until the next input: no later pass may change it
// then. A session through the main loop and the modal loops checks this after
// every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

// The cells, the cursor and its visibility.
std::string what_is_shown() {
  std::string cells(reinterpret_cast<const char*>(pc::text_buffer()),
                    size_t(pc::kTextColumns * pc::screen_rows() * 2));
  return cells + "|" + std::to_string(hl::cursor_column()) + "," +
         std::to_string(hl::cursor_row()) + (hl::cursor_visible() ? "+" : "-");
}

struct Step {
  const char* what;
  void (*add)(hl::Script&);
};

const Step kSession[] = {
    {"hover over Next", [](hl::Script& s) { s.move(form::kNext.column, form::kNext.row); }},
    {"Load", [](hl::Script& s) { press(s, form::kLoad); }},
    {"hover over a slot", [](hl::Script& s) { s.move(form::slot_button(0).column, form::slot_button(0).row); }},
    {"the slot", [](hl::Script& s) { press(s, form::slot_button(0)); }},
    {"Next pressed", [](hl::Script& s) { s.press(form::kNext.column, form::kNext.row); }},
    {"Next released", [](hl::Script& s) { s.release(form::kNext.column, form::kNext.row); }},
    {"a press dragged off Sell", [](hl::Script& s) { s.press(form::kSell.column, form::kSell.row).move(30, 30); }},
    {"its release", [](hl::Script& s) { s.release(30, 30); }},
    {"into Name", [](hl::Script& s) { press(s, form::kName); }},
    {"typing", [](hl::Script& s) { s.type("ab"); }},
    {"Backspace", [](hl::Script& s) { s.key(hl::kBackspace); }},
    {"Escape", [](hl::Script& s) { s.key(hl::kEsc); }},
    {"Tab", [](hl::Script& s) { s.key(hl::kTab); }},
    {"Tab again", [](hl::Script& s) { s.key(hl::kTab); }},
    {"Page Up", [](hl::Script& s) { s.key(hl::kPgUp); }},
    {"Material opened", [](hl::Script& s) { press(s, form::kMaterialDrop); }},
    {"Down in the list", [](hl::Script& s) { s.key(hl::kDown); }},
    {"Enter chooses", [](hl::Script& s) { s.key(hl::kEnter); }},
    {"an enchantment button", [](hl::Script& s) { press(s, form::enchant_button(0)); }},
    {"Down in the chooser", [](hl::Script& s) { s.key(hl::kDown); }},
    {"Cancel", [](hl::Script& s) { press(s, form::kCancel); }},
    {"Find", [](hl::Script& s) { press(s, form::kFind); }},
    {"typing a pattern", [](hl::Script& s) { s.type("x"); }},
    {"Escape in its field", [](hl::Script& s) { s.key(hl::kEsc); }},
    {"its Cancel", [](hl::Script& s) { s.click(48, 28); }},
};

// What the screen shows at the polls after a step: the terminal sleeps at
// the first poll that follows a pass without input which changed nothing.
std::vector<std::string> polls;

// Cells that differ between two screens, for the failure message.
std::string changed_cells(const std::string& a, const std::string& b) {
  std::string cells;
  for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2)
    if (a.compare(i, 2, b, i, 2) != 0)
      cells += " (" + std::to_string(i / 2 % 80 + 1) + "," + std::to_string(i / 160 + 1) + ")";
  return cells;
}

TEST(Settle, OnceAPassWithoutInputChangesNothingNoLaterOneDoes) {
  ScratchDir dir;
  make_slot("save0", typical_tree().bytes(), "Crypt");
  constexpr int kSettlingPasses = 3;
  hl::Script s;
  for (const Step& step : kSession) {
    step.add(s);
    s.check([] { polls.assign(1, what_is_shown()); });
    for (int i = 0; i < kSettlingPasses; ++i)
      s.idle().check([] { polls.push_back(what_is_shown()); });
    const char* what = step.what;
    s.idle(3).check([what] {
      size_t asleep = 1;
      while (asleep < polls.size() && polls[asleep] != polls[asleep - 1]) ++asleep;
      child_check(asleep < polls.size(),
                  std::string("after \"") + what + "\" the screen keeps changing without input");
      const std::string now = what_is_shown();
      child_check(now == polls[asleep], std::string("after \"") + what +
                                            "\" cells changed after the screen had settled:" +
                                            changed_cells(now, polls[asleep]) + "\n" +
                                            whole_screen());
    });
  }
  leave_without_saving(s);  // the session typed into Name
  ChildResult r = run_editor([] {}, s);
  EXPECT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
}

}  // namespace
