// The editor application: its state, start-up, main loop and shutdown.
#pragma once

#include <cstdint>

extern int16_t current_item;
extern int16_t file_loaded;
extern char filename[100];
extern int32_t total_cost;
extern int16_t char_index;
extern char search_string[102];
extern int16_t done;
extern int16_t redraw;
extern int32_t enchant_values[10];
extern int16_t picture_value;
extern int16_t item_group;
extern int16_t item_subgroup;

// The program: start-up, the pass loop until done, shutdown. Returns the
// exit status, 1.
int relkit_main();

void relkit_init();
int16_t menu_exit();
