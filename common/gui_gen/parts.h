// The parts of composite widgets (a list's bar, a dialog's window and
// buttons), kept on the guarded heap.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "common/genutil.h"
#include "common/gui_gen/base_gui.h"

// Parts that a composite widget owns are blocks of the guarded heap, so the
// heap figures and the heap check see them.
void* part_block(size_t size);  // null when the heap is exhausted
void free_part(BASE_GUI* part);  // the part's own destructor, then its block
template <class T, class... Args>
T* new_part(Args&&... args) {
  void* room = part_block(sizeof(T));
  return room ? new (room) T(std::forward<Args>(args)...) : nullptr;
}

// Each part in the order given, its pointer then null.
template <class... Parts>
void free_parts(Parts*&... parts) {
  ((free_part(parts), parts = nullptr), ...);
}

// A part of a composite widget; an exhausted heap is fatal.
template <class T, class... Args>
T* make_part(const char* what, Args&&... args) {
  T* part = new_part<T>(std::forward<Args>(args)...);
  if (!part) bug("Could not allocate memory for pointer!", "%s (%d)", what, int(sizeof(T)));
  return part;
}
