// Loading a game by its name, with the nearest-name picker when no game bears it exactly.
#pragma once

#include "session/program_state.h"

namespace cheatfolio {

struct FoundGame {
  bool found = false;
  RecordNumber position = 0;
};

// Loads the game named `name` (taken by value: callers pass CurrentGame's own Name) into
// CurrentGame, at full length, and gives its record number; opens the picker when no name
// matches. Returns with GameFile closed.
FoundGame FindGame(ProgramState& state, Line78 name);

// Searches GameFile (at least one record) for the first game named exactly `name`. When there is
// none, the picker opens on the candidate: the first game in file order whose name follows
// `name` once the candidate so far lies below it, record 0 otherwise. Either way the result is
// found, with the number of the matching or the picked game. The names are looked up in the
// index of names; GameFile is left closed and CurrentGame holding what a pass over the file up to
// the match, or to its end, would have read last (session/game_file_scan.h).
FoundGame ScanForName(ProgramState& state, Line78 name);

// The full-screen list of all games with the cursor on record `position`; Enter alone leaves it,
// setting `position` to the game under the cursor. Leaves GameFile closed.
void PickNearest(ProgramState& state, RecordNumber& position);

}  // namespace cheatfolio
