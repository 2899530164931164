// "CONFIG.GAM": one line naming the printer port.
#pragma once

#include "session/program_state.h"

namespace cheatfolio {

// Reads PrinterPort from "CONFIG.GAM": the first line, up to the first CR, LF or Ctrl-Z, cut to
// 80 characters. An empty file gives an empty port.
void ReadConfig(ProgramState& state);

}  // namespace cheatfolio
