/*
 * Writes a scratch Game.dat, feeds scripted keys to the game list through a recording terminal,
 * and reads text and red cells back from its screens. The helpers take window rows and columns
 * counted from 1 and shift them to screen positions.
 */
#include "app/list_test_fixture.h"

#include "screen/furniture.h"
#include "support/screen_text.h"

namespace cheatfolio::testing {

namespace {
constexpr int kWindowLeft = 2;
constexpr int kWindowTop = 2;
constexpr int kWindowWidth = 78;
}  // namespace

ListFixture::ListFixture(const std::vector<GameRecord>& theGames) : games(theGames) {
  WriteGameFile(kGameFileName, games);
  BindFile(state.GameFile, kGameFileName);
}

ScreenImage ListFixture::Browse(const std::vector<KeyEvent>& keys, const GameCommands& commands) {
  for (const KeyEvent key : keys) terminal.Key(key);
  // Ends the list so that BrowseGames returns. A script that stops inside a prompt needs its own
  // Esc first, or this one closes only the prompt.
  terminal.Key(KeyEvent::Char(27));
  BrowseGames(state, commands);
  return terminal.Shown();
}

std::string ListRow(const ScreenImage& screen, int row) {
  return RowText(screen, kWindowTop + row - 1, kWindowLeft, kWindowLeft + kWindowWidth - 1);
}

std::vector<int> RedRows(const ScreenImage& screen) {
  std::vector<int> rows;
  for (int row = 1; row <= 22; ++row) {
    if (!RedColumns(screen, row).empty()) rows.push_back(row);
  }
  return rows;
}

std::string RedColumns(const ScreenImage& screen, int row) {
  int first = 0;
  int last = 0;
  for (int column = 1; column <= kWindowWidth; ++column) {
    if (screen.At(kWindowLeft + column - 1, kWindowTop + row - 1).bg != colour::kRed) continue;
    if (first == 0) first = column;
    last = column;
  }
  // Gaps are not reported: red at columns 3 and 9 alone still gives "3-9".
  return first == 0 ? "" : std::to_string(first) + "-" + std::to_string(last);
}

KeyEvent Letter(char c) { return KeyEvent::Char(static_cast<std::uint8_t>(c)); }

}  // namespace cheatfolio::testing
