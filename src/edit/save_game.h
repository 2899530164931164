// The changes the flows make to the collection: each leaves "Game.dat", at every instant, the
// complete old or the complete new collection (or a marked copy the next run finishes).
#pragma once

#include "session/program_state.h"

namespace cheatfolio {

// Shows "Saving.. Please wait" and rewrites the collection with `record` inserted in name order:
// in front of the first game, in file order, whose name is greater, so games of equal name keep
// the order they were saved in. `record` is a copy, so CurrentGame itself may be passed. Returns
// with the full screen as window, white on black, the notice still shown, both files closed and
// ScratchFile empty.
void SaveGame(ProgramState& state, GameRecord record);

// Rewrites the collection without the game at `position`; nothing is shown and CurrentGame is
// untouched. A position that names no game changes nothing. Returns with both files open,
// GameFile positioned after its last record and ScratchFile empty.
void RemoveAt(ProgramState& state, RecordNumber position);

// The edit's change: what RemoveAt(position) and then SaveGame(record) would leave, in one
// rewrite, so that the game never exists in neither form; where the game comes back to its own
// place, written over its own record instead. Shows the notice and ends as SaveGame does.
void ReplaceAt(ProgramState& state, RecordNumber position, GameRecord record);

}  // namespace cheatfolio
