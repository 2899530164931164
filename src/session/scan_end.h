// A lookup answered by the index of names (collection/name_index.h) leaves GameFile and CurrentGame as
// the pass over the file that it stands for would: that pass reads the records from the first on
// and stops at the one it finds, or, finding none, at the end of the file.
#pragma once

#include "session/program_state.h"
#include "collection/name_index.h"

namespace cheatfolio {

// GameFile is open on the file `names` describes. Reads the record the pass would have read last
// into CurrentGame: the one `found` names, or with none found (Count()) the last whole record;
// or, where a partial record ends the file, that one, which ends the program with code 100 as the
// pass does when it reaches it.
void EndScanAt(ProgramState& state, const NameIndex& names, RecordNumber found);

}  // namespace cheatfolio
