// The information screen of the game in CurrentGame, with its four-item menu.
#pragma once

#include <cstdint>

#include "app/program_state.h"

namespace cheatfolio {

inline constexpr std::uint8_t kEnterKey = 13;
inline constexpr std::uint8_t kEscapeKey = 27;

// a to z become A to Z; every other code stays.
constexpr std::uint8_t UpcaseKey(std::uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - ('a' - 'A')) : key;
}

// Draws the information screen and runs its menu. Leaves in `key` the command chosen: "C", "D",
// "P" or Esc, or "c", "d" or "p" as typed.
void ShowGameInfo(ProgramState& state, std::uint8_t& key);

}  // namespace cheatfolio
