// The editor program, as main starts it.
#pragma once

// The program's version, as its window title shows it.
constexpr const char* kRelkitVersion = "0.1b";

// Before the terminal is taken: one line on standard error naming the files
// of kept edits beside the slots' trees in the game folder (the current
// one), if there are any; `folder` is how the command line named it, or null.
void tell_of_kept_edits(const char* folder);
// Start-up, the pass loop until done, shutdown. Returns the exit status, 1.
int relkit_main();
