#include "app/browse_games.h"

#include <string_view>

#include "app/list_search.h"
#include "edit/flows.h"
#include "screen/furniture.h"
#include "screen/pc_keys.h"
#include "view/view_game.h"

namespace cheatfolio {

namespace {

constexpr std::uint8_t kQuestionMark = '?';
constexpr std::uint8_t kSlash = '/';

// The help box in code page 437: 218, 196 and 191 across the top, 179 at the sides, 192, 196 and
// 217 across the bottom. Each line is as wide as the box's window, so the lines follow one
// another without line ends.
constexpr std::string_view kHelpLines[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3 Alt- A: Add a game          \xB3",
    "\xB3 Alt- D: Delete a game       \xB3",
    "\xB3 Alt- E: Edit a game         \xB3",
    "\xB3 Esc- Quit                   \xB3",
    "\xB3                             \xB3",
    "\xB3   Press any key to          \xB3",
    "\xB3                continue...  \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};

bool SelectedExists(ProgramState& state, const ListView& list) {
  return list.Selected < RecordCount(state.GameFile);
}

// Reads the game under the cursor into CurrentGame (GameFile is open since the last refill).
void ReadSelected(ProgramState& state, ListView& list) {
  SeekRecord(state.GameFile, list.Selected);
  ReadRecord(state.GameFile, state.CurrentGame);
  list.Redraw = true;
}

// Enter, Alt-E and Alt-D: the game under the cursor goes to `open`. With no game under the
// cursor (an empty file, or the last game deleted) the key does nothing.
template <typename Open>
void OpenSelected(ProgramState& state, ListView& list, bool clearAfter, Open open) {
  if (!SelectedExists(state, list)) return;
  ReadSelected(state, list);
  open();
  WorkFrame(state.console);
  if (clearAfter) ClearRows(list);
}

void ActOnExtendedKey(ProgramState& state, ListView& list, const GameCommands& commands, ListSearch& search,
                      std::uint8_t scanCode) {
  if (MoveForKey(state, list, scanCode)) return;
  switch (scanCode) {
    case scan::kAltE:
      OpenSelected(state, list, true, [&] { commands.edit(state, state.CurrentGame.Name); });
      break;
    case scan::kAltA:
      list.Redraw = true;
      commands.add(state);
      WorkFrame(state.console);
      ClearRows(list);
      break;
    case scan::kAltD:
      OpenSelected(state, list, true, [&] { commands.remove(state, state.CurrentGame.Name); });
      break;
    case scan::kAltH:
    case scan::kF1:
      ShowHelp(state.console, list);
      break;
    case scan::kF3:
      SearchAgain(state, list, search);
      break;
    default:
      break;
  }
}

void ActOnKey(ProgramState& state, ListView& list, const GameCommands& commands, ListSearch& search,
              ListKey key) {
  EndMissNotice(state.console, search);
  if (key.code == 0) {
    ActOnExtendedKey(state, list, commands, search, key.scan);
  } else if (key.code == kEnterKey) {
    OpenSelected(state, list, false, [&] { commands.view(state, state.CurrentGame.Name); });
  } else if (key.code == kQuestionMark) {
    ShowHelp(state.console, list);
  } else if (key.code == kSlash) {
    AskAndSearch(state, list, search);
  } else if (key.code >= 'A' && key.code <= 'Z') {
    JumpToLetter(state, list, key.code);
  }
}

}  // namespace

GameCommands StandardGameCommands() { return {ViewGame, AddGame, EditGame, DeleteGame}; }

void BrowseGames(ProgramState& state) { BrowseGames(state, StandardGameCommands()); }

void BrowseGames(ProgramState& state, const GameCommands& commands) {
  ListView list;
  ListSearch search;
  StartList(state, list);
  FillRows(state, list);
  // Only Esc itself ends the list: an extended key, read as 0 and a scan code, never does.
  RunList(state, list, [&](ListKey key) {
    ActOnKey(state, list, commands, search, key);
    return key.code == kEscapeKey;
  });
  CloseRecordFile(state.GameFile);
}

void ShowHelp(Console& console, ListView& list) {
  // The shadow first: one cell right of the box and one row below it.
  console.SetTextColour(colour::kBlack);
  console.SetBackground(colour::kBlack);
  console.SetWindow(26, 9, 56, 17);
  console.ClearWindow();
  // The window is a row taller than the box and not cleared, so that row keeps the shadow.
  console.SetWindow(25, 8, 55, 17);
  console.SetBackground(colour::kLightGrey);
  console.SetTextColour(colour::kBlack);
  for (const std::string_view line : kHelpLines) console.WriteText(line);
  ShortKeyCellWait(console);
  list.Redraw = true;
  WorkFrame(console);
}

}  // namespace cheatfolio
