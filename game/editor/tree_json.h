// A save tree as JSON for scripts: the export of its decoded records (each
// shown field as its stored numbers and the text the form shows), the
// import of such a file back into the tree (checked whole before anything
// changes), and the changes between two trees as the list of changes
// shows them.
//
// The document: {"format": "relkit-savetree", "version": 1, "slot_name",
// "content_hash" (of the tree's bytes), "records": [one object a line, each
// with its "index" and "type" and its fields as {"raw": ..., "text": ...}]}.
// Texts are UTF-8 (the form's code page 437 converted); raw numbers are the
// stored ones, a name's raw value its 32 bytes in hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/common/dagfile.h"

constexpr const char* kTreeJsonFormat = "relkit-savetree";
constexpr int kTreeJsonVersion = 1;
// No export of a tree (2000 records at most) comes near this, however a
// script indents it: a larger file is refused unread.
constexpr size_t kMostImportBytes = size_t(16) << 20;

// Writes `tree` (loaded with items and characters decoded) to `out` as JSON,
// a record at a time, so no more than one record's text is held. `slot_name`
// null: none is known. False when a write failed (errno says why).
bool export_tree(DAG_FILE& tree, const std::string* slot_name, uint64_t content_hash, FILE* out);

struct ImportOutcome {
  // One line each, naming the place; nothing was changed when there are any.
  std::vector<std::string> errors;
  // The changes made, one line each as the list of changes shows them
  // (code page 437, as the form's cells).
  std::vector<std::string> changes;
  int records_changed = 0;
};

// Checks the JSON text `json` against `tree` whole (syntax, fields, ranges,
// records, the content hash unless `force`), and only when nothing is wrong
// sets every raw value that differs from the tree's. `source` names the file
// in the messages.
ImportOutcome import_json(DAG_FILE& tree, uint64_t content_hash, const std::string& json,
                          bool force, const std::string& source);

// One change between two trees: a field of a record, or bytes no field
// shows (field "bytes", "header" or "extra").
struct TreeChange {
  int16_t index;  // -1 for the header and the bytes after the records
  std::string name;
  std::string key;
  std::string label;
  int element;
  std::string before;
  std::string after;
  std::string line;  // as the list of changes shows it
};

// Whether two loaded trees hold the same bytes, and if not where they
// differ. False in `readable` when a file could not be read to compare.
struct TreeDiff {
  bool same = true;
  bool readable = true;
  std::vector<TreeChange> changes;
};
TreeDiff diff_trees(DAG_FILE& a, DAG_FILE& b);
// The same as JSON, one document.
std::string diff_json(const TreeDiff& diff, const std::string& a, const std::string& b);
