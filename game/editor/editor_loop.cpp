// The editor's pass loop: the buttons wired to their actions, the hot keys,
// and one pass of the main window.
#include "game/editor/editor_loop.h"

#include <cstdio>

#include "common/guitext.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "game/editor/actions.h"
#include "game/editor/character_form.h"
#include "game/editor/changes.h"
#include "game/editor/character_sheet.h"
#include "game/editor/clipboard.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "game/editor/help.h"
#include "game/editor/navigation.h"
#include "game/editor/relkit.h"
#include "platform/pc.h"

namespace {

// Control characters as the keyboard gives them: Ctrl and the letter.
constexpr int16_t kCtrlC = 0x03, kCtrlV = 0x16;
constexpr int16_t kCtrlS = 0x13, kCtrlO = 0x0F, kCtrlQ = 0x11;

// The main window's buttons and the actions they run.
struct Action {
  BUTTON_TEXT& button;
  GUI_CALLBACK run;
};

void wire_buttons() {
  const Action actions[] = {
      {fix_but, menu_fix},           {sell_but, menu_sell},         {next_magic_but, menu_nextmag},
      {prev_magic_but, menu_prevmag}, {next_but, menu_next},         {prev_but, menu_prev},
      {load_but, menu_load},         {save_but, menu_save},         {exit_but, menu_exit},
      {find_but, menu_find},         {findnext_but, menu_findnext}, {findprev_but, menu_findprev},
  };
  for (const Action& a : actions) a.button.callback = a.run;
}

// The action of this pass's hot key, if it took one.
void run_hot_key() {
  // Every hot key has a key code or is a control character: a typed
  // character, or a pass without a key, needs none of the tests below.
  if (keyboard.key_code == 0 && (keyboard.key_char <= 0 || keyboard.key_char >= 0x20)) return;
  if (keyboard.get_alt_key(pc::scan::kX))
    menu_exit();
  else if (keyboard.get_pgup_state())
    menu_next();
  else if (keyboard.get_pgdn_state())
    menu_prev();
  else if (keyboard.get_up_state())
    menu_nextmag();
  else if (keyboard.get_down_state())
    menu_prevmag();
  else if (keyboard.get_alt_key(pc::scan::kS))
    menu_sell();
  else if (keyboard.get_alt_key(pc::scan::kF))
    menu_fix();
  else if (keyboard.get_alt_key(pc::scan::kU))
    menu_undo();
  else if (keyboard.get_alt_key(pc::scan::kC))
    menu_character();
  else if (keyboard.get_alt_key(pc::scan::kD))
    menu_changes();
  else if (keyboard.key_char == kCtrlC)
    menu_copy();
  else if (keyboard.key_char == kCtrlV)
    menu_paste();
  else if (keyboard.key_code == pc::scan::kF1)
    menu_help();
  // The keys people try first, beside the design's: as Save, Load and Exit.
  else if (keyboard.key_char == kCtrlS)
    menu_save();
  else if (keyboard.key_char == kCtrlO)
    menu_load();
  else if (keyboard.key_char == kCtrlQ || keyboard.key_code == pc::scan::kF10)
    menu_exit();
}

}  // namespace

void relkit_init() {
  char title[32];
  snprintf(title, sizeof title, "Relkit v%s", kRelkitVersion);
  build_form(title, initial_status_text().c_str());
  build_character_form();
  build_changes_window();
  wire_buttons();
  pc::set_text_mode(pc::kModeC4350);
  pc::set_cursor_visible(false);
}

int16_t menu_exit() {
  get_values();
  if (may_discard_changes("Leave")) done = 1;
  return 1;
}

void relkit_pass() {
  if (redraw) {
    redraw = 0;
    drop_focus();
    draw_fields();
  }
  take_snapshots();
  // What this pass takes may change what the status line says.
  const bool mouse_input = mouse.event != MOUSE_NO_EVENT || mouse.wheel() != 0;
  const bool took_input = keyboard.key_char != 0 || keyboard.key_code != 0 || mouse_input;
  GUI_RETURN pass = main_window.event_loop();

  if (pass.code == GUI_ACTIVATED && current_item != -1 && file_loaded) {
    for (int i = 0; i < 10; ++i) {
      if (pass.index == enchant_but_index[i]) {
        edit_enchantment_slot(i);
        break;
      }
    }
  }

  run_hot_key();

  // An action sets redraw (or, as a save, is a button's); typing and
  // choosing only change the shown item.
  const bool after_action = redraw || pass.code == GUI_ACTIVATED;
  // A key alone, with no action, can only have changed the focused field.
  if (took_input || after_action) show_status(!after_action && !mouse_input);
}

