// What a rewrite makes of the collection: the change it was asked for, the old file it starts
// from, and the new collection as pieces of the old file and the new record.
#pragma once

#include <sys/types.h>

#include <vector>

#include "db/file_attributes.h"
#include "db/game_record.h"
#include "db/record_file.h"

namespace cheatfolio {

inline constexpr RecordNumber kNoRecord = -1;

// What a rewrite changes, in record numbers of the old file.
struct Change {
  RecordNumber removed = kNoRecord;
  const GameRecord* inserted = nullptr;
  RecordNumber insertBefore = 0;  // the old file's record count puts the new record last
};

// One piece of the new collection: a run of the old file's bytes, or the new record.
struct Piece {
  bool newRecord;
  off_t from;
  off_t length;
};

// The new collection as runs of the old file around the removed record and the new one.
std::vector<Piece> PlanPieces(RecordNumber count, const Change& change);

// The length, mode, owner and links of the collection file open as gameFile, as they are now.
OldFile OldFileOf(const RecordFile& gameFile);
// The same, for a rewrite that keeps its records: its length must be whole records, so that a
// rewrite never turns a damaged file into a silently shortened one.
OldFile Inspect(const RecordFile& gameFile);

}  // namespace cheatfolio
