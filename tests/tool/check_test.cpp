// check over damaged collections: each problem in its words, and the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/rewrite_checks.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::CollectionBytes;
using testing::MakeGame;
using testing::NamedGames;
using testing::RunTool;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WriteGameFile;

TEST(ToolCheck, ReportsEachProblemRecordByRecord) {
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    std::string report;
    int code;
  };
  const std::vector<Case> cases = {
      {"a sound file", [] { return CollectionBytes(NamedGames({"ALPHA", "BETA", "GAMMA"})); },
       "\"Game.dat\": 3 games, no problems found.\n", 0},
      // Allowed, but only the first of them can be opened from the list.
      {"games that share a name",
       [] { return CollectionBytes(NamedGames({"ALPHA", "ALPHA", "BETA", "\x82T\xC9", "\x82T\xC9", "\x82T\xC9"})); },
       "\"Game.dat\": note: 2 games share the name \"ALPHA\" (the first is game 1); Enter, Alt-E and Alt-D in "
       "cheatfolio's list reach only that one.\n"
       "\"Game.dat\": note: 3 games share the name \"\u00e9T\u2554\" (the first is game 4); Enter, Alt-E and Alt-D in "
       "cheatfolio's list reach only that one.\n"
       "\"Game.dat\": 6 games, no problems found.\n",
       0},
      {"shared names beside a problem", [] { return CollectionBytes(NamedGames({"B", "A", "B"})); },
       "\"Game.dat\": game 2 (\"A\"): its name sorts before that of game 1 (\"B\"): the games are not in name order.\n"
       "\"Game.dat\": note: 2 games share the name \"B\" (the first is game 1); Enter, Alt-E and Alt-D in cheatfolio's "
       "list reach only that one.\n"
       "\"Game.dat\": 1 problem found in 3 games.\n",
       1},
      {"an empty file", [] { return std::string(); }, "\"Game.dat\": 0 games, no problems found.\n", 0},
      {"a trailing partial record",
       [] { return CollectionBytes(NamedGames({"A", "B"})) + std::string(100, 'x'); },
       "\"Game.dat\": it ends in a partial record of 100 bytes after the last whole game, so cheatfolio stops when "
       "it reaches it.\n"
       "\"Game.dat\": 1 problem found in 2 games.\n",
       1},
      {"length bytes above 78",
       [] {
         std::vector<GameRecord> games = NamedGames({"A", "B"});
         games[1].Company.length = 200;
         games[1].Codes.Line(3).length = 79;
         games[0].Systems.length = 255;
         return CollectionBytes(games);
       },
       "\"Game.dat\": game 1 (\"A\"): the length byte of its systems is 255, above 78.\n"
       "\"Game.dat\": game 2 (\"B\"): the length byte of its company is 200, above 78.\n"
       "\"Game.dat\": game 2 (\"B\"): the length byte of its codes line 3 is 79, above 78.\n"
       "\"Game.dat\": 3 problems found in 2 games.\n",
       1},
      {"names out of order", [] { return CollectionBytes(NamedGames({"B", "C", "A", "AB"})); },
       "\"Game.dat\": game 3 (\"A\"): its name sorts before that of game 2 (\"C\"): the games are not in name order.\n"
       "\"Game.dat\": 1 problem found in 4 games.\n",
       1},
      {"names not in upper case", [] { return CollectionBytes(NamedGames({"Doom", "QUAKE", "QUAKE \x82t\xE9"})); },
       "\"Game.dat\": game 1 (\"Doom\"): its name is not in upper case.\n"
       "\"Game.dat\": game 3 (\"QUAKE \u00e9t\u0398\"): its name is not in upper case.\n"
       "\"Game.dat\": 2 problems found in 3 games.\n",
       1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchFolder folder;
    WriteBytes(kGameFileName, test.bytes());
    const testing::ToolRun run = RunTool({"check"});
    EXPECT_EQ(run.err, test.report);
    EXPECT_EQ(run.code, test.code);
    EXPECT_EQ(run.out, "");
  }
}

TEST(ToolCheck, MoreGamesThanACollectionHolds) {
  ScratchFolder folder;
  WriteGameFile(kGameFileName, {});
  // Empty records, all of one name: a sparse file costs no disk.
  ASSERT_EQ(::truncate(kGameFileName, static_cast<off_t>(kRecordSize) * (kMostGames + 1)), 0);
  const testing::ToolRun run = RunTool({"check"});
  EXPECT_EQ(run.err,
            "\"Game.dat\": it holds 32768 games, more than the 32767 a collection can hold.\n"
            "\"Game.dat\": note: 32768 games share the name \"\" (the first is game 1); Enter, Alt-E and Alt-D in "
            "cheatfolio's list reach only that one.\n"
            "\"Game.dat\": 1 problem found in 32768 games.\n");
  EXPECT_EQ(run.code, 1);
}

TEST(ToolCheck, AFileThatCannotBeReadIsAFailure) {
  ScratchFolder folder;
  testing::ToolRun run = RunTool({"check"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cheatfolio-tool: could not open \"Game.dat\": No such file or directory.\n");
  // The collection is found in another case, as cheatfolio finds it; a name from the command
  // line is shown escaped.
  WriteGameFile("GAME.DAT", NamedGames({"A"}));
  EXPECT_EQ(RunTool({"check"}).err, "\"GAME.DAT\": 1 game, no problems found.\n");
  run = RunTool({"check", "sub/\x1b[2J.dat"});
  EXPECT_EQ(run.err, "cheatfolio-tool: could not open \"sub/\\033[2J.dat\": No such file or directory.\n");
}

// The commands that only read open the collection for reading: one that this user may read
// but not write is checked, exported and printed all the same.
TEST(ToolCheck, ReadingCommandsReadACollectionTheyMayNotWrite) {
  ScratchFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  WriteGameFile("Game.dat", NamedGames({"C", "D"}));
  ::chmod("Game.dat", 0444);
  const int outcome = testing::RunUnprivileged([] {
    int failed = 0;
    for (const std::string command : {"check", "export", "print"}) {
      std::vector<std::string> args = {command};
      if (command == "print") args.push_back("D");
      const testing::ToolRun run = RunTool(args);
      failed = failed * 10 + (run.code == 0 ? 0 : 1);
    }
    return failed;
  });
  EXPECT_EQ(0, outcome) << "1 in the place of each command that failed: check, export, print";
}

// A copy back that a killed run left marked: every command, reading ones too, finishes it
// before it reads, and one that may not write the collection refuses, naming the scratch file
// that holds the copy, instead of reporting on a collection that is half old and half new.
TEST(ToolCheck, AMarkedCopyIsFinishedFirstOrRefused) {
  const std::string old = CollectionBytes(NamedGames({"A", "B", "C"}));
  const std::string copied = CollectionBytes(NamedGames({"A", "B", "D"}));
  const std::string torn = copied.substr(0, copied.size() / 2) + old.substr(copied.size() / 2);
  for (const std::string command : {"check", "export", "print"}) {
    SCOPED_TRACE(command);
    ScratchFolder folder;
    testing::LeaveAMarkedCopy(torn, copied, false);
    std::vector<std::string> args = {command};
    if (command == "print") args.push_back("D");
    EXPECT_EQ(0, RunTool(args).code);
    EXPECT_EQ(copied, testing::ReadBytes("Game.dat"));
    EXPECT_FALSE(testing::HasCopyMark("Game.dat"));
    // A command that only reads leaves no empty scratch file behind.
    EXPECT_FALSE(testing::FileExists("Deter.pee"));
  }
  ScratchFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  testing::LeaveAMarkedCopy(torn, copied, false);
  ::chmod("Game.dat", 0444);
  ::chmod("Deter.pee", 0666);
  const int outcome = testing::RunUnprivileged([] {
    const testing::ToolRun run = RunTool({"check"});
    const std::string expected =
        "cheatfolio-tool: could not open \"Game.dat\": Permission denied. An earlier run stopped while it copied a "
        "change into \"Game.dat\" from \"Deter.pee\", which holds it: keep that file. The copy is finished by the "
        "next run that may write \"Game.dat\".\n";
    if (run.code != 3) return 10 + run.code;
    return run.err == expected ? 0 : 2;
  });
  EXPECT_EQ(0, outcome);
  EXPECT_EQ(torn, testing::ReadBytes("Game.dat"));
  EXPECT_EQ(copied, testing::ReadBytes("Deter.pee"));
  EXPECT_TRUE(testing::HasCopyMark("Game.dat"));
}

// The mark is on the real file, so a run that reaches it through another path, from another
// folder, finishes the copy all the same, from the scratch file the mark names, which it only
// reads: a scratch file in another folder is never emptied.
TEST(ToolCheck, AMarkedCopyIsFinishedThroughAnyPath) {
  const std::string old = CollectionBytes(NamedGames({"A", "B", "C"}));
  const std::string copied = CollectionBytes(NamedGames({"A", "B", "D"}));
  ScratchFolder folder;
  std::filesystem::create_directories("X");
  std::filesystem::create_directories("Y");
  std::filesystem::current_path("X");
  testing::LeaveAMarkedCopy(copied.substr(0, copied.size() / 2) + old.substr(copied.size() / 2), copied, false);
  std::filesystem::current_path(folder.Path());
  std::filesystem::create_symlink("../X/Game.dat", "Y/Game.dat");
  const testing::ToolRun run = RunTool({"check", "Y/Game.dat"});
  EXPECT_EQ(0, run.code) << run.err;
  EXPECT_EQ(copied, testing::ReadBytes("X/Game.dat"));
  EXPECT_FALSE(testing::HasCopyMark("X/Game.dat"));
  EXPECT_EQ(copied, testing::ReadBytes("X/Deter.pee"));
  EXPECT_FALSE(testing::FileExists("Y/Deter.pee"));
}

}  // namespace
}  // namespace cheatfolio
