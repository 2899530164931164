// The printout of one game.
#pragma once

#include "core/program_state.h"

namespace cheatfolio {

// Writes CurrentGame to the file or device named by PrinterPort (standard output when it is
// empty): 65 CR LF lines in a fixed layout, fields byte for byte as stored. A failed open, write
// or close ends the program.
void PrintGame(ProgramState& state);

}  // namespace cheatfolio
