// Game folders for the editor's tests: save trees with the kinds of record a
// real save has, written into slot folders.
#pragma once

#include <string>
#include <vector>

#include "tests/support/save_tree.h"

// An item as these tests price and enchant it: weight 8, colour 3, 5
// enchantment points, and the name's bytes after its terminator marked.
ItemSpec stock_item(const std::string& name, int16_t group, int16_t subgroup);

// A tree with the kinds of record a real save has: a character, undecoded
// records between the items, an item with a remainder, the last record and
// extra bytes. Items at indices 1, 3, 4 and 6.
SaveTree typical_tree(int16_t stat5 = 50);

// A game folder: `folder` (say "save0" or "SAVE3") with the tree under the
// name `tree_name` and, unless `slot_name` is null, a name file.
void make_slot(const std::string& folder, const std::string& tree_bytes,
               const char* slot_name = nullptr, const std::string& tree_name = "SAVETREE.DAT",
               const std::string& name_file = "SAVENAME.TXT");
// The name of the item at record `index` of the tree at `path`, loaded into
// dagfile (empty afterwards) with items and characters decoded; or why it
// does not load.
std::string item_name_in(const std::string& path, int16_t index);
// File names in a folder, sorted.
std::vector<std::string> folder_listing(const std::string& folder);
