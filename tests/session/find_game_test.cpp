/*
 * Looks titles up in small game lists built by each test and checks which record ends up loaded,
 * and where the picker's red bar stands when no title matches exactly. The lookups go through
 * ExpectFound, which queues the picker's keys, calls FindGame and compares the result with the
 * list held by the fixture. The tests then inspect the screens the terminal kept at each key read,
 * so those checks must come after the lookup.
 */
#include "session/find_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/list_test_fixture.h"
#include "screen/pc_keys.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::Letter;
using testing::ListFixture;
using testing::RedColumns;
using testing::RedRows;

// The records differ in name alone, so two games of one name are identical byte for byte; for
// those only the position tells which one was found.
std::vector<GameRecord> Games(const std::vector<std::string>& names) {
  std::vector<GameRecord> games;
  for (const std::string& name : names) games.push_back(testing::MakeGame({name, "Co", "Type", "PC", {}, {}}));
  return games;
}

bool SameRecord(const GameRecord& a, const GameRecord& b) { return std::memcmp(&a, &b, kRecordSize) == 0; }

// Looks `sought` up with `keys` for the picker; checks the game loaded and the file closed.
void ExpectFound(ListFixture& f, const std::string& sought, const std::vector<KeyEvent>& keys, RecordNumber position) {
  // The keys are queued before the call because FindGame returns only once the picker, if it
  // opens, has been answered.
  for (const KeyEvent key : keys) f.terminal.Key(key);
  const FoundGame result = FindGame(f.state, MakeLine(sought));
  EXPECT_TRUE(result.found);
  EXPECT_EQ(position, result.position);
  // The bound is checked before the index below uses it. A failure here leaves only this helper;
  // the calling test goes on.
  ASSERT_LT(position, static_cast<RecordNumber>(f.games.size()));
  EXPECT_TRUE(SameRecord(f.games[static_cast<std::size_t>(position)], f.state.CurrentGame))
      << "CurrentGame is not record " << position << " as stored";
  EXPECT_FALSE(f.state.GameFile.IsOpen());
  EXPECT_EQ(0u, f.terminal.KeysLeft());
}

TEST(ScanForName, CandidateRule) {
  std::vector<std::string> thirty;
  for (const GameRecord& game : testing::NumberedGames(30)) thirty.emplace_back(game.Name.Text());
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string sought;
    RecordNumber position;
    int pickerRow;  // 0: found exactly, no picker
  };
  // With A, C, B, Z and "BB" sought, A is below, so C, the first name above, takes over as record
  // 1, and the later B and Z change nothing. With M, C, Z and "D", M is above from the start and
  // stays.
  const Case cases[] = {
      {"the first game, no picker", thirty, "GAME 0001", 0, 0},
      {"an exact match further down", thirty, "GAME 0017", 16, 0},
      {"two games of one name: the first in file order", {"A", "B", "B", "C"}, "B", 1, 0},
      {"before every game: record 0 on row 1", thirty, "A", 0, 1},
      {"after every game: record 0 on row 1", thirty, "Z", 0, 1},
      {"between records 4 and 5: record 5 on row 6", thirty, "GAME 0005A", 5, 6},
      {"between records 19 and 20: record 20 on row 21", thirty, "GAME 0020A", 20, 21},
      {"between records 24 and 25: record 25 on row 21", thirty, "GAME 0025A", 25, 21},
      {"a trailing blank does not match; it sorts after the name", thirty, "GAME 0003 ", 3, 4},
      {"case counts: lower case sorts after every capital", thirty, "game 0003", 0, 1},
      {"a first name above the sought one is never replaced", {"M", "C", "Z"}, "D", 0, 1},
      {"a candidate below is replaced by the first name above", {"A", "C", "B", "Z"}, "BB", 1, 2},
      {"one game that does not match", {"Only"}, "Other", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListFixture f(Games(c.names));
    // Enter alone takes the record the picker opened on, so the position checked is the candidate
    // itself.
    ExpectFound(f, c.sought, c.pickerRow == 0 ? std::vector<KeyEvent>{} : std::vector<KeyEvent>{keys::kEnter},
                c.position);
    if (c.pickerRow == 0) continue;
    ASSERT_EQ(1u, f.terminal.KeysRead());
    // The bar's row is the record number plus one down to row 21; record 25 also shows there, the
    // list having scrolled by five.
    EXPECT_EQ(std::vector<int>{c.pickerRow}, RedRows(f.terminal.AtKey(0)));
    EXPECT_EQ("1-73", RedColumns(f.terminal.AtKey(0), c.pickerRow));
  }
}

TEST(PickNearest, Keys) {
  using namespace keys;
  // "GAME 0010A" falls between records 9 and 10: the picker starts on record 10.
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
    RecordNumber picked;
  };
  // All start from record 10. In the lower-case case, Down goes to 11 and then 'g' jumps back to
  // record 0, the first name beginning with G.
  const Case cases[] = {
      {"Enter picks the candidate", {kEnter}, 10},
      {"Down", {kDown, kEnter}, 11},
      {"Up", {kUp, kEnter}, 9},
      {"PgUp stops at the first game", {kPgUp, kEnter}, 0},
      {"PgDn stops at the last game", {kPgDn, kEnter}, 29},
      {"a lower-case letter", {kDown, Letter('g'), kEnter}, 0},
      {"a letter beyond every name", {Letter('Z'), kEnter}, 29},
      {"Esc, help, the Alt chords and other keys are ignored",
       {kEsc, Letter('?'), kF1, kAltH, kAltA, kAltE, kAltD, kLeft, Letter('1'), kEnter}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListFixture f(testing::NumberedGames(30));
    ExpectFound(f, "GAME 0010A", c.keys, c.picked);
  }
}

TEST(PickNearest, IgnoredKeysLeaveTheScreenAsItWas) {
  using namespace keys;
  ListFixture f(testing::NumberedGames(30));
  ExpectFound(f, "GAME 0010A", {kEsc, Letter('?'), kF1, kAltH, kAltA, kAltE, kAltD, kEnter}, 10);
  // Screen 0 is the one before any key was taken, so screen n shows the effect of the first n
  // keys.
  for (std::size_t key = 1; key < f.terminal.KeysRead(); ++key) {
    EXPECT_EQ(f.terminal.AtKey(0), f.terminal.AtKey(key)) << "after key " << key;
  }
}

TEST(PickNearest, ScreenOnTheCandidate) {
  std::vector<GameRecord> games;
  for (const GameRecord& numbered : testing::NumberedGames(30)) {
    // The long title still sorts below "GAME 0010 x", since 'w' comes before 'x', which leaves
    // record 10 as the first name above.
    games.push_back(testing::MakeGame(
        {std::string(numbered.Name.Text()) + " with a long title", "Short Co", "Shooter", "PC, Amiga, C64", {}, {}}));
  }
  ListFixture f(games);
  // Between "GAME 0010 with ..." and "GAME 0011 with ...": record 10, row 11.
  ExpectFound(f, "GAME 0010 x", {keys::kEnter}, 10);
  testing::ExpectGolden(f.terminal.AtKey(0), "picker_on_candidate");
}

}  // namespace
}  // namespace cheatfolio
