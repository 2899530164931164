// One game's information screen, its page viewer and its printout.
#pragma once

#include "session/program_state.h"

namespace cheatfolio {

// The visit that Enter in the game list starts for the game named `name`.
void ViewGame(ProgramState& state, Line78 name);

}  // namespace cheatfolio
