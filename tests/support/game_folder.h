// Game folders for the editor's tests: save trees written into slot folders,
// and what a test reads back from them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/save_tree.h"

// A game folder: `folder` (say "save0" or "SAVE3") with the tree under the
// name `tree_name` and, unless `slot_name` is null, a name file.
void make_slot(const std::string& folder, const std::string& tree_bytes,
               const char* slot_name = nullptr, const std::string& tree_name = "SAVETREE.DAT",
               const std::string& name_file = "SAVENAME.TXT");
// Slot save0 whose SAVETREE.DAT is a symbolic link to elsewhere/game.dat,
// which holds the tree; a name file unless `slot_name` is null.
void make_linked_slot(const std::string& tree_bytes, const char* slot_name = "Slot zero");
// The name of the item at record `index` of the tree at `path`, loaded into
// dagfile (empty afterwards) with items and characters decoded; or why it
// does not load.
std::string item_name_in(const std::string& path, int16_t index);
// File names in a folder, sorted.
std::vector<std::string> folder_listing(const std::string& folder);
// A slot folder after its saves: its tree, its backup and its first tree
// hold these bytes, and nothing else stands beside them.
void expect_saved_slot(const std::string& folder, const std::string& tree, const std::string& backup,
                       const std::string& first);

// Another program holding the lock of `folder`, as a second editor in the
// middle of its save does (a slot's folder, or the one a linked tree's file
// is in); ended by release_folder_lock. Inside a test's child.
void hold_folder_lock(const char* folder);
void release_folder_lock();
