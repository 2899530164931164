// A game as a cheat file again, for an emulator's front-end: the way back from import-cht.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/game_record.h"
#include "tool/cht_game.h"

namespace cheatfolio {

// The cheats of a game's pages, the codes page first: each line that does not start with the
// blanks of a continuation line starts a cheat, and the continuation lines under it are joined
// to it as the layout broke them (by one blank, or none after a "+" or inside a run that was cut
// for want of a boundary). Each text is taken apart as cht_text.h says. Empty lines are left out.
// Texts in UTF-8.
std::vector<ChtCheat> CheatsOfGame(const GameRecord& game);

// The cheat file of `cheats`: "cheats = N", then each cheat's description, code (where it has
// one), every key of a memory-address cheat (where it has one) and "enable = false", each value
// between quotes. A quote in a text is written "&quot;", and a text in which an entity would be
// read has its "&" written "&amp;", so that reading the file gives back the same text.
std::string ChtTextOf(const std::vector<ChtCheat>& cheats);

// How the games of a collection (their names, in file order) came from split cheat files: a
// game "NAME" whose continuation games "NAME (2/N)" to "NAME (N/N)" (as NameWithSuffix names
// them) are all there is the first part of one cheat file. Where two games would have the same
// continuation games (names cut to the same text), neither is joined, and the pair is told.
struct SplitGames {
  // For each game, the numbers of its continuation games in order (empty: none, or it is one).
  std::vector<std::vector<std::size_t>> partsOf;
  std::vector<bool> isPart;
  // Games (their numbers) whose continuation games another game would have too.
  std::vector<std::pair<std::size_t, std::size_t>> ambiguous;
};
SplitGames SplitGamesOf(const std::vector<Line78>& names);

// The file name of a game named `name` (without ".cht"): its text in UTF-8, with "/", NUL and
// the control characters made "_", and a leading "." too, so that the file stays in its folder
// and is not hidden; "_" for an empty name.
std::string ChtFileNameOf(const Line78& name);

}  // namespace cheatfolio
