// The letter jump and the lookup by name as passes over GameFile from its first record, the way
// the list and the lookup found games before the names were held in memory: what the index of
// names must answer exactly, on every file. Shared by the tests and the fuzz targets (it needs no
// test framework), with a short text of what each leaves behind, so that a difference shows.
#pragma once

#include <cstdint>
#include <string>

#include "session/find_game.h"
#include "session/list_view.h"
#include "screen/headless_terminal.h"

namespace cheatfolio::testing {

// Reads GameFile's records from the first on, moving down past each game in front of the first
// one whose name begins with `letter` or a later character.
void ScanToLetter(ProgramState& state, ListState& list, std::uint8_t letter);
// The first record named exactly `name` (found), or the candidate the picker opens on (not
// found): the first record, in file order, above `name` once the candidate so far (record 0 to
// begin with) lies below it. Leaves GameFile closed.
FoundGame ScanForNameAlone(ProgramState& state, Line78 name);

// What the letter jump (JumpToLetter, or ScanToLetter when `byScan`) leaves on a fresh game
// list: its cursor and whether it redraws, CurrentGame and where GameFile stands; or the failure
// that ends the program.
std::string AfterJump(ProgramState& state, std::uint8_t letter, bool byScan);
// What FindGame gives for `name` (with Enter for the picker, queued on `terminal`), or, when
// `byScan`, ScanForNameAlone followed by FindGame's read of the record: the record number, whether
// the picker opened, and CurrentGame; or the failure.
std::string AfterLookup(ProgramState& state, HeadlessTerminal& terminal, const Line78& name, bool byScan);

}  // namespace cheatfolio::testing
