// Loading a game by its name, with the nearest-name picker when no game bears it exactly.
#pragma once

#include "app/program_state.h"

namespace cheatfolio {

struct FoundGame {
  bool found = false;
  RecordNumber position = 0;
};

// Loads the game named `name` (taken by value: callers pass CurrentGame's own Name) into
// CurrentGame, at full length, and gives its record number; opens the picker when no name
// matches. Returns with GameFile closed.
FoundGame FindGame(ProgramState& state, Line78 name);

}  // namespace cheatfolio
