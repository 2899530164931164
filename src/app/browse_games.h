// The game list: cheatfolio's main screen.
#pragma once

#include <functional>

#include "session/list_view.h"
#include "session/program_state.h"

namespace cheatfolio {

// The screens the list's command keys open. Each may leave the screen, the console and GameFile
// in any state; the list draws its frame again and reopens the file afterwards. View, edit and
// remove are given CurrentGame's own Name, the game under the cursor just read: their lookup by
// it (session/find_game.h) takes a copy before it reads anything into CurrentGame.
struct GameCommands {
  std::function<void(ProgramState&, Line78)> view;
  std::function<void(ProgramState&)> add;
  std::function<void(ProgramState&, Line78&)> edit;
  std::function<void(ProgramState&, Line78&)> remove;
};

// The information screen, the add, edit and delete flows.
GameCommands StandardGameCommands();

// Runs the list over GameFile (bound, and the file existing) until Esc; returns with GameFile
// closed.
void BrowseGames(ProgramState& state);
void BrowseGames(ProgramState& state, const GameCommands& commands);

// The key help box over the list, until a key is pressed; then the work frame again.
void ShowHelp(Console& console, ListView& list);

}  // namespace cheatfolio
