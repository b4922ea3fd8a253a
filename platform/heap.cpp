// Guarded heap: every block sits between two guard words and in a registry
// that heap_check walks.
#include <sys/resource.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "platform/seams.h"

namespace pc {
namespace {

constexpr uint64_t kHeadGuard = 0x5AFEC0DE1234ABCDull;
constexpr uint64_t kTailGuard = 0xD00DFEEDCAFEF00Dull;

// The alignment keeps the header's size a multiple of 16, so the caller's bytes right after it
// keep malloc's 16-byte alignment.
struct alignas(16) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
  size_t size;
  uint64_t guard;
};

struct Heap {
  BlockHeader* head = nullptr;
  size_t in_use = 0;
  // Negative means not measured yet here, and no countdown in allocations_left.
  long limit = -1;
  long allocations_left = -1;
};

Heap& heap() {
  static Heap* h = new Heap;  // immortal, like the machine
  return *h;
}

// Takes the smallest of the system's available memory and the process limits. A source that cannot
// be read is left out.
long available_memory() {
  long best = LONG_MAX;
  if (FILE* f = fopen("/proc/meminfo", "r")) {
    char line[128];
    while (fgets(line, sizeof line, f)) {
      long kb;
      if (sscanf(line, "MemAvailable: %ld kB", &kb) == 1) {
        best = kb * 1024;
        break;
      }
    }
    fclose(f);
  }
  rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && long(rl.rlim_cur) < best)
    best = long(rl.rlim_cur);
  if (getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && long(rl.rlim_cur) < best)
    best = long(rl.rlim_cur);
  // The figure is reported as a 32-bit count.
  return best > INT32_MAX ? INT32_MAX : best;
}

}  // namespace

void* heap_alloc(size_t size) {
  Heap& h = heap();
  // With a count of 2, two calls go on to malloc and later ones return null until the count is set
  // again.
  if (h.allocations_left == 0) return nullptr;
  if (h.allocations_left > 0) --h.allocations_left;
  auto* b = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size + sizeof kTailGuard));
  if (!b) return nullptr;
  b->prev = nullptr;
  b->next = h.head;
  b->size = size;
  b->guard = kHeadGuard;
  if (h.head) h.head->prev = b;
  h.head = b;
  h.in_use += size;
  unsigned char* user = reinterpret_cast<unsigned char*>(b + 1);
  // Copied bytewise because the end of the block may fall on any address.
  std::memcpy(user + size, &kTailGuard, sizeof kTailGuard);
  return user;
}

void heap_free(void* block) {
  if (!block) return;
  Heap& h = heap();
  // The block must come from heap_alloc, since its header is found just before it.
  BlockHeader* b = static_cast<BlockHeader*>(block) - 1;
  if (b->prev)
    b->prev->next = b->next;
  else
    h.head = b->next;
  if (b->next) b->next->prev = b->prev;
  h.in_use -= b->size;
  std::free(b);
}

long heap_free_bytes() {
  Heap& h = heap();
  // Measured once, on the first call; afterwards the result changes only with in_use, which leaves
  // out headers and guards.
  if (h.limit < 0) h.limit = available_memory();
  long left = h.limit - long(h.in_use);
  return left < 0 ? 0 : left;
}

// Returns 1 for an empty heap, 2 when every block is intact and -1 at the first damage. The head
// guard is tested before size is used to find the tail.
int heap_check() {
  Heap& h = heap();
  if (!h.head) return 1;
  for (BlockHeader* b = h.head; b; b = b->next) {
    if (b->guard != kHeadGuard) return -1;
    uint64_t tail;
    std::memcpy(&tail, reinterpret_cast<unsigned char*>(b + 1) + b->size, sizeof tail);
    if (tail != kTailGuard) return -1;
    if (b->next && b->next->prev != b) return -1;
  }
  return 2;
}

namespace testing {
// 0 makes the next allocation fail; a negative count lifts the limit.
void fail_allocations_after(long count) { heap().allocations_left = count < 0 ? -1 : count; }
}  // namespace testing

}  // namespace pc
