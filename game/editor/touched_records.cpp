// The records written since the load or the save: a flag per record and two
// lists, one of every touched record (sorted when asked for) and one of the
// touches not yet taken.
#include "game/editor/touched_records.h"

#include <algorithm>

#include "game/common/dagfile.h"

namespace {

bool touched[MAX_RECORDS];
bool pending[MAX_RECORDS];
int16_t all[MAX_RECORDS];
int16_t all_count = 0;
bool all_sorted = true;
int16_t fresh[MAX_RECORDS];
int16_t fresh_count = 0;
// take_new_touches hands out `fresh` as it stood; its flags go then.
int16_t taken[MAX_RECORDS];

}  // namespace

void touch_record(int16_t index) {
  if (index < 0 || index >= MAX_RECORDS) return;
  if (!touched[index]) {
    touched[index] = true;
    if (all_count > 0 && all[all_count - 1] > index) all_sorted = false;
    all[all_count++] = index;
  }
  if (!pending[index]) {
    pending[index] = true;
    fresh[fresh_count++] = index;
  }
}

void forget_touched_records() {
  for (int16_t i = 0; i < all_count; ++i) touched[all[i]] = false;
  for (int16_t i = 0; i < fresh_count; ++i) pending[fresh[i]] = false;
  all_count = fresh_count = 0;
  all_sorted = true;
}

const int16_t* touched_records(int16_t* count) {
  if (!all_sorted) {
    std::sort(all, all + all_count);
    all_sorted = true;
  }
  *count = all_count;
  return all;
}

const int16_t* take_new_touches(int16_t* count) {
  std::copy(fresh, fresh + fresh_count, taken);
  for (int16_t i = 0; i < fresh_count; ++i) pending[fresh[i]] = false;
  *count = fresh_count;
  fresh_count = 0;
  return taken;
}
