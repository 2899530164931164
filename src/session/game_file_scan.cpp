/*
 * Reproduces the end state of a whole pass by reading only its last record.
 */
#include "session/game_file_scan.h"

namespace cheatfolio {

std::optional<RecordNumber> GameFileScan::StopAt(std::optional<RecordNumber> found) {
  const RecordNumber count = names_.Count();
  // With no match, three whole records give 2, a partial fourth 3, an empty file -1.
  const RecordNumber last = found ? *found : names_.EndsInPartialRecord() ? count : count - 1;
  if (last >= 0) EndPassAt(state_, last);
  return found;
}

void EndPassAt(ProgramState& state, RecordNumber last) {
  SeekRecord(state.GameFile, last);
  ReadRecord(state.GameFile, state.CurrentGame);
}

}  // namespace cheatfolio
