// The flows' changes as the screens see them: the notice, the console left behind, and the
// record buffer.
#include "edit/save_game.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen/furniture.h"
#include "support/fixtures.h"
#include "support/recording.h"
#include "screen/screen_checks.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

// Three named records on disk and a program state opened on them. The games file has to be written
// before Open reads it, so the order inside the constructor matters.
struct SaveFixture {
  SaveFixture() {
    testing::WriteGameFile(kGameFileName, games);
    state.collection.Open(kGameFileName, ".", Collection::Use::kChange);
    CreateRecordFile(state.ScratchFile);
  }
  // Members are built in declaration order: the folder precedes everything that touches files, and
  // console and output precede the state that is built from them.
  testing::ScratchFolder folder;
  std::vector<GameRecord> games = testing::NamedGames({"ALPHA", "BRAVO", "CHARLIE"});
  testing::RecordingTerminal terminal;
  Console console{terminal, terminal};
  testing::CapturedOutput output;
  ProgramState state{console, output};
};

TEST(SaveGame, ShowsItsNoticeBeforeTheRewriteAndLeavesTheConsoleWhiteOnBlack) {
  SaveFixture f;
  GameRecord game = testing::MakeGame({"BETA", "", "", "", {}, {}});
  f.state.CurrentGame = game;
  SaveGame(f.state, f.state.CurrentGame);
  // Shown on the terminal while the rewrite runs, not only at the next key.
  ASSERT_EQ(1u, f.terminal.images.size());
  // The notice's 20 characters and 60 spaces fill the whole 80-column row, so leftovers of an
  // earlier line would show up here.
  EXPECT_EQ("Saving.. Please wait" + std::string(60, ' '), testing::RowText(f.terminal.images[0], 1));
  testing::ExpectRun(f.terminal.images[0], 1, 1, "Saving.. Please wait", colour::kWhite, colour::kBlack);
  EXPECT_EQ((TextWindow{1, 1, 80, 25}), f.console.Window());
  EXPECT_EQ(colour::kWhite, f.console.TextColour());
  EXPECT_EQ(colour::kBlack, f.console.Background());
  EXPECT_FALSE(f.state.GameFile.IsOpen());
  EXPECT_FALSE(f.state.ScratchFile.IsOpen());
  const std::vector<GameRecord> saved = testing::ReadGameFile(kGameFileName);
  ASSERT_EQ(4u, saved.size());
  // BETA sorts between ALPHA and BRAVO, so it lands at index 1 of four. memcmp compares the full
  // record, bytes behind the string lengths included.
  EXPECT_EQ(0, std::memcmp(&game, &saved[1], kRecordSize));
}

TEST(RemoveAt, ShowsNothingAndLeavesTheRecordBufferAsItWas) {
  SaveFixture f;
  f.state.CurrentGame = testing::MakeGame({"KEEP ME", "x", "y", "z", {"code"}, {"text"}});
  const GameRecord before = f.state.CurrentGame;
  const ScreenImage screen = f.console.Screen();
  RemoveAt(f.state, 1);
  EXPECT_EQ(0, std::memcmp(&before, &f.state.CurrentGame, kRecordSize));
  EXPECT_EQ(screen, f.console.Screen());
  EXPECT_TRUE(f.terminal.images.empty());
  const std::vector<GameRecord> saved = testing::ReadGameFile(kGameFileName);
  ASSERT_EQ(2u, saved.size());
  // With one of three records gone, the last one moves from index 2 to index 1.
  EXPECT_EQ("CHARLIE", saved[1].Name.Text());
}

}  // namespace
}  // namespace cheatfolio
