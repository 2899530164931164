// The run of cheatfolio from its first step to its exit code.
#pragma once

#include "session/program_state.h"

namespace cheatfolio {

// The title screen: a frame over rows 5 to 13 with the title and credits inside.
void ShowTitle(Console& console);

// Title, configuration, the scratch file, the start screen, the game list, and shutdown.
// Returns the exit code of a normal run; a failed file operation ends it by exception.
int RunCheatfolio(ProgramState& state);

}  // namespace cheatfolio
