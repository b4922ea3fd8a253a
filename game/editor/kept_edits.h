// Edits kept beside a slot's tree in files of their own (keep_unsaved_edits
// writes them, when a signal ends the program or a save is refused as
// changed on disk): offered again when the slot is loaded, and removed once
// a save has put them into the slot's tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A rescue's name beside the tree: the tree's own name as spelt on disk,
// then this; the first free of SAVETREE.DAT.relkit-rescue,
// SAVETREE.DAT.relkit-rescue-2 and on to the last number. A name of ours,
// as the other files this program makes there end in ".relkit-...": the
// game reads only its fixed names, so it never takes one for its tree.
constexpr const char* kRescueSuffix = ".relkit-rescue";
constexpr int kRescueNames = 99;

// Just after the slot's tree was loaded: the newest file of kept edits
// beside it (a regular file of the user's or the tree's owner under a rescue
// name, never through a link) that loads as a tree is offered; each newer
// one that is larger than any tree or is no tree is named in a box. 1 when
// the player took it: its tree is then in memory in place of the slot's, all
// of it unsaved edits. 0 when there was none or it was not taken (the slot's
// tree is in memory, read again if a file was tried). -1 when the slot's
// tree could not be read again; df_err_code says why.
int16_t offer_kept_edits();
// Whether the tree in memory is a file of kept edits that no save has yet
// put into the slot's tree.
bool kept_edits_taken();
// After a save has put the tree in memory into the slot's tree: the file of
// kept edits it came from is removed (`durable`: the save's renames are on
// the disk; else it stays until one is). A removal that is refused is
// reported and tried again at the next save or load.
void kept_edits_saved(bool durable);
// Before another tree is loaded, and at shutdown: the file taken is let go
// (one saved whose removal was refused is tried once more).
void drop_kept_edits();

// The files of kept edits beside the slots' trees of the game folder (the
// current one), as paths from it ("save0/SAVETREE.DAT.relkit-rescue").
std::vector<std::string> kept_edits_in_slots();
