// The flows that change the collection: adding, editing and deleting a game.
#pragma once

#include "core/program_state.h"

namespace cheatfolio {

void AddGame(ProgramState& state);
// `name` is CurrentGame's own Name, which the flow may change.
void EditGame(ProgramState& state, Line78& name);
void DeleteGame(ProgramState& state, Line78& name);

}  // namespace cheatfolio
