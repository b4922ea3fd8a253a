// The program: start-up, the pass loop until the player leaves, shutdown,
// and the edits kept when a signal ends it.
#include "game/editor/relkit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/clipboard.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "game/editor/help.h"
#include "game/editor/kept_edits.h"
#include "platform/pc.h"

namespace {

// Before the process ends on `signal_number`: the edits kept, the log told,
// and a line for standard error naming the file (or why it could not be).
void keep_edits_on_signal(int signal_number) {
  write_log_entry("Ended by signal %d", signal_number);
  char kept[4096];
  char note[2 * sizeof kept + 100];
  switch (keep_unsaved_edits(kept, sizeof kept)) {
    case 1: {
      write_log_entry("Kept the unsaved edits in %s", kept);
      // A folder's name may hold bytes the terminal would act on.
      const std::string shown = shows_plainly(kept) ? std::string(kept) : quoted(kept);
      snprintf(note, sizeof note,
               "relkit: the unsaved edits are kept in %s (copy it over %s with the game closed)",
               shown.c_str(), pc::tree_slot_name(dagfile.held));
      break;
    }
    case -1:
      write_log_entry("Could not keep the unsaved edits: %s", kept);
      snprintf(note, sizeof note, "relkit: the unsaved edits could not be kept: %s", kept);
      break;
    default:
      return;
  }
  pc::exit_note(note);
}

}  // namespace

void tell_of_kept_edits(const char* folder) {
  const std::vector<std::string> kept = kept_edits_in_slots();
  if (kept.empty()) return;
  const std::string prefix = !folder || !*folder ? "" : folder[strlen(folder) - 1] == '/' ? folder : std::string(folder) + "/";
  std::string names;
  for (size_t i = 0; i < kept.size(); ++i) {
    const std::string path = prefix + kept[i];
    names += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + (shows_plainly(path) ? path : quoted(path));
  }
  fprintf(stderr, "relkit: unsaved edits from an earlier run are kept in %s; load the slot to be offered them.\n",
          names.c_str());
}

int relkit_main() {
  long initial_memory = pc::heap_free_bytes();
  open_log_file("relkit.log");
  pc::at_signal_exit(keep_edits_on_signal);
  recall_copied_item();
  relkit_init();
  main_window.draw();
  post_values();
  redraw = 1;
  show_status();

  do {
    relkit_pass();
  } while (!done);

  pc::set_text_mode(pc::kModeC80);
  pc::textcolor(7);
  pc::textbackground(0);
  dagfile.destroy();
  drop_kept_edits();
  forget_loaded_records();
  pc::clrscr();
  long final_memory = pc::heap_free_bytes();
  pc::cprintf("   Initial / Final Memory = %ld / %ld bytes\n", long(int32_t(initial_memory)),
              long(int32_t(final_memory)));
  pc::cprintf("   FarHeapCheck() Returns %d\n", pc::heap_check());
  pc::cprintf("   Total Cost of Items Sold = %ld\n\n", long(total_cost));
  return 1;
}
