// The information screen of the game in CurrentGame, with its four-item menu.
#pragma once

#include <cstdint>

#include "session/program_state.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

// Draws the information screen and runs its menu. Leaves in `key` the command chosen: "C", "D",
// "P" or Esc, or "c", "d" or "p" as typed.
void ShowGameInfo(ProgramState& state, std::uint8_t& key);

}  // namespace cheatfolio
