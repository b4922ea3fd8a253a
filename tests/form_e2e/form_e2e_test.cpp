// The real editor in a pseudo-terminal: its first screen as a person sees
// it, moving through the form with Tab and the mouse, choosing from a
// drop-down list, the help box and the status line, the wheel, and what
// still happens while the idle program sleeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_session.h"

namespace {

using e2e::VtermSession;

constexpr int kBlue = 19, kBlack = 16, kGrey = 248, kWhite = 231, kYellow = 227, kCyan = 37,
              kGreen = 34;

bool form_shown(VtermSession& s) {
  return s.text(4, 47, 6) == "<none>" && !s.cursor_visible();
}

// Every cell's text and colours, to tell a screen put back exactly.
std::string whole_screen(VtermSession& s) {
  std::string out;
  for (int row = 1; row <= 50; ++row)
    for (int column = 1; column <= 80; ++column) {
      e2e::CellView c = s.cell(column, row);
      out += c.text + char('A' + c.foreground.index % 26) + char('A' + c.background.index % 26);
    }
  return out;
}

// The cursor's cell, counted from 1.
std::pair<int, int> cursor_cell(VtermSession& s) {
  VTermPos p = s.cursor();
  return {p.col + 1, p.row + 1};
}

void end(VtermSession& s) {
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
}

const char* const kFormTop[] = {
    "╔════════════════════════════════ Relkit v0.1b ════════════════════════════════╗",
    "║                                                                              ║",
    "║       Name:                                                                  ║",
    "║                                                                    ┌──────┐▄ ║",
    "║       Type:                                  ↓                     │ Fix  │█ ║",
    "║                                                                    └──────┘█ ║",
    "║       Cost:                    Uses:           /                    ▀▀▀▀▀▀▀▀ ║",
    "║  Calc Cost:                                                        ┌──────┐▄ ║",
    "║                                                                    │ Sell │█ ║",
    "║     Weight:                      EP:                               └──────┘█ ║",
    "║                                                                     ▀▀▀▀▀▀▀▀ ║",
    "║   Material:                  ↓   Construc:                                   ║",
    "║                                                                              ║",
    "║    Picture:                  ↓      Color:                         ┌──────┐▄ ║",
};

const char* const kFormBottom[] = {
    "║                                                                              ║",
    "║  Record   0 of   0                                                           ║",
    "║  <none>                                                                      ║",
    "║  Find:                                                                       ║",
    "║  No save loaded: click Load, or Tab to it and press Enter.            F1 Help║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
};

TEST(EditorInATerminal, TheFirstScreenAsAPersonSeesIt) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();
  for (int i = 0; i < 14; ++i) EXPECT_EQ(s.text(1, 1 + i, 80), kFormTop[i]) << "row " << 1 + i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.text(1, 45 + i, 80), kFormBottom[i]) << "row " << 45 + i;
  EXPECT_EQ(s.text(70, 41, 10), "┌──────┐▄ ");
  EXPECT_EQ(s.text(56, 42, 24), "│Find Prev│█  │ Exit │█ ");

  struct Colours {
    int column, row, foreground, background;
    const char* what;
  } colours[] = {
      {35, 1, kYellow, kBlue, "the title"},
      {1, 1, kWhite, kBlue, "the frame"},
      {9, 3, kYellow, kBlue, "a field's title"},
      {20, 3, kGrey, kBlack, "an entry strip"},
      {20, 8, kWhite, kBlue, "the calculated cost"},
      {48, 5, kBlack, kGreen, "a drop button"},
      {72, 5, 124, kCyan, "a button's caption (red on cyan)"},
      {4, 46, kCyan, kBlue, "the record label"},
      {47, 19, kBlack, kGreen, "an enchantment button"},
  };
  for (const Colours& c : colours) {
    e2e::CellView cell = s.cell(c.column, c.row);
    EXPECT_EQ(cell.foreground.index, c.foreground) << c.what;
    EXPECT_EQ(cell.background.index, c.background) << c.what;
  }
  end(s);
}

TEST(EditorInATerminal, TabAndTheMouseMoveThroughTheForm) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();

  s.key(VTERM_KEY_TAB);  // the first field: Name
  ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); })) << s.screen_text();
  EXPECT_EQ(cursor_cell(s), std::make_pair(16, 3));
  s.type("Long Sword");
  ASSERT_TRUE(s.wait_for_text(16, 3, "Long Sword")) << s.screen_text();
  EXPECT_EQ(cursor_cell(s), std::make_pair(26, 3));

  s.key(VTERM_KEY_TAB);  // the Type list: its drop button lights up
  ASSERT_TRUE(s.wait_until([&] { return s.cell(48, 5).foreground.index == kWhite; }))
      << s.screen_text();
  s.key(VTERM_KEY_TAB);  // Cost
  ASSERT_TRUE(s.wait_until([&] {
    return s.cursor_visible() && cursor_cell(s) == std::make_pair(16, 7);
  })) << s.screen_text();
  s.type("250");
  ASSERT_TRUE(s.wait_for_text(16, 7, "250 ")) << s.screen_text();

  click(s, 41, 7);  // Uses, by the mouse
  ASSERT_TRUE(s.wait_until([&] { return cursor_cell(s) == std::make_pair(41, 7); }))
      << s.screen_text();
  s.type("12");
  ASSERT_TRUE(s.wait_for_text(41, 7, "12 ")) << s.screen_text();
  EXPECT_EQ(s.text(16, 7, 4), "250 ");
  EXPECT_EQ(s.text(16, 3, 11), "Long Sword ");

  s.key(VTERM_KEY_ESCAPE);  // gives the focus up
  ASSERT_TRUE(s.wait_until([&] { return !s.cursor_visible(); })) << s.screen_text();
  end(s);
}

TEST(EditorInATerminal, ADropDownListOpensAndAnEntryIsChosen) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();

  click(s, 48, 5);  // the Type list's drop button
  ASSERT_TRUE(s.wait_for_text(48, 5, "↑")) << s.screen_text();
  // The list lies over the form below the field, its entries in name order.
  ASSERT_TRUE(s.wait_until([&] { return s.text(17, 7, 1) == " " && s.text(18, 7, 5) != "     "; }))
      << s.screen_text();
  std::string first = s.text(18, 6, 31), second = s.text(18, 7, 31), third = s.text(18, 8, 31);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(s.text(50, 6, 1), "↑");  // the scroll bar over the last column
  EXPECT_EQ(s.cell(18, 6).background.index, kGrey) << "the selection, focused";

  s.key(VTERM_KEY_DOWN);
  s.key(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.wait_until([&] { return s.cell(18, 8).background.index == kGrey; }))
      << s.screen_text();
  s.key(VTERM_KEY_ENTER);
  std::string chosen = third.substr(0, third.find_last_not_of(' ') + 1);
  ASSERT_TRUE(s.wait_for_text(16, 5, chosen)) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(48, 5, "↓")) << s.screen_text();
  // The form under the list is back.
  EXPECT_EQ(s.text(9, 7, 5), "Cost:");
  EXPECT_EQ(s.text(5, 12, 9), "Material:");

  // The Material list by the mouse: a double click on Steel chooses it.
  click(s, 32, 12);
  ASSERT_TRUE(s.wait_for_text(18, 14, "Steel")) << s.screen_text();
  click(s, 20, 14);
  click(s, 20, 14);
  ASSERT_TRUE(s.wait_for_text(16, 12, "Steel ")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(32, 12, "↓")) << s.screen_text();
  EXPECT_EQ(s.text(6, 14, 8), "Picture:");
  end(s);
}

// ---- While the program sleeps ------------------------------------------------
// Idle, the program sleeps until input, a signal or a time-out of its own.
// Each case first waits until it sleeps, then checks that what it times
// itself (the lone Escape, a button's pause) still ends and that what comes
// from outside (a double click, a drag, a resize) still wakes it.

void start_asleep(VtermSession& s) {
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep()) << "the idle program keeps waking";
}

TEST(AsleepInATerminal, ALoneEscapeIsDecidedByTheProgramsOwnTimer) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  start_asleep(s);
  s.key(VTERM_KEY_TAB);  // into Name: the cursor shows
  ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); })) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  s.key(VTERM_KEY_ESCAPE);  // nothing follows it: after 40 ms it is a lone Escape
  ASSERT_TRUE(s.wait_until([&] { return !s.cursor_visible(); })) << s.screen_text();
  EXPECT_TRUE(s.wait_until_asleep()) << "the decided Escape left a timer running";
  end(s);
}

TEST(AsleepInATerminal, ADoubleClickChoosesFromAList) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  start_asleep(s);
  click(s, 32, 12);  // opens Material
  ASSERT_TRUE(s.wait_for_text(18, 14, "Steel")) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  click(s, 20, 14);
  ASSERT_TRUE(s.wait_until_asleep(50)) << "asleep between the two clicks";
  click(s, 20, 14);
  ASSERT_TRUE(s.wait_for_text(16, 12, "Steel ")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(32, 12, "\u2193")) << "the list closed\n" << s.screen_text();
  end(s);
}

// A button's Enter runs its callback, then the program pauses 100 ms: Exit's
// callback ends the loop only once the pause is over. The button gets the
// focus by a press that is dragged off it, so the release does not run it.
TEST(AsleepInATerminal, AButtonsPauseEndsAndAPressDraggedOffIsCancelled) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  start_asleep(s);
  s.mouse_move(73, 42);
  s.mouse_button(1, true);
  ASSERT_TRUE(s.wait_for_text(71, 42, "\u2502 Exit")) << "drawn pressed, one column right\n"
                                                       << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  // Dragged off, down over rows that hold no widget: a path across another
  // button would press that one and give it the focus wherever the program
  // happened to see the pointer on it.
  for (int row = 43; row <= 46; ++row) s.mouse_move(73, row);
  ASSERT_TRUE(s.wait_for_text(70, 42, "\u2502 Exit \u2502\u2588")) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  const std::string dragged_off = whole_screen(s);
  s.mouse_button(1, false);
  ASSERT_TRUE(s.wait_until_asleep());
  EXPECT_FALSE(s.exited()) << "the cancelled press ran the button";
  EXPECT_EQ(whole_screen(s), dragged_off) << "the release did something\n" << s.screen_text();
  s.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
}

// The thumb of an open list follows the pointer while the button is held.
TEST(AsleepInATerminal, DraggingAListsThumbScrollsIt) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  start_asleep(s);
  click(s, 48, 5);  // opens Type
  ASSERT_TRUE(s.wait_for_text(48, 5, "\u2191")) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  auto thumb_row = [&] {
    for (int row = 6; row <= 49; ++row)
      if (s.text(50, row, 1) == "\u25a0") return row;
    return 0;
  };
  int start = thumb_row();
  ASSERT_GT(start, 0) << s.screen_text();
  std::string top = s.text(18, 6, 31);
  s.mouse_move(50, start);
  s.mouse_button(1, true);
  ASSERT_TRUE(s.wait_until_asleep());
  for (int row = start + 1; row <= start + 4; ++row) {
    s.mouse_move(50, row);
    ASSERT_TRUE(s.wait_until_asleep());
  }
  // The thumb goes where the row's value maps back to: the pointer's row here.
  ASSERT_TRUE(s.wait_until([&] { return thumb_row() == start + 4; })) << s.screen_text();
  s.mouse_button(1, false);
  ASSERT_TRUE(s.wait_until_asleep());
  EXPECT_EQ(thumb_row(), start + 4) << "the release moved the thumb";
  EXPECT_NE(s.text(18, 6, 31), top) << "the list did not scroll\n" << s.screen_text();
  s.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.wait_for_text(48, 5, "\u2193")) << s.screen_text();
  end(s);
}

TEST(AsleepInATerminal, AResizeWakesItAndTheScreenFollows) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  start_asleep(s);
  s.resize(80, 24);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Relkit needs a terminal of at least 80 x 50."); }))
      << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  s.resize(80, 50);
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s) && s.text(1, 50, 1) == "\u255a"; }))
      << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  end(s);
}

// A hover that ended under a dialog is put right in the pass after the dialog
// closes, with no input of its own: the program draws it before it sleeps.
TEST(AsleepInATerminal, AHoverThatEndedUnderADialogIsPutRightBeforeItSleeps) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  start_asleep(s);
  const int plain = s.cell(56, 33).foreground.index;  // the Find button's border
  s.mouse_move(60, 34);
  ASSERT_TRUE(s.wait_until([&] { return s.cell(56, 33).foreground.index != plain; }))
      << "the border lights under the pointer";
  click(s, 60, 34);
  const char* dialog = "Enter desired search string below";
  ASSERT_TRUE(s.wait_until([&] { return s.find(dialog); })) << s.screen_text();
  click(s, 48, 28);  // its Cancel, away from the Find button
  ASSERT_TRUE(s.wait_until([&] { return !s.find(dialog); })) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  EXPECT_EQ(s.cell(56, 33).foreground.index, plain) << "still lit while the program sleeps";
  end(s);
}

// ---- Help, the status line and the wheel ---------------------------

const char* const kStatusRowAtStart =
    "No save loaded: click Load, or Tab to it and press Enter.            F1 Help";

// F1 opens the help box over the form; each way of closing it gives the
// form back cell for cell, a field's cursor included.
TEST(EditorInATerminal, F1ShowsTheHelpAndEachWayOfClosingItPutsTheFormBack) {
  const struct {
    const char* name;
    std::function<void(VtermSession&)> close;
  } closers[] = {
      {"Escape", [](VtermSession& s) { s.key(VTERM_KEY_ESCAPE); }},
      {"Enter", [](VtermSession& s) { s.key(VTERM_KEY_ENTER); }},
      {"a click on the form beside it", [](VtermSession& s) { click(s, 3, 3); }},
      {"a click on its frame", [](VtermSession& s) {
         int column = 0, row = 0;
         s.find("Relkit Help", &column, &row);
         click(s, column + 20, row);
       }},
      {"its Ok button", [](VtermSession& s) {
         int column = 0, row = 0;
         ASSERT_TRUE(s.find(" Ok ", &column, &row)) << s.screen_text();
         click(s, column + 1, row);
       }},
  };
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();
  click(s, 16, 3);  // the Name field: its cursor shows
  ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); })) << s.screen_text();
  // Asleep: every cell of the frame is drawn, even on a loaded machine.
  ASSERT_TRUE(s.wait_until_asleep()) << s.screen_text();
  const std::string form = whole_screen(s);
  const auto cursor = cursor_cell(s);
  for (const auto& c : closers) {
    s.key(VTermKey(VTERM_KEY_FUNCTION(1)));
    ASSERT_TRUE(s.wait_until([&] { return s.find("Relkit Help"); })) << c.name << "\n"
                                                                     << s.screen_text();
    ASSERT_TRUE(s.wait_until_asleep()) << c.name << "\n" << s.screen_text();
    for (const char* line : {"Alt+U                 undo the shown item's (or character's) edits",
                             "Alt+C                 the character sheet: name, gold, statistics",
                             "Alt+D                 the changes not saved yet, one line a field",
                             "Ctrl+C                copy the shown item (kept for later runs)",
                             "Ctrl+V                paste the copied item over the shown one",
                             "Find Next / Find Prev", "+Mag / -Mag", "Add / Change",
                             "Wheel                 steps a list or an open list as Up / Down",
                             "Ctrl+S / Ctrl+O       save / load, as the Save / Load buttons",
                             "Ctrl+Q / F10          leave, as Alt+X",
                             "Ctrl+L                draw the whole screen again",
                             "Escape                close open lists, messages, Load, Alt+C, Alt+D",
                             "F1                    this help",
                             "kept edits of an earlier run are offered",
                             "SAVETREE.DAT.relkit-orig the first"})
      EXPECT_TRUE(s.find(line)) << c.name << ": " << line << "\n" << s.screen_text();
    EXPECT_FALSE(s.cursor_visible()) << c.name << ": the field's cursor shows through the box";
    c.close(s);
    ASSERT_TRUE(s.wait_until([&] { return !s.find("Relkit Help"); })) << c.name << "\n"
                                                                      << s.screen_text();
    ASSERT_TRUE(s.wait_until_asleep()) << c.name << "\n" << s.screen_text();
    EXPECT_EQ(whole_screen(s), form) << c.name << "\n" << s.screen_text();
    EXPECT_TRUE(s.cursor_visible()) << c.name;
    EXPECT_EQ(cursor_cell(s), cursor) << c.name;
  }
  s.type("Z");  // the field still has the focus
  ASSERT_TRUE(s.wait_for_text(16, 3, "Z")) << s.screen_text();
  end(s);
}

// Row 49 says how to start until a save is loaded; then it marks unsaved
// edits, the shown item's text as typed included, until a save.
TEST(EditorInATerminal, TheStatusLineSaysHowToStartAndMarksUnsavedEdits) {
  ScratchDir dir;
  make_slot(dir.file("SAVE0"), typical_tree().bytes(), "Hero");
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();
  EXPECT_EQ(s.text(4, 49, 76), kStatusRowAtStart);
  EXPECT_EQ(s.cell(4, 49).foreground.index, kYellow);
  const std::string clean(69, ' ');
  auto status = [&] { return s.text(4, 49, 69); };
  const std::string marked = "[+] Unsaved edits" + std::string(52, ' ');

  click(s, 73, 34);  // Load
  ASSERT_TRUE(s.wait_until([&] { return s.find("Load Daggerfall Save Game"); })) << s.screen_text();
  click(s, 11, 14);  // Save0
  ASSERT_TRUE(s.wait_until([&] { return status() == clean; })) << s.screen_text();
  EXPECT_EQ(s.text(73, 49, 7), "F1 Help");

  // A click gives the focus only in its own pass: a key in the same burst
  // would go before it.
  auto type_into = [&](int column, int row, const char* text) {
    click(s, column, row);
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); })) << s.screen_text();
    s.type(text);
  };
  const struct {
    const char* name;
    std::function<void()> step;
    const std::string& shows;
  } steps[] = {
      {"a letter typed into the name", [&] { type_into(16, 3, "x"); }, marked},
      {"the letter taken back", [&] { s.key(VTERM_KEY_BACKSPACE); }, clean},
      {"typed again", [&] { s.type("y"); }, marked},
      {"another item shown: the edit is in the tree", [&] { s.key(VTERM_KEY_PAGEUP); }, marked},
      {"saved", [&] {
         click(s, 73, 38);
         ASSERT_TRUE(s.wait_until([&] { return s.find("Successfully saved"); })) << s.screen_text();
         s.key(VTERM_KEY_ENTER);
       }, clean},
      {"a field edited after the save", [&] { type_into(16, 7, "5"); }, marked},
  };
  for (const auto& step : steps) {
    step.step();
    ASSERT_TRUE(s.wait_until([&] { return status() == step.shows; }))
        << step.name << ": \"" << status() << "\"\n" << s.screen_text();
  }
  s.key(VTERM_KEY_ESCAPE);
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Unsaved Changes"); })) << s.screen_text();
  s.type("y");
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
}

// Every word of the notice shows, in order, wrapped at spaces to the
// terminal's width: the rows read together give the whole text.
TEST(EditorInATerminal, TheTooSmallNoticeIsWrappedAndWhole) {
  const struct {
    int columns, rows;
  } sizes[] = {{80, 24}, {40, 12}, {30, 10}};
  for (const auto& size : sizes) {
    ScratchDir dir;
    e2e::Launch launch = e2e::program_in(RELKIT_BINARY, dir.path());
    launch.columns = size.columns;
    launch.rows = size.rows;
    VtermSession s(launch);
    const std::string shown = std::to_string(size.columns) + " x " + std::to_string(size.rows);
    const std::string notice =
        "Relkit needs a terminal of at least 80 x 50. "
        "This one is " + shown + ": please make it larger. "
        "In xterm: resize -s 50 80 "
        "In tmux: tmux resize-window -x 80 -y 50 "
        "Linux console: setfont, a smaller font "
        "Alt+X ends the program.";
    // The screen's words, row after row.
    auto words_shown = [&] {
      std::string text;
      for (int row = 1; row <= size.rows; ++row) {
        std::string line = s.row_text(row);
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        text += (text.empty() ? "" : " ") + line.substr(start);
      }
      return text;
    };
    ASSERT_TRUE(s.wait_until([&] { return words_shown() == notice; }))
        << shown << ": \"" << words_shown() << "\"\n" << s.screen_text();
    if (size.columns == 80) {
      EXPECT_TRUE(s.find("Relkit needs a terminal of at least 80 x 50.")) << "one line";
      EXPECT_TRUE(s.find("This one is 80 x 24: please make it larger.")) << "one line";
    }
    s.character('x', VTERM_MOD_ALT);
    ASSERT_TRUE(s.wait_for_exit()) << shown;
  }
}

// The form started, slot 0 chosen in the chooser, its first item shown.
void load_slot0(VtermSession& s) {
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();
  click(s, 73, 34);  // Load
  ASSERT_TRUE(s.wait_until([&] { return s.find("Load Daggerfall Save Game"); })) << s.screen_text();
  click(s, 11, 14);  // Save0
  ASSERT_TRUE(s.wait_for_text(16, 3, "Silver %it")) << s.screen_text();
}

// The keys people try first, beside the design's: each row starts on a
// loaded slot whose first item's name was edited.
struct TriedKey {
  const char* name;
  std::function<void(VtermSession&)> press;
  std::function<void(VtermSession&)> then;  // what shows, and the way on
};

TEST(EditorInATerminal, TheKeysPeopleTryFirstWork) {
  std::string shown;  // the screen before Ctrl+L, and its cursor
  std::pair<int, int> cursor;
  const TriedKey rows[] = {
      {"Ctrl+S saves as the Save button",
       [](VtermSession& s) { s.character('s', VTERM_MOD_CTRL); },
       [](VtermSession& s) {
         ASSERT_TRUE(s.wait_until([&] { return s.find("Successfully saved file 'save0\\savetree.dat'"); }))
             << s.screen_text();
         s.key(VTERM_KEY_ENTER);
         ASSERT_TRUE(s.wait_until([&] { return s.text(4, 49, 17) != "[+] Unsaved edits"; }))
             << s.screen_text();
         s.character('x', VTERM_MOD_ALT);  // saved: no question
       }},
      {"Ctrl+O loads as the Load button",
       [](VtermSession& s) { s.character('o', VTERM_MOD_CTRL); },
       [](VtermSession& s) {
         ASSERT_TRUE(s.wait_until([&] { return s.find("Unsaved Changes"); })) << s.screen_text();
         EXPECT_TRUE(s.find("Load another save without saving [Y/N]?")) << s.screen_text();
         s.type("y");
         ASSERT_TRUE(s.wait_until([&] { return s.find("Load Daggerfall Save Game"); }))
             << s.screen_text();
         click(s, 11, 14);  // Save0: the edit is gone
         ASSERT_TRUE(s.wait_for_text(16, 3, "Silver %it ")) << s.screen_text();
         ASSERT_TRUE(s.wait_until([&] { return !s.find("Load Daggerfall Save Game"); }));
         s.character('x', VTERM_MOD_ALT);
       }},
      {"Ctrl+Q leaves as Alt+X", [](VtermSession& s) { s.character('q', VTERM_MOD_CTRL); },
       [](VtermSession& s) {
         ASSERT_TRUE(s.wait_until([&] { return s.find("Leave without saving [Y/N]?"); }))
             << s.screen_text();
         s.type("y");
       }},
      {"F10 leaves as Alt+X", [](VtermSession& s) { s.key(VTermKey(VTERM_KEY_FUNCTION(10))); },
       [](VtermSession& s) {
         ASSERT_TRUE(s.wait_until([&] { return s.find("Leave without saving [Y/N]?"); }))
             << s.screen_text();
         s.type("n");
         ASSERT_TRUE(s.wait_until([&] { return !s.find("Unsaved Changes"); })) << s.screen_text();
         EXPECT_EQ(s.text(16, 3, 11), "Silver %itx") << "N keeps the edit";
         s.key(VTermKey(VTERM_KEY_FUNCTION(10)));
         ASSERT_TRUE(s.wait_until([&] { return s.find("Unsaved Changes"); })) << s.screen_text();
         s.type("y");
       }},
      {"Ctrl+L draws the whole screen again", [&](VtermSession& s) {
         shown = whole_screen(s);
         cursor = cursor_cell(s);
         // Another program wrote over the screen.
         s.inject("\x1b[H\x1b[2Jscribbled over");
         s.character('l', VTERM_MOD_CTRL);
       },
       [&](VtermSession& s) {
         // The whole screen comes again, every cell and the field's cursor,
         // and nothing more is sent once the program sleeps.
         auto put_back = [&] {
           return whole_screen(s) == shown && s.cursor_visible() && cursor_cell(s) == cursor;
         };
         ASSERT_TRUE(s.wait_until(put_back)) << s.screen_text();
         ASSERT_TRUE(s.wait_until_asleep());
         EXPECT_TRUE(put_back()) << s.screen_text();
         // In a box as well: the help box comes again whole.
         s.key(VTermKey(VTERM_KEY_FUNCTION(1)));
         ASSERT_TRUE(s.wait_until([&] { return s.find("Relkit Help"); })) << s.screen_text();
         ASSERT_TRUE(s.wait_until_asleep());
         const std::string help = whole_screen(s);
         EXPECT_TRUE(s.find("Ctrl+L                draw the whole screen again")) << s.screen_text();
         s.inject("\x1b[H\x1b[2Jscribbled over");
         s.character('l', VTERM_MOD_CTRL);
         ASSERT_TRUE(s.wait_until([&] { return whole_screen(s) == help; })) << s.screen_text();
         ASSERT_TRUE(s.wait_until_asleep());
         EXPECT_EQ(whole_screen(s), help) << s.screen_text();
         s.key(VTERM_KEY_ESCAPE);
         ASSERT_TRUE(s.wait_until([&] { return !s.find("Relkit Help"); })) << s.screen_text();
         s.character('x', VTERM_MOD_ALT);
         ASSERT_TRUE(s.wait_until([&] { return s.find("Unsaved Changes"); })) << s.screen_text();
         s.type("y");
       }},
  };
  for (const TriedKey& row : rows) {
    ScratchDir dir;
    make_slot(dir.file("SAVE0"), typical_tree().bytes(), "Hero");
    VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
    ASSERT_NO_FATAL_FAILURE(load_slot0(s));
    click(s, 16, 3);
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); })) << s.screen_text();
    s.key(VTERM_KEY_END);
    s.type("x");
    ASSERT_TRUE(s.wait_for_text(16, 3, "Silver %itx")) << s.screen_text();
    ASSERT_TRUE(s.wait_until_asleep()) << row.name;
    row.press(s);
    row.then(s);
    ASSERT_TRUE(s.wait_for_exit()) << row.name << "\n" << s.screen_text();
    EXPECT_EQ(s.exit_status(), 1) << row.name;
  }
}

// A press on the frame whose release the terminal dropped (an X10 press
// report at the top-left corner, nothing after it) begins a drag; Escape
// ends it with the window where it was, and Alt+X then leaves.
TEST(EditorInATerminal, AKeyEndsADragWhoseReleaseNeverCame) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_TRUE(s.wait_until([&] { return form_shown(s); })) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  const std::string form = whole_screen(s);
  s.send_bytes(std::string("\x1b[M\x20\x21\x21"));
  ASSERT_TRUE(s.wait_until_asleep());
  s.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.wait_until_asleep());
  EXPECT_EQ(whole_screen(s), form) << s.screen_text();
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_for_exit()) << "the keyboard is the program's again\n" << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
}

// libvterm reports its buttons 4 and 5 as the wheel, away from and towards
// the user. In an open list each step is an Up or Down key: the list and its
// thumb stand as the keys leave them.
TEST(AsleepInATerminal, TheWheelStepsAnOpenListAsTheArrowKeysDoAndNothingElse) {
  ScratchDir dir;
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  start_asleep(s);
  const std::string form = whole_screen(s);
  s.mouse_move(30, 10);
  s.mouse_button(5, true);
  ASSERT_TRUE(s.wait_until_asleep());
  EXPECT_EQ(whole_screen(s), form) << "the form has nothing to scroll\n" << s.screen_text();

  // The open Type list: its rows and its bar, each with its colours.
  auto list = [&] {
    std::string out;
    for (int row = 6; row <= 15; ++row)
      for (int column = 17; column <= 50; ++column) {
        e2e::CellView c = s.cell(column, row);
        out += c.text + char('A' + c.background.index % 26);
      }
    return out;
  };
  auto open_type = [&] {
    click(s, 48, 5);
    ASSERT_TRUE(s.wait_for_text(48, 5, "\u2191")) << s.screen_text();
    ASSERT_TRUE(s.wait_until_asleep());
  };
  const struct {
    const char* name;
    int button;  // 5 towards the user, 4 away
    int steps;
    VTermKey key;
    int presses;
  } cases[] = {
      {"twelve steps down, past the page", 5, 12, VTERM_KEY_DOWN, 12},
      {"away from the first entry", 4, 2, VTERM_KEY_UP, 0},
  };
  for (const auto& c : cases) {
    open_type();
    const std::string opened = list();
    for (int k = 0; k < c.presses; ++k) s.key(c.key);
    ASSERT_TRUE(s.wait_until_asleep());
    const std::string by_keys = list();
    if (c.presses > 0) {
      EXPECT_NE(by_keys, opened) << c.name;
    }
    s.key(VTERM_KEY_ESCAPE);  // closes it as it was opened
    ASSERT_TRUE(s.wait_for_text(48, 5, "\u2193")) << s.screen_text();

    open_type();
    ASSERT_EQ(list(), opened) << c.name;
    s.mouse_move(30, 10);
    for (int k = 0; k < c.steps; ++k) s.mouse_button(c.button, true);
    ASSERT_TRUE(s.wait_until([&] { return list() == by_keys; }))
        << c.name << "\n" << s.screen_text();
    ASSERT_TRUE(s.wait_until_asleep());
    EXPECT_EQ(list(), by_keys) << c.name;
    EXPECT_EQ(s.text(48, 5, 1), "\u2191") << "the wheel does not close the list";
    s.key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(s.wait_for_text(48, 5, "\u2193")) << s.screen_text();
  }
  end(s);
}

// The workbench's keys as a terminal sends them: Alt+C and Alt+D open their
// windows and Escape closes them on the form as it was; Ctrl+C copies (the
// bottom row names the copy, its file lands in the state folder), Ctrl+V
// asks before it replaces, and the character's edit is listed.
TEST(EditorInATerminal, TheWorkbenchKeysWork) {
  ScratchDir dir;
  make_slot(dir.file("SAVE0"), typical_tree().bytes(), "Hero");
  VtermSession s(e2e::program_in(RELKIT_BINARY, dir.path()));
  ASSERT_NO_FATAL_FAILURE(load_slot0(s));
  ASSERT_TRUE(s.wait_until_asleep());
  const std::string form = whole_screen(s);

  s.character('c', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Character 1 of 1"); })) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  EXPECT_TRUE(s.find(" Character ")) << s.screen_text();
  s.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.wait_until([&] { return !s.find("Character 1 of 1"); })) << s.screen_text();
  ASSERT_TRUE(s.wait_until_asleep());
  EXPECT_EQ(whole_screen(s), form) << s.screen_text();

  s.character('c', VTERM_MOD_CTRL);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Copied: Silver %it"); })) << s.screen_text();
  EXPECT_EQ(read_file(dir.file("state/relkit/copied-item")).size(), 108u);
  s.key(VTERM_KEY_PAGEUP);
  ASSERT_TRUE(s.wait_for_text(16, 3, "Old Cuirass")) << s.screen_text();
  s.character('v', VTERM_MOD_CTRL);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Replace 'Old Cuirass' with 'Silver %it'? [Y/N]"); }))
      << s.screen_text();
  s.type("n");
  ASSERT_TRUE(s.wait_until([&] { return !s.find("Replace"); })) << s.screen_text();

  s.character('d', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return s.find("No changes since the save was loaded"); }))
      << s.screen_text();
  s.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.wait_until([&] { return !s.find("No changes since"); })) << s.screen_text();

  s.character('c', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return s.find("Character 1 of 1"); })) << s.screen_text();
  click(s, 31, 21);  // Gold
  ASSERT_TRUE(s.wait_until([&] { return s.cursor_visible(); })) << s.screen_text();
  s.key(VTERM_KEY_END);
  s.type("0");
  ASSERT_TRUE(s.wait_for_text(31, 21, "5000")) << s.screen_text();
  s.key(VTERM_KEY_ESCAPE);
  s.character('d', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return s.find("   0 Hero               Gold      500 -> 5000"); }))
      << s.screen_text();
  s.key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.wait_until([&] { return s.find("[+] Unsaved edits"); })) << s.screen_text();
  s.character('x', VTERM_MOD_ALT);
  ASSERT_TRUE(s.wait_until([&] { return s.find("1 record changed."); })) << s.screen_text();
  s.type("y");
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 1);
}

}  // namespace
