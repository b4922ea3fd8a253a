/*
 * Keeps copies of byte blocks in a doubly linked chain and walks it with one cursor. The add
 * methods have create() build the entry and then link it, while delete_entry and delete_list take
 * entries out and free them. add_list and move_entry hand entries from one list to another without
 * copying, so ownership goes with them. Stepping past an end or deleting leaves the cursor null,
 * and next() and prev() then return null until something sets it again.
 */
#include "common/dbllist.h"

#include <cstring>
#include <new>

#include "common/genutil.h"
#include "platform/pc.h"

DBLENTRY::DBLENTRY() : next(nullptr), prev(nullptr), body(nullptr), size(0) {}

DBLENTRY::~DBLENTRY() {
  free_ptr(body);
  if (prev) prev->next = next;
  if (next) next->prev = prev;
}

DBLLIST::DBLLIST()
    : head(nullptr), tail(nullptr), current(nullptr), hold(nullptr), num_entries(0) {}

DBLLIST::~DBLLIST() { delete_list(); }

// The entry is counted here but not linked: the caller must put it in the chain, because
// delete_list frees what it reaches from `head`. A null `data` gives a zeroed body, a size of 0 a
// null one.
DBLENTRY* DBLLIST::create(const void* data, const unsigned int size) {
  void* room = pc::heap_alloc(sizeof(DBLENTRY));
  if (!room)
    bug("Could not allocate memory for pointer!", "DBLENTRY *DBLLIST::create() - *hold (%d)",
        int(sizeof(DBLENTRY)));
  hold = new (room) DBLENTRY;
  uint16_t bytes = uint16_t(size);
  if (bytes) {
    hold->body = pc::heap_alloc(bytes);
    if (!hold->body)
      bug("Could not allocate memory for pointer!",
          "DBLENTRY *DBLLIST::create() - *hold->body (%d)", int(bytes));
    if (data) memcpy(hold->body, data, bytes);
    else memset(hold->body, 0, bytes);
  }
  hold->size = bytes;
  ++num_entries;
  return hold;
}

// The counterpart of the placement new in create(): the destructor is run by hand, then the room
// goes back to the heap it came from.
static void destroy_entry(DBLENTRY* entry) {
  entry->~DBLENTRY();
  pc::heap_free(entry);
}

void* DBLLIST::add_head(const void* data, const unsigned int size) {
  DBLENTRY* e = create(data, size);
  if (!head) {
    head = tail = current = e;
  } else {
    e->next = head;
    head->prev = e;
    head = e;
  }
  return e->body;
}

void* DBLLIST::add_tail(const void* data, const unsigned int size) {
  DBLENTRY* e = create(data, size);
  if (!tail) {
    head = tail = current = e;
  } else {
    e->prev = tail;
    tail->next = e;
    tail = e;
  }
  return e->body;
}

void* DBLLIST::add_current(const void* data, const unsigned int size) {
  DBLENTRY* e = create(data, size);
  if (!head) {
    head = tail = current = e;
    return e->body;
  }
  if (!current) {
    current = tail;
    e->prev = tail;
    tail->next = e;
    tail = e;
  } else {
    // The new entry goes before the cursor, which stays put: adding X to A, B with B current gives
    // A, X, B.
    e->next = current;
    e->prev = current->prev;
    if (current->prev) current->prev->next = e;
    else head = e;
    current->prev = e;
  }
  return current->body;
}

int16_t DBLLIST::delete_entry() {
  if (!current) return 0;
  DBLENTRY* e = current;
  if (e == tail) {
    tail = e->prev;
    if (tail) tail->next = nullptr;
  }
  if (e == head) {
    head = e->next;
    if (head) head->prev = nullptr;
  }
  if (hold == e) hold = nullptr;
  // The destructor joins the two neighbours, so just the list's own pointers needed changing
  // above.
  destroy_entry(e);
  current = nullptr;
  --num_entries;
  return 1;
}

void DBLLIST::delete_list() {
  DBLENTRY* e = head;
  while (e) {
    DBLENTRY* following = e->next;
    // Cleared first because the destructor writes through both links, and `prev` still points at
    // the entry freed in the round before.
    e->prev = e->next = nullptr;
    destroy_entry(e);
    e = following;
  }
  head = tail = current = hold = nullptr;
  num_entries = 0;
}

void* DBLLIST::goto_head() {
  if (!head) return nullptr;
  current = head;
  return head->body;
}

void* DBLLIST::goto_tail() {
  if (!tail) return nullptr;
  current = tail;
  return tail->body;
}

// An entry of size 0 has a null body too, so a null result does not by itself mean the end was
// passed.
void* DBLLIST::next() {
  if (!current) return nullptr;
  current = current->next;
  return current ? current->body : nullptr;
}

void* DBLLIST::prev() {
  if (!current) return nullptr;
  current = current->prev;
  return current ? current->body : nullptr;
}

void* DBLLIST::get_current() { return current ? current->body : nullptr; }

void DBLLIST::add_list(DBLLIST* other) {
  // Joining a list to itself would make a ring and then empty it.
  if (!other || other == this || !other->head) return;
  if (!head) {
    head = other->head;
    tail = other->tail;
    num_entries = other->num_entries;
  } else {
    tail->next = other->head;
    other->head->prev = tail;
    tail = other->tail;
    num_entries = int16_t(num_entries + other->num_entries);
  }
  // The entries now belong to this list; emptying the other keeps its destructor from freeing
  // them.
  other->head = other->tail = other->current = other->hold = nullptr;
  other->num_entries = 0;
}

void DBLLIST::move_entry(DBLLIST* src) {
  if (!src || !src->current) return;
  DBLENTRY* e = src->current;
  if (src->head == e) src->head = e->next;
  if (src->tail == e) src->tail = e->prev;
  if (e->prev) e->prev->next = e->next;
  if (e->next) e->next->prev = e->prev;
  if (src->hold == e) src->hold = nullptr;
  src->current = nullptr;
  --src->num_entries;
  // The entry is fully out of `src` before it is appended, so `src` may be this same list: the
  // entry then moves to its end.
  e->next = nullptr;
  e->prev = tail;
  if (tail) tail->next = e;
  else head = e;
  tail = e;
  ++num_entries;
}
