// The editor program, as main starts it.
#pragma once

// The program's version, as its window title shows it.
constexpr const char* kRelkitVersion = "0.1b";

// Start-up, the pass loop until done, shutdown. Returns the exit status, 1.
int relkit_main();
