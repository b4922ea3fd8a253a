#include "game/editor/relkit.h"

#include "common/genutil.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

int16_t current_item = -1;
int16_t file_loaded = 0;
char filename[100] = "";
int32_t total_cost = 0;
int16_t char_index = -1;
char search_string[102] = "";
int16_t done = 0;
int16_t redraw = 0;
int32_t enchant_values[10] = {};
int16_t picture_value = 0;
int16_t item_group = 0;
int16_t item_subgroup = 0;

void relkit_init() {
  pc::set_text_mode(pc::kModeC4350);
  pc::set_cursor_visible(false);
}

int16_t menu_exit() {
  done = 1;
  return 1;
}

// The actions of the other hot keys arrive with the form; until then their
// places in the chain hold and do nothing.
static int16_t no_action() { return 1; }

int relkit_main() {
  long initial_memory = pc::heap_free_bytes();
  open_log_file("relkit.log");
  relkit_init();
  redraw = 1;

  do {
    if (redraw) {
      redraw = 0;
      pc::set_cursor_visible(false);
    }
    keyboard.check();
    mouse.check(0);

    if (keyboard.get_alt_key(0x2D))
      menu_exit();
    else if (keyboard.get_pgup_state())
      no_action();
    else if (keyboard.get_pgdn_state())
      no_action();
    else if (keyboard.get_up_state())
      no_action();
    else if (keyboard.get_down_state())
      no_action();
    else if (keyboard.get_alt_key(0x1F))
      no_action();
    else if (keyboard.get_alt_key(0x21))
      no_action();
  } while (!done);

  pc::set_text_mode(pc::kModeC80);
  pc::textcolor(7);
  pc::textbackground(0);
  pc::clrscr();
  long final_memory = pc::heap_free_bytes();
  pc::cprintf("   Initial / Final Memory = %ld / %ld bytes\n", long(int32_t(initial_memory)),
              long(int32_t(final_memory)));
  pc::cprintf("   FarHeapCheck() Returns %d\n", pc::heap_check());
  pc::cprintf("   Total Cost of Items Sold = %ld\n\n", long(total_cost));
  return 1;
}
