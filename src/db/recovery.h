// Finishing a copy into the collection's own bytes that an earlier run left marked (copy_mark.h),
// before anything reads the collection. A mark is a claim, never an instruction: recovery writes
// only this collection's real file and empties only this run's own scratch file, and only after
// a scratch file has proved the mark (its length and hash are the mark's). The source is this
// run's scratch file where it proves the mark; failing that, the scratch file the mark names,
// read only, where it is a regular file named "Deter.pee" (in any case) of the user's or of the
// real file's owner, with one name, opened without following a link or waiting. A mark that no
// scratch file proves is left alone, and the run refuses: the collection may be half copied.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "db/resolved_file.h"

namespace cheatfolio {

struct RecoveryPlace {
  std::string name;         // the collection as the user names it
  ResolvedFile real;        // this collection's real file
  std::string scratchName;  // this run's scratch file, as the user names it
  std::string scratchPath;  // the same, absolute
  std::string markFile;     // the mark's file beside this run's scratch file, as found
  std::size_t copyBufferBytes;  // the buffer of a copy's bytes that are not shared
};

// What becomes of this run's scratch file once a copy from it is finished: a run that changes
// the collection empties it, one that only reads removes it, leaving nothing behind.
enum class AfterCopy { kEmptyScratch, kRemoveScratch };

// Finishes each marked copy, or ends through the failure rule: a mark no scratch file proves
// (damaged file, with a sentence that says where the change may be and how to clear the mark), a
// copy that cannot be written. A mark file of another user is left alone: `notices` gets a
// sentence that says so.
void FinishMarkedCopies(const RecoveryPlace& place, AfterCopy after, std::vector<std::string>& notices);

// Takes away the marks of this collection (its real file's attribute and the mark file beside
// this run's scratch file, the user's own), leaving every scratch file as it is. Gives a
// sentence for each mark taken away; `notices` as above.
std::vector<std::string> ClearMarks(const RecoveryPlace& place, std::vector<std::string>& notices);

}  // namespace cheatfolio
