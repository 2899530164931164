#include "app/find_game.h"

namespace cheatfolio {

// Exact matches only, until the picker is in place.
FoundGame FindGame(ProgramState& state, Line78 name) {
  OpenRecordFile(state.GameFile);
  RecordNumber position = 0;
  while (!AtEndOfFile(state.GameFile)) {
    ReadRecord(state.GameFile, state.CurrentGame);
    if (SameName(state.CurrentGame.Name, name)) {
      CloseRecordFile(state.GameFile);
      return {true, position};
    }
    ++position;
  }
  CloseRecordFile(state.GameFile);
  return {false, 0};
}

}  // namespace cheatfolio
