// What the editor tells a player on the screen: the help box (F1) with
// every key, button and mouse action, and the status rows' last line, which
// says how to start while no save is loaded and marks unsaved edits.
#include "game/editor/help.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/guitext.h"
#include "game/editor/actions.h"
#include "game/editor/clipboard.h"
#include "game/editor/form.h"
#include "platform/pc.h"

namespace {

// One line of the help box: a key, button or mouse action and what it
// does; a line without `what` is a heading, a note or an empty line.
struct HelpLine {
  const char* what;
  const char* does;
};

// The whole help text; the manual page lists the same.
const HelpLine kHelp[] = {
    {nullptr, "Keys"},
    {"Page Up / Page Down", "next / previous item"},
    {"Up / Down", "next / previous item with an enchantment"},
    {"Alt+S", "sell the shown item"},
    {"Alt+F", "fix the item: uses set to the maximum"},
    {"Alt+U", "undo the shown item's (or character's) edits"},
    {"Alt+C", "the character sheet: name, gold, statistics"},
    {"Alt+D", "the changes not saved yet, one line a field"},
    {"Ctrl+C", "copy the shown item (kept for later runs)"},
    {"Ctrl+V", "paste the copied item over the shown one"},
    {"Alt+X", "leave (asks first when edits are unsaved)"},
    {"Ctrl+S / Ctrl+O", "save / load, as the Save / Load buttons"},
    {"Ctrl+Q / F10", "leave, as Alt+X"},
    {"Ctrl+L", "draw the whole screen again"},
    {"Tab / Shift+Tab", "next / previous field, list or button"},
    {"Enter", "press the button; open or choose in a list"},
    {"Escape", "close open lists, messages, Load, Alt+C, Alt+D"},
    {"F1", "this help"},
    {nullptr, ""},
    {nullptr, "Buttons"},
    {"Load", "choose a save slot and load its items;"},
    {nullptr, "                        kept edits of an earlier run are offered"},
    {"Save", "write the save; SAVETREE.BAK keeps the old,"},
    {nullptr, "                        SAVETREE.DAT.relkit-orig the first"},
    {"Next / Prev", "next / previous item"},
    {"+Mag / -Mag", "next / previous item with an enchantment"},
    {"Find Item", "search item names and kinds for a text"},
    {"Find Next / Find Prev", "the next / previous item found"},
    {"Sell / Fix", "as Alt+S / Alt+F"},
    {"Add / Change", "choose the enchantment of that slot"},
    {"Exit", "as Alt+X"},
    {"Next / Prev / Close", "in the character sheet: another character"},
    {nullptr, ""},
    {nullptr, "Mouse"},
    {"Click", "a field, a list entry or a button"},
    {"Double click", "an entry of a list chooses it"},
    {"Drag", "the thumb of a list's scroll bar"},
    {"Wheel", "steps a list or an open list as Up / Down"},
    {"Double click", "a line of the changes shows its record"},
    {nullptr, ""},
    {nullptr, "[+] in the bottom row: edits not saved yet."},
};

std::string help_text() {
  std::string text;
  for (const HelpLine& line : kHelp) {
    char row[128];
    if (line.what)
      snprintf(row, sizeof row, "  %-21s %s", line.what, line.does);
    else
      snprintf(row, sizeof row, "%s", line.does);
    if (&line != kHelp) text += '\n';
    text += row;
  }
  return text;
}

// The last status row, 76 cells from column 4, with the help key at its end.
constexpr const char* kStartLine = "No save loaded: click Load, or Tab to it and press Enter.";
constexpr const char* kUnsavedMark = "[+] Unsaved edits";
constexpr const char* kHelpHint = "F1 Help";
constexpr int kStatusWidth = 76;
// Where the copied item is named, after the mark.
constexpr size_t kCopiedAt = 20;

std::string status_text(const char* left) {
  std::string text = left;
  text.resize(size_t(kStatusWidth) - strlen(kHelpHint), ' ');
  return text + kHelpHint;
}

}  // namespace

const std::string& initial_status_text() {
  static const std::string text = status_text(kStartLine);
  return text;
}

int16_t menu_help() {
  // The box covers the form: a field's cursor must not show through it.
  const bool cursor = pc::cursor_visible();
  pc::set_cursor_visible(false);
  text_window("Relkit Help", help_text().c_str());
  pc::set_cursor_visible(cursor);
  return 1;
}

void show_status(bool typed_only) {
  refresh_unsaved_mark(typed_only);
  // What the line says, as numbers: the text is made again only when they change.
  static struct {
    int16_t loaded = -1, mark = -1;
    uint32_t copy = 0;
  } said;
  if (said.loaded == file_loaded && said.mark == unsaved_mark() && said.copy == copy_generation())
    return;
  said.loaded = file_loaded;
  said.mark = unsaved_mark();
  said.copy = copy_generation();
  std::string left = !file_loaded ? kStartLine : unsaved_mark() ? kUnsavedMark : "";
  // The start line fills the row; a copy can be pasted only once a save is loaded.
  if (file_loaded && item_copied()) {
    left.resize(kCopiedAt, ' ');
    left += "Copied: " + copied_item_name();
    if (!copy_not_kept().empty()) left += " (this run only)";
  }
  const std::string text = status_text(left.c_str());
  if (status_label.text && text == status_label.text) return;
  status_label.change_text(text.c_str());
  status_label.draw();
}
