// The printout of one game.
#pragma once

#include "session/program_state.h"

namespace cheatfolio {

// Writes CurrentGame to the file or device named by PrinterPort (standard output when it is
// empty, the screen when it names the user's terminal): 65 CR LF lines in a fixed layout, fields
// byte for byte as stored. A port that is the collection's own file is refused; a failed open,
// write or close ends the program.
void PrintGame(ProgramState& state);

}  // namespace cheatfolio
