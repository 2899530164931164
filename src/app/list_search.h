// Search in the game list: "/" asks for a text on row 25 and puts the cursor on the next game
// that holds it; F3 seeks the last text again.
#pragma once

#include <cstddef>
#include <string>

#include "session/list_view.h"
#include "session/program_state.h"

namespace cheatfolio {

// The longest text the prompt takes: "Find: ", the text and the cursor fill row 25 from column 2.
inline constexpr std::size_t kSearchTextCapacity = 72;

// What the list keeps of its searches for as long as it runs.
struct ListSearch {
  std::string lastText;    // code page 437; empty until the first search
  bool missShown = false;  // row 25 tells of a miss until the next key
};

// "/": the prompt on row 25. Enter seeks what was typed, case-blind, in every line of every game,
// from the game after the cursor round to the one under it; a game found gets the cursor, and a
// miss is told on row 25 until the next key. Esc, or Enter with nothing typed, changes nothing.
void AskAndSearch(ProgramState& state, ListView& list, ListSearch& search);
// F3: the last text sought, again from the game after the cursor; with none yet, as "/".
void SearchAgain(ProgramState& state, ListView& list, ListSearch& search);
// The status line back after a miss, before the key that follows it does what it always does.
void EndMissNotice(Console& console, ListSearch& search);

}  // namespace cheatfolio
