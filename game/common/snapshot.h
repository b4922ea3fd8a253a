// DAG_SNAPSHOT: a copy of a tree's decoded fields, taken at a load, that
// tells the unsaved edits and puts one record back for undo.
#pragma once

#include <cstdint>

#include "game/common/dagfile.h"

// The decoded fields of a tree's records as they stood when it was taken
// (at a load), to tell whether the records in memory still hold them.
class DAG_SNAPSHOT {
 public:
  DAG_SNAPSHOT();
  ~DAG_SNAPSHOT();
  void take(const DAG_FILE& tree);
  // 1 when a decoded record of `tree` differs from its copy (or nothing was
  // taken, or the records are not the same ones).
  short differs(const DAG_FILE& tree) const;
  // Puts the decoded fields of record `index` of `tree` back as they were
  // taken; 1 when that changed the record, 0 when it already held them or
  // the snapshot is not of this tree.
  short restore(DAG_FILE& tree, const int16_t index) const;
  // The same, the record at `skip` left out.
  short differs_except(const DAG_FILE& tree, int16_t skip) const;
  // 1 when `record` differs from the copy of the record at `index` (or
  // nothing was taken there).
  short record_differs(int16_t index, const BASE_RECORD& record) const;
  // The copy of record `index` decoded into `record`, a record of the same
  // class and size (a stand-in); 0 when there is no such copy.
  short copy_into(int16_t index, BASE_RECORD& record) const;
  void destroy();

 private:
  uint8_t* bytes;  // each decoded record's fields, in record order
  uint32_t* starts;  // where record i's copy begins in bytes; num_records + 1 of them
  uint32_t size;
  int16_t num_records;
  bool taken;
};
