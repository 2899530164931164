#include "view/view_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen/pc_keys.h"
#include "support/screen_text.h"
#include "view/view_bench.h"

namespace cheatfolio {
namespace {

using testing::ExpectGolden;
using testing::FileExists;
using testing::MakeGame;
using testing::NamedGames;
using testing::ReadBytes;
using testing::RowText;
using testing::SampleGame;
using testing::ViewBench;

std::vector<GameRecord> Collection() {
  std::vector<GameRecord> games = NamedGames({"Alpha", "Zork"});
  games.insert(games.begin() + 1, SampleGame());
  return games;
}

// The game list passes CurrentGame's own Name, which the lookup overwrites as it reads.
void VisitSample(ViewBench& bench) {
  bench.state.CurrentGame = SampleGame();
  ViewGame(bench.state, bench.state.CurrentGame.Name);
}

struct VisitCase {
  const char* what;
  std::vector<KeyEvent> keys;
  const char* row2;  // what the screen shows on row 2, columns 2 to 20, when the keys run out
  bool printed;
};

TEST(ViewGame, MenuCommands) {
  using namespace keys;
  const char* info = "Data on file for Do";
  const VisitCase cases[] = {
      {"Enter on item 1 views the codes", {kEnter}, "IDDQD god mode     ", false},
      {"Enter on item 2 views the description", {kDown, kEnter}, "Demons on Mars.    ", false},
      {"Enter on item 3 prints", {kDown, kDown, kEnter}, info, true},
      {"c views the codes", {KeyEvent::Char('c')}, "IDDQD god mode     ", false},
      {"D views the description", {KeyEvent::Char('D')}, "Demons on Mars.    ", false},
      {"p prints", {KeyEvent::Char('p')}, info, true},
      {"Esc in the viewer goes back to the menu", {kDown, kEnter, kEsc}, info, false},
  };
  for (const VisitCase& test : cases) {
    ViewBench bench(Collection());
    bench.state.PrinterPort = "PRN.txt";
    for (const KeyEvent& key : test.keys) bench.terminal.Key(key);
    EXPECT_THROW(VisitSample(bench), ScriptExhausted) << test.what;
    EXPECT_EQ(RowText(bench.terminal.Shown(), 2, 2, 20), test.row2) << test.what;
    EXPECT_EQ(FileExists("PRN.txt"), test.printed) << test.what;
    // A printer may keep the program waiting: the print is an outside wait, with no key read in it.
    const std::vector<std::string>& events = bench.terminal.Events();
    const std::vector<std::string> wait = {"outside wait", "outside wait over"};
    EXPECT_EQ(std::search(events.begin(), events.end(), wait.begin(), wait.end()) != events.end(), test.printed)
        << test.what;
  }
}

// Each return to the information screen rebuilds it whole, the bar on item 1.
TEST(ViewGame, ReturnRebuildsTheInformationScreen) {
  using namespace keys;
  ViewBench bench(Collection());
  bench.state.PrinterPort = "PRN.txt";
  bench.terminal.Keys({kDown, kEnter, kDown, kEsc, kDown, kDown, KeyEvent::Char('P')});
  EXPECT_THROW(VisitSample(bench), ScriptExhausted);
  ExpectGolden(bench.terminal.Shown(), "view_info_short");
  EXPECT_EQ(ReadBytes("PRN.txt").rfind("From Cheatfolio V1 - your own cheat code collection: Doom\r\n", 0), 0u);
}

TEST(ViewGame, EscAndEnterOnItem4EndTheVisit) {
  using namespace keys;
  for (const std::vector<KeyEvent>& script :
       {std::vector<KeyEvent>{kEsc}, {kDown, kDown, kDown, kEnter}, {kEnter, kEsc, kEsc}}) {
    ViewBench bench(Collection());
    for (const KeyEvent& key : script) bench.terminal.Key(key);
    bench.terminal.Key(kEnter);
    VisitSample(bench);
    EXPECT_EQ(bench.terminal.KeysLeft(), 1u) << script.size() << " keys";
  }
}

// Printing to standard output that is the screen: the printout scrolls over the information
// screen from the key cell on, and the information screen is drawn again after it.
TEST(ViewGame, PrintOntoTheScreen) {
  std::vector<std::string> codes, description;
  for (int line = 1; line <= 25; ++line) {
    codes.push_back("code " + std::to_string(line));
    description.push_back("text " + std::to_string(line));
  }
  const GameRecord game = MakeGame({"Full", "Maker", "Puzzle", "C64", codes, description});
  ViewBench bench({game}, ViewBench::Output::kScreen);
  bench.terminal.Key(KeyEvent::Char('P'));
  EXPECT_THROW(ViewGame(bench.state, game.Name), ScriptExhausted);
  const std::vector<ScreenImage>& images = bench.terminal.images;
  ASSERT_GE(images.size(), 3u);
  EXPECT_EQ(images.back(), images.front()) << "the information screen is rebuilt after the printout";
  // The first line went out at the key cell and scrolled the whole screen up by one row.
  EXPECT_EQ(RowText(images[1], 1), RowText(images.front(), 2));
  EXPECT_EQ(RowText(images[1], 24, 1, 20), "From Cheatfolio V1 -");
  EXPECT_EQ(RowText(images[1], 25), std::string(80, ' '));
  ExpectGolden(images[images.size() - 2], "view_print_on_screen");
}

}  // namespace
}  // namespace cheatfolio
