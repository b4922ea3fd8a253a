// The item clipboard: Ctrl+C copies the fields of the shown item that the
// form edits, Ctrl+V writes them into another item, of this save or of one
// loaded later, in this run or a later one. The copy is kept as a small file
// of ours in the user's state folder; a file that is damaged or of another
// version is ignored, with one line in the log.
#pragma once

#include <cstdint>
#include <string>

// The copy kept by an earlier run, if its file is sound; at start-up.
void recall_copied_item();
// Whether an item is copied, and its name as the status row shows it.
bool item_copied();
std::string copied_item_name();
// Why the last copy could not be kept for later runs; empty when it was.
const std::string& copy_not_kept();
// Changes with the copy and with whether it was kept.
uint32_t copy_generation();

// Ctrl+C: the shown item (the form's values taken first) becomes the copy.
int16_t menu_copy();
// Ctrl+V: asks whether to replace the shown item's fields by the copy's and
// on yes writes them, its header and remainder kept. Without a copy, or an
// item shown, nothing happens.
int16_t menu_paste();
