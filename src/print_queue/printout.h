// The printout of one game: the text every printout of it consists of, wherever it goes.
#pragma once

#include <string>

#include "db/game_record.h"

namespace cheatfolio {

// Every printout is this many lines long: the content, then empty lines.
inline constexpr int kPrintoutLines = 65;

// The number of the last non-empty line of the page, 0 when every line is empty. Empty lines
// before it count as part of the page.
int LastUsedLine(const TextPage& page);

// The 65 lines of the printout of `game`, each ended by CR LF: the fields byte for byte as
// stored, the pages as far as their last used line, then empty lines. No form feed, no
// printer codes.
std::string PrintoutOf(const GameRecord& game);

}  // namespace cheatfolio
