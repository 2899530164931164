// A game list or picker run over a scratch Game.dat with scripted keys, and what its screens show.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse_games.h"
#include "session/program_state.h"
#include "screen/console.h"
#include "screen/headless_terminal.h"
#include "support/fixtures.h"
#include "support/recording.h"

namespace cheatfolio::testing {

// A scratch folder whose Game.dat holds `games`, with GameFile bound to it.
struct ListFixture {
  explicit ListFixture(const std::vector<GameRecord>& games);

  // Runs the list on `keys` and then Esc; gives the screen after the last of `keys`.
  ScreenImage Browse(const std::vector<KeyEvent>& keys,
                     const GameCommands& commands = StandardGameCommands());

  ScratchFolder folder;
  std::vector<GameRecord> games;
  RecordingTerminal terminal;
  Console console{terminal, terminal};
  CapturedOutput output;
  ProgramState state{console, output};
};

// The text of row `row` (1 to 21) of the list window, as UTF-8.
std::string ListRow(const ScreenImage& screen, int row);
// The list-window rows with any cell on red.
std::vector<int> RedRows(const ScreenImage& screen);
// The window columns of row `row` on red, as a range "first-last", or "" when none.
std::string RedColumns(const ScreenImage& screen, int row);

// A plain key.
KeyEvent Letter(char c);

}  // namespace cheatfolio::testing
