/*
 * Gives each operation a neutral default, so a subclass overrides just what it needs; a new widget
 * starts enabled, visible and unlinked.
 */
#include "common/gui_gen/base_gui.h"

BASE_GUI::BASE_GUI()
    : x(0), y(0), index(0), type(0), enabled(1), visible(1), has_focus(0), next(nullptr),
      prev(nullptr) {}

BASE_GUI::~BASE_GUI() {}

int16_t BASE_GUI::check() { return GUI_NOTHING; }
void BASE_GUI::draw() {}
void BASE_GUI::got_focus() {}
void BASE_GUI::lost_focus() {}
int16_t BASE_GUI::move(short, short) { return 0; }
int16_t BASE_GUI::process_keys() { return GUI_NOTHING; }
