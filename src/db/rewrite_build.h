// Building a new collection in the scratch file: the old file's records around the change, or
// the records a source gives. The scratch file ends on disk, with the old collection's owner,
// mode and attributes, and open.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

#include "db/file_attributes.h"
#include "db/game_record.h"
#include "db/record_file.h"
#include "db/rewrite_plan.h"

namespace cheatfolio {

// Gives the next record of a new collection and returns true, or returns false when there are
// no more. It may end the program through the failure rule; the collection is then unchanged.
using RecordSource = std::function<bool(GameRecord& next)>;

// The new collection's length in bytes.
// The records in front of an insert's place, and a source's records, move a copy buffer of
// `copyBufferBytes` at a time.
off_t BuildScratch(RecordFile& gameFile, RecordFile& scratchFile, const OldFile& old, Change change,
                   std::size_t copyBufferBytes);
off_t BuildScratchFrom(const RecordFile& gameFile, RecordFile& scratchFile, const OldFile& old,
                       const RecordSource& next, std::size_t copyBufferBytes);

}  // namespace cheatfolio
