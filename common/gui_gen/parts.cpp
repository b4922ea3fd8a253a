/*
 * Takes widget parts from the platform heap and destroys them before returning their blocks.
 */
#include "common/gui_gen/parts.h"

#include "platform/pc.h"

void* part_block(size_t size) { return pc::heap_alloc(size); }

void free_part(BASE_GUI* part) {
  if (!part) return;
  part->~BASE_GUI();
  pc::heap_free(part);
}
