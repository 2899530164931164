// The flows that change the collection: adding, editing and deleting a game. Each runs from a
// key in the game list to its end and returns to the list, which draws itself again from the file.
#pragma once

#include "session/program_state.h"

namespace cheatfolio {

// The add flow's duplicate check: whether a game named exactly `name` is in the collection.
// Opens GameFile and leaves it open, and CurrentGame, as the pass from the first record that
// stops at the first game of that name, or reads on to the end of the file, would; answered from
// the index of names (session/game_file_scan.h), so that it reads one record, not the file.
bool NameInCollection(ProgramState& state, Line78 name);
// Asks for a new game's fields and pages and saves it in name order, unless its name is already
// in the collection, the collection is full, or the user answers N. Returns with the cursor
// hidden, the screen reset and GameFile closed.
void AddGame(ProgramState& state);
// `name` is CurrentGame's own Name, which the flow may change. Asks first; then offers every
// field and both pages for change and replaces the game's entry, in name order, unless the user
// answers N.
void EditGame(ProgramState& state, Line78& name);
// Asks first; on Y removes the first entry that bears `name`.
void DeleteGame(ProgramState& state, Line78& name);

}  // namespace cheatfolio
