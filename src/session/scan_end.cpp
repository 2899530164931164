#include "session/scan_end.h"

namespace cheatfolio {

void EndScanAt(ProgramState& state, const NameIndex& names, RecordNumber found) {
  const RecordNumber count = names.Count();
  RecordNumber last = found;
  if (found >= count) last = names.EndsInPartialRecord() ? count : count - 1;
  if (last < 0) return;  // an empty file: the pass reads nothing
  SeekRecord(state.GameFile, last);
  ReadRecord(state.GameFile, state.CurrentGame);
}

}  // namespace cheatfolio
