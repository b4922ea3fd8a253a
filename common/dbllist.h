// A doubly linked list of owned byte blocks with one cursor.
#pragma once

#include <cstdint>

// An entry owns `body`: destroying it frees the block and links its neighbours to each other.
class DBLENTRY {
 public:
  DBLENTRY();
  ~DBLENTRY();

  DBLENTRY* next;
  DBLENTRY* prev;
  void* body;
  uint16_t size;
};

class DBLLIST {
 public:
  DBLLIST();
  ~DBLLIST();

  int16_t count() const { return num_entries; }
  DBLENTRY* create(const void* data, const unsigned int size);
  void* add_head(const void* data, const unsigned int size);
  void* add_tail(const void* data, const unsigned int size);
  void* add_current(const void* data, const unsigned int size);
  int16_t delete_entry();
  void delete_list();
  void destroy() { delete_list(); }
  void* goto_head();
  void* goto_tail();
  void* next();
  void* prev();
  void* get_current();
  void add_list(DBLLIST* other);
  void move_entry(DBLLIST* src);

  DBLENTRY* head;
  DBLENTRY* tail;
  // Null when no entry is selected, as after delete_entry.
  DBLENTRY* current;
  // The entry create() made last; null once that entry is deleted or handed to another list.
  DBLENTRY* hold;
  int16_t num_entries;
};
