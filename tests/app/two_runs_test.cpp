// Two real cheatfolio programs started at one moment in one folder, each on a terminal of its
// own, round after round: one is refused before it touches a file, the other deletes a game,
// and the collection afterwards holds exactly that change.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "db/collection_lock.h"
#include "db/failure.h"
#include "screen/headless_terminal.h"
#include "support/fixtures.h"
#include "support/pty_process.h"
#include "support/recording.h"

namespace cheatfolio {
namespace {

using testing::PtyProcess;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::StartGate;

constexpr const char* kProgram = CHEATFOLIO_PROGRAM;
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kAltD = "\x1b" "d";
// In name order, and no two neighbours with a letter in the same place: once the first is
// deleted, the next one's name reaches the terminal whole, as the changed cells of the list's
// first row. A round deletes one; the last stays.
constexpr std::array kNames = {"ALIEN",  "BOMBER", "CASTLE", "DIGDUG", "ELITE",    "FROGGER", "GALAXIAN",
                               "HUNTER", "IKARI",  "JOUST",  "KLAX",   "LEMMINGS", "MARBLE"};
constexpr int kRounds = static_cast<int>(kNames.size()) - 1;

// The failure line of a refused run as this build writes it (its location is the lock's place in
// the program): found by starting a run here while the collection is held.
std::string RefusalLine() {
  CollectionLock held;
  LockCollection(held);
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  testing::CapturedOutput output;
  ProgramState state(console, output);
  try {
    RunCheatfolio(state);
  } catch (const FileFailure& failure) {
    return FailureLine(failure);
  } catch (const ScriptExhausted&) {
    // Not refused: it went on to wait at the title.
  }
  return "";
}

std::set<std::string> FolderEntries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// From the title screen: deletes the first game, `first`, and leaves the program once the list
// shows `next` in its place. Each step waits for its text on the terminal, then types its keys;
// an Esc is always the last key of its step, so that it arrives alone rather than as the start
// of an Alt chord. A delete sounds no cue: a round takes only the start and exit cues' time.
::testing::AssertionResult DeleteFirstGame(PtyProcess& program, const std::string& first, const std::string& next) {
  const std::pair<std::string_view, std::string_view> steps[] = {
      {"v1.0", "x"}, {first, kAltD}, {"delete:", "y"}, {next, kEsc},
  };
  for (const auto& [text, keys] : steps) {
    if (!program.WaitForText(text)) {
      return ::testing::AssertionFailure() << "the program never showed \"" << text << "\"";
    }
    program.Type(keys);
  }
  return ::testing::AssertionSuccess();
}

// Two runs started at one moment, in `firstFolder` and `secondFolder`.
struct TwoRuns {
  TwoRuns(const std::string& firstFolder, const std::string& secondFolder)
      : first(kProgram, firstFolder, &gate), second(kProgram, secondFolder, &gate) {
    gate.Open();
  }

  // The one that ends (refused) and the one that goes on; none when neither ends within ten
  // seconds.
  std::pair<PtyProcess*, PtyProcess*> TheRefusedOne() {
    for (int wait = 0; wait < 1000; ++wait) {
      if (first.Ended()) return {&first, &second};
      if (second.Ended()) return {&second, &first};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {nullptr, nullptr};
  }

  StartGate gate;  // before the runs, which wait on it
  PtyProcess first;
  PtyProcess second;
};

TEST(TwoRuns, OneIsRefusedAndTheOtherSavesItsChangeRoundAfterRound) {
  ScratchFolder folder;
  std::vector<GameRecord> games = testing::NamedGames({kNames.begin(), kNames.end()});
  testing::WriteGameFile(kGameFileName, games);
  testing::WriteBytes(kConfigFileName, "printout.txt\r\n");
  const std::string refusal = RefusalLine();
  ASSERT_EQ(0u, refusal.rfind("Runtime error 005 at ", 0)) << refusal;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TwoRuns runs(folder.Path(), folder.Path());
    auto [refused, running] = runs.TheRefusedOne();
    ASSERT_NE(nullptr, refused) << "neither run was refused";
    EXPECT_EQ(5, refused->WaitForEnd());
    EXPECT_EQ(refusal + "\r\n", refused->StandardOutput());
    EXPECT_EQ(refusal + "\r\ncheatfolio: another cheatfolio is using this collection.\n", refused->StandardError());
    ASSERT_FALSE(running->Ended()) << "both runs ended";

    const auto index = static_cast<std::size_t>(round);
    ASSERT_TRUE(DeleteFirstGame(*running, kNames[index - 1], kNames[index]));
    EXPECT_EQ(0, running->WaitForEnd()) << running->StandardError();
    // The games after the deleted one, every byte as it was.
    games.erase(games.begin());
    const std::string expected = testing::CollectionBytes(games);
    ASSERT_EQ(expected, ReadBytes(kGameFileName));
    ASSERT_EQ((std::set<std::string>{kConfigFileName, kGameFileName}), FolderEntries());
  }
}

// The same with one collection under two names (a hard link) in two folders, a run started in
// each: the lock on the real file keeps them apart as the folder's lock keeps two runs in one
// folder apart, and the change reaches both names.
TEST(TwoRuns, HardLinksInTwoFoldersShareOneLockRoundAfterRound) {
  ScratchFolder folder;
  constexpr std::array kMore = {"NEMESIS", "OUTRUN", "PAPERBOY"};
  std::vector<std::string> names(kNames.begin(), kNames.end());
  names.insert(names.end(), kMore.begin(), kMore.end());
  std::vector<GameRecord> games = testing::NamedGames(names);
  for (const char* name : {"A", "H"}) {
    std::filesystem::create_directories(name);
    testing::WriteBytes(std::string(name) + "/" + kConfigFileName, "printout.txt\r\n");
  }
  testing::WriteGameFile("A/Game.dat", games);
  std::filesystem::create_hard_link("A/Game.dat", "H/Game.dat");
  constexpr int kLinkedRounds = 15;
  ASSERT_EQ(static_cast<std::size_t>(kLinkedRounds) + 1, names.size());
  for (int round = 1; round <= kLinkedRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TwoRuns runs(folder.Path() + "/A", folder.Path() + "/H");
    auto [refused, running] = runs.TheRefusedOne();
    ASSERT_NE(nullptr, refused) << "neither run was refused";
    EXPECT_EQ(5, refused->WaitForEnd());
    EXPECT_EQ(0u, refused->StandardOutput().rfind("Runtime error 005 at ", 0)) << refused->StandardOutput();
    EXPECT_EQ(refused->StandardOutput() + "cheatfolio: another cheatfolio is using this collection.\n",
              refused->StandardError());
    ASSERT_FALSE(running->Ended()) << "both runs ended";
    const auto index = static_cast<std::size_t>(round);
    ASSERT_TRUE(DeleteFirstGame(*running, names[index - 1], names[index]));
    EXPECT_EQ(0, running->WaitForEnd()) << running->StandardError();
    games.erase(games.begin());
    const std::string expected = testing::CollectionBytes(games);
    ASSERT_EQ(expected, ReadBytes("A/Game.dat"));
    ASSERT_EQ(expected, ReadBytes("H/Game.dat"));
  }
}

}  // namespace
}  // namespace cheatfolio
