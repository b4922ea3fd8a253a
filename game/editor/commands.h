// The commands for scripts: relkit export, import and diff. They run
// without a terminal and never touch one; what they say goes to standard
// output and standard error, one line at a time.
#pragma once

constexpr const char* kTryHelp = "Try 'relkit --help' for more information.\n";
// The usage lines of the commands, and a paragraph of what they do.
extern const char* const kCommandsUsage;
extern const char* const kCommandsHelp;

// Whether `word` (the first argument) names a command.
bool is_command(const char* word);
// Runs the command argv[0] with the arguments after it; its exit status:
// 0 done, 2 refused or failed (nothing written); diff: 0 the same, 1
// different, 2 trouble.
int run_command(int argc, char** argv);
