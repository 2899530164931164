#include "view/game_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/pc_keys.h"
#include "support/screen_text.h"
#include "view/view_bench.h"
#include "view/view_game.h"

namespace cheatfolio {
namespace {

using testing::ExpectGolden;
using testing::MakeGame;
using testing::RowText;
using testing::SampleGame;
using testing::ViewBench;

// `word` repeated up to exactly 78 characters.
std::string FullField(const std::string& word) {
  std::string text;
  while (text.size() < kLineCapacity) text += word;
  return text.substr(0, kLineCapacity);
}

// The information screen as it waits for its first key.
TEST(GameInfo, ShortHeader) {
  ViewBench bench({SampleGame()});
  EXPECT_THROW(ViewGame(bench.state, MakeLine("Doom")), ScriptExhausted);
  ExpectGolden(bench.terminal.Shown(), "view_info_short");
}

// Long values wrap at the frame's edge; the menu stands at its place over what they wrote.
TEST(GameInfo, LongHeaderWrapsUnderTheMenu) {
  const GameRecord game = MakeGame({FullField("Name "), FullField("Company "), FullField("Type "),
                                    FullField("Systems "), {}, {}});
  ViewBench bench({game});
  EXPECT_THROW(ViewGame(bench.state, game.Name), ScriptExhausted);
  ExpectGolden(bench.terminal.Shown(), "view_info_long");
}

// A first line that ends exactly at the frame's edge is carried to the next row by the wrap;
// its line end adds no empty row, so the game type still stands two rows below its last row.
TEST(GameInfo, HeaderLineFillingItsRowAddsNoEmptyRow) {
  struct Case {
    std::size_t nameLength;
    std::size_t companyLength;
    int typeRow;  // the screen row of " This game is a "
  };
  constexpr const char* kTypeLine = " This game is a Shooter game for: PC";
  // "Data on file for " (17), the name, " by " (4), the company and ":" (1).
  const Case cases[] = {{56, 0, 4}, {55, 0, 4}, {78, 56, 5}};
  for (const Case& test : cases) {
    const GameRecord game = MakeGame({std::string(test.nameLength, 'N'), std::string(test.companyLength, 'C'),
                                      "Shooter", "PC", {}, {}});
    ViewBench bench({game});
    bench.state.CurrentGame = game;
    std::uint8_t key = 'K';
    EXPECT_THROW(ShowGameInfo(bench.state, key), ScriptExhausted);
    const ScreenImage& screen = bench.terminal.Shown();
    const std::string what = std::to_string(test.nameLength) + " + " + std::to_string(test.companyLength);
    // Columns 30 to 37 show beside the menu on every row.
    EXPECT_EQ(RowText(screen, test.typeRow, 30, 37), std::string(kTypeLine).substr(28)) << what;
    EXPECT_EQ(RowText(screen, test.typeRow - 1, 2, 79), std::string(78, ' ')) << what;
  }
}

// The row of the menu (1 to 4) whose first 26 columns are red; the 27th stays blue.
int HighlightedItem(const ScreenImage& screen) {
  int found = 0;
  for (int item = 1; item <= 4; ++item) {
    const int row = 4 + item;
    const bool red = screen.At(3, row).bg == 4 && screen.At(28, row).bg == 4;
    EXPECT_EQ(screen.At(29, row).bg, 1) << "item " << item;
    if (red) {
      EXPECT_EQ(found, 0) << "two items highlighted";
      found = item;
    }
  }
  return found;
}

TEST(GameInfo, HighlightTexts) {
  const char* highlights[] = {"(C) View the codes         ", "(D) View the description   ",
                              "(P) Print the game file    ", "Esc- Guess what this does! "};
  for (int item = 1; item <= 4; ++item) {
    ViewBench bench({SampleGame()});
    for (int down = 1; down < item; ++down) bench.terminal.Key(keys::kDown);
    std::uint8_t key = 'K';
    EXPECT_THROW(ShowGameInfo(bench.state, key), ScriptExhausted);
    const ScreenImage& screen = bench.terminal.Shown();
    EXPECT_EQ(HighlightedItem(screen), item);
    for (int row = 5; row <= 8; ++row) {
      EXPECT_EQ(RowText(screen, row, 3, 29), highlights[row - 5]) << "item " << item << " row " << row;
      for (int column = 3; column <= 29; ++column) EXPECT_EQ(screen.At(column, row).fg, 14);
    }
  }
}

struct MenuCase {
  const char* what;
  std::vector<KeyEvent> keys;
  std::uint8_t command;  // what the menu leaves in the command key
};

// Each script is followed by one more key, which the menu must leave unread.
TEST(GameInfo, MenuKeys) {
  using namespace keys;
  const KeyEvent c = KeyEvent::Char('C'), p = KeyEvent::Char('P');
  const MenuCase cases[] = {
      {"Enter on item 1", {kEnter}, 'C'},
      {"Enter on item 2", {kDown, kEnter}, 'D'},
      {"Enter on item 3", {kDown, kDown, kEnter}, 'P'},
      {"Enter on item 4", {kDown, kDown, kDown, kEnter}, 27},
      {"Up on item 1 stays", {kUp, kEnter}, 'C'},
      {"Down on item 4 stays", {kDown, kDown, kDown, kDown, kEnter}, 27},
      {"Up after Down", {kDown, kDown, kUp, kEnter}, 'D'},
      {"C", {c}, 'C'},
      {"c as typed", {KeyEvent::Char('c')}, 'c'},
      {"D", {KeyEvent::Char('D')}, 'D'},
      {"d as typed", {KeyEvent::Char('d')}, 'd'},
      {"P", {p}, 'P'},
      {"p on item 4 prints", {kDown, kDown, kDown, KeyEvent::Char('p')}, 'p'},
      {"P on item 2 prints", {kDown, p}, 'P'},
      {"Esc on item 3", {kDown, kDown, kEsc}, 27},
      {"other keys redraw and keep the highlight",
       {kDown, KeyEvent::Char('x'), KeyEvent::Char('5'), KeyEvent::Char(9), kBackspace, kF1, kLeft, kRight,
        kPgDn, KeyEvent::Char('h'), kEnter},
       'D'},
      {"an extended key whose second code is Esc goes on", {KeyEvent::Extended(27), kEnter}, 'C'},
      {"an extended key whose second code is C goes on", {KeyEvent::Extended('C'), kEnter}, 'C'},
      {"an extended key whose second code is Enter goes on", {KeyEvent::Extended(13), kDown, kEnter}, 'D'},
  };
  for (const MenuCase& test : cases) {
    ViewBench bench({SampleGame()});
    for (const KeyEvent& key : test.keys) bench.terminal.Key(key);
    bench.terminal.Key(kEnter);
    std::uint8_t key = 'K';
    ShowGameInfo(bench.state, key);
    EXPECT_EQ(key, test.command) << test.what;
    EXPECT_EQ(bench.terminal.KeysLeft(), 1u) << test.what;
  }
}

// Up and Down move the bar one row at a time, and stop at the ends.
TEST(GameInfo, HighlightFollowsUpAndDown) {
  using namespace keys;
  struct Case {
    std::vector<KeyEvent> keys;
    int item;
  };
  const Case cases[] = {
      {{}, 1}, {{kUp}, 1}, {{kDown}, 2}, {{kDown, kDown, kDown}, 4},
      {{kDown, kDown, kDown, kDown}, 4}, {{kDown, kDown, kDown, kUp}, 3}, {{kDown, KeyEvent::Char('z')}, 2},
  };
  for (const Case& test : cases) {
    ViewBench bench({SampleGame()});
    for (const KeyEvent& key : test.keys) bench.terminal.Key(key);
    std::uint8_t key = 'K';
    EXPECT_THROW(ShowGameInfo(bench.state, key), ScriptExhausted);
    EXPECT_EQ(HighlightedItem(bench.terminal.Shown()), test.item) << test.keys.size() << " keys";
  }
}

}  // namespace
}  // namespace cheatfolio
