/*
 * Looks up the named game, returning at once when there is none, then alternates between its
 * information screen and the page view or printout chosen there until that screen hands back Esc.
 */
#include "view/view_game.h"

#include "session/find_game.h"
#include "screen/furniture.h"
#include "view/game_info.h"
#include "view/page_viewer.h"
#include "view/print_game.h"

namespace cheatfolio {

void ViewGame(ProgramState& state, Line78 name) {
  std::uint8_t key = 'K';  // anything but Esc
  if (!FindGame(state, name).found) return;
  Console& console = state.console;
  while (key != kEscapeKey) {
    ShowGameInfo(state, key);
    console.SetTextColour(colour::kBlack);
    console.SetBackground(colour::kBlack);
    KeyCell(console);
    console.ClearWindow();
    const GameRecord& game = state.CurrentGame;
    const int codesLast = LastUsedLine(game.Codes);
    const int descriptionLast = LastUsedLine(game.Description);
    // ShowGameInfo leaves c, d or p as typed, so the key is folded here; Esc falls to the default
    // and the loop condition then ends the visit.
    switch (UpcaseKey(key)) {
      case 'C':
        ViewPage(console, game.Codes, codesLast);
        break;
      case 'D':
        ViewPage(console, game.Description, descriptionLast);
        break;
      case 'P': {
        // A printer may keep the program waiting; Ctrl-C ends the wait.
        const OutsideWait wait(console);
        PrintGame(state);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace cheatfolio
