// The shadowed yes/no box that the edit and delete flows ask in.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/game_record.h"
#include "screen/console.h"

namespace cheatfolio {

// The box's captions in code page 437: 31 characters between two bars, as wide as the box.
inline constexpr std::string_view kEditCaption = "\xB3 You really want to edit:    \xB3";
inline constexpr std::string_view kDeleteCaption = "\xB3 You really want to delete:  \xB3";

// Draws the box over screen columns 25 to 55 of rows 10 to 13, black on light grey, with its
// shadow, the caption, and the name cut to 26 characters and centred, then waits for one key in
// the key cell and returns it (0 for an extended key). Leaves the key cell as the window, black
// on light grey.
std::uint8_t ConfirmBox(Console& console, std::string_view caption, const Line78& name);

// Only Y or y goes on with a change the user asked for.
constexpr bool IsYes(std::uint8_t key) { return key == 'Y' || key == 'y'; }
// "Save this entry?" saves on every key but N or n.
constexpr bool IsNo(std::uint8_t key) { return key == 'N' || key == 'n'; }

}  // namespace cheatfolio
