// The add flow's duplicate check answers from the index of names but leaves GameFile and the
// record buffer as the pass over the file that it stands for: the buffer holds, byte for byte,
// the first record of the name or, with none, the last record (the bytes behind its lengths go
// into the new game's record), and GameFile stands open just behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/list_test_fixture.h"
#include "db/file_names.h"
#include "edit/flows.h"
#include "support/faulty_calls.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

std::string BytesOf(const GameRecord& record) { return {reinterpret_cast<const char*>(&record), kRecordSize}; }

// Games whose records differ in the bytes behind their lengths too.
std::vector<GameRecord> Games() {
  std::vector<GameRecord> games = testing::NamedGames({"ALPHA", "BRAVO", "BRAVO", "DELTA", "ZULU"});
  for (std::size_t i = 0; i < games.size(); ++i) games[i].Systems.chars[70] = static_cast<std::uint8_t>('a' + i);
  return games;
}

// What the buffer holds before the check: a record the file does not hold.
GameRecord Before() {
  GameRecord before{};
  std::memset(&before, 0xA5, kRecordSize);
  return before;
}

TEST(DuplicateCheck, LeavesGameFileAndTheBufferAsThePassOverTheFile) {
  const std::vector<GameRecord> games = Games();
  struct Case {
    const char* what;
    std::vector<GameRecord> file;
    std::string tail;  // bytes after the whole records
    std::string name;
    bool present;
    int held;          // the record the buffer holds afterwards, -1: as before
    RecordNumber next; // where GameFile stands
  };
  const Case cases[] = {
      {"the first game", games, "", "ALPHA", true, 0, 1},
      {"a game in the middle", games, "", "DELTA", true, 3, 4},
      {"the last game", games, "", "ZULU", true, 4, 5},
      {"a name two games bear: the first of them", games, "", "BRAVO", true, 1, 2},
      {"a name between two games: absent, the last game read", games, "", "CHARLIE", false, 4, 5},
      {"a name with a trailing blank: absent", games, "", "ALPHA ", false, 4, 5},
      {"an empty file: nothing read", {}, "", "ALPHA", false, -1, 0},
      {"a partial record behind the last game, which is found", games, std::string(100, 'P'), "ZULU", true, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ListFixture f(c.file);
    testing::WriteBytes(kGameFileName, testing::CollectionBytes(c.file) + c.tail);
    f.state.CurrentGame = Before();
    EXPECT_EQ(c.present, NameInCollection(f.state, MakeLine(c.name)));
    EXPECT_EQ(BytesOf(c.held < 0 ? Before() : c.file[static_cast<std::size_t>(c.held)]), BytesOf(f.state.CurrentGame));
    ASSERT_TRUE(f.state.GameFile.IsOpen());
    EXPECT_EQ(c.next, RecordPosition(f.state.GameFile));
  }
}

// The pass reaches the partial record when no game bears the name, and a read of it ends the
// program with code 100.
TEST(DuplicateCheck, AnAbsentNameReachesAPartialRecordAndEndsTheProgram) {
  testing::ListFixture f(Games());
  testing::WriteBytes(kGameFileName, testing::CollectionBytes(f.games) + std::string(100, 'P'));
  const testing::Ending ending = testing::EndingOf([&] { NameInCollection(f.state, MakeLine("CHARLIE")); });
  EXPECT_EQ(100, ending.code);
  EXPECT_TRUE(testing::IsFailureLine(ending.line, 100));
}

// With the index made, the check reads one record (in one read), not the file.
TEST(DuplicateCheck, ReadsOneRecordOnceTheIndexIsMade) {
  testing::FaultyCalls calls;
  testing::ListFixture f(testing::NumberedGames(300));
  NameInCollection(f.state, MakeLine("GAME 0001"));  // the index is made
  for (const char* name : {"GAME 0001", "GAME 0150", "GAME 0300", "GAME 0150A"}) {
    const int before = calls.Count(testing::Call::kPread);
    NameInCollection(f.state, MakeLine(name));
    EXPECT_EQ(1, calls.Count(testing::Call::kPread) - before) << name;
  }
}

}  // namespace
}  // namespace cheatfolio
