// The letter jump and the lookup by name answer from the index of names exactly as a pass over
// the file does, on files in name order, out of order and damaged (a length above 78, a partial
// record at the end, no whole record at all); after each change the collection makes, without
// reading the file again; and on a file that something else changed, which is read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/list_test_fixture.h"
#include "db/file_names.h"
#include "support/faulty_calls.h"
#include "support/rewrite_checks.h"
#include "support/scan_reference.h"

namespace cheatfolio {
namespace {

using testing::AfterJump;
using testing::AfterLookup;
using testing::ListFixture;

// Names in name order: a digit first, equal names, a prefix, a trailing blank, and more than a
// screen of games.
std::vector<std::string> SortedNames() {
  std::vector<std::string> names = {"1942", "ALPHA", "ALPHA", "ALPHA II", "BETA", "MARIO", "MARIO ", "PONG", "ZORK"};
  for (const GameRecord& game : testing::NumberedGames(25)) names.emplace_back(game.Name.Text());
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareNames(MakeLine(a), MakeLine(b)) == Order::kLess;
  });
  return names;
}

// The same shuffled, with an empty name, lower case, a character above 127 and a name whose
// length byte says 200.
std::vector<GameRecord> UnsortedGames() {
  std::vector<std::string> names = SortedNames();
  std::reverse(names.begin() + 3, names.end() - 2);
  std::rotate(names.begin(), names.begin() + 7, names.end());
  names.insert(names.begin() + 4, "");
  names.insert(names.begin() + 9, "pong");
  names.insert(names.begin() + 2, "\x82TUDE");
  std::vector<GameRecord> games = testing::NamedGames(names);
  GameRecord damaged = testing::MakeGame({std::string(78, 'Q'), "Co", "Type", "PC", {}, {}});
  damaged.Name.length = 200;
  games.insert(games.begin() + 12, damaged);
  return games;
}

// Every name stored, each with a blank more, a character less and its last character raised,
// and names before, between and after them all.
std::vector<Line78> SoughtNames(const std::vector<GameRecord>& games) {
  std::vector<Line78> sought = {MakeLine(""), MakeLine("A"), MakeLine("ZZZZ"), MakeLine(std::string(78, '\xFF'))};
  for (const GameRecord& game : games) {
    const std::string name(game.Name.Text());
    sought.push_back(game.Name);
    sought.push_back(MakeLine(name + " "));
    if (name.empty()) continue;
    sought.push_back(MakeLine(name.substr(0, name.size() - 1)));
    std::string raised = name;
    raised.back() = static_cast<char>(static_cast<unsigned char>(raised.back()) + 1);
    sought.push_back(MakeLine(raised));
  }
  return sought;
}

// Each lookup by the index against the pass over the file. The index is made by the first one.
void ExpectAsTheScan(ListFixture& f, const std::vector<Line78>& sought) {
  for (int letter = 1; letter <= 255; ++letter) {
    SCOPED_TRACE(::testing::Message() << "letter " << letter);
    const auto byte = static_cast<std::uint8_t>(letter);
    EXPECT_EQ(AfterJump(f.state, byte, true), AfterJump(f.state, byte, false));
  }
  for (const Line78& name : sought) {
    SCOPED_TRACE(::testing::Message() << "name \"" << name.Text() << "\"");
    EXPECT_EQ(AfterLookup(f.state, f.terminal, name, true), AfterLookup(f.state, f.terminal, name, false));
  }
}

TEST(NameLookup, AsTheScanOnFilesInOrderOutOfOrderAndDamaged) {
  const std::vector<GameRecord> sorted = testing::NamedGames(SortedNames());
  const std::vector<GameRecord> unsorted = UnsortedGames();
  const std::string partial(100, 'P');
  struct File {
    const char* what;
    std::vector<GameRecord> games;
    std::string tail;  // bytes after the whole records
  };
  const File files[] = {
      {"in name order", sorted, ""},
      {"out of order", unsorted, ""},
      {"in name order, a partial record at the end", sorted, partial},
      {"out of order, a partial record at the end", unsorted, partial},
      {"one game", {sorted[4]}, ""},
      {"no whole record, only a partial one", {}, partial},
      {"empty", {}, ""},
  };
  for (const File& file : files) {
    SCOPED_TRACE(file.what);
    ListFixture f(file.games);
    testing::WriteBytes(kGameFileName, testing::CollectionBytes(file.games) + file.tail);
    ExpectAsTheScan(f, SoughtNames(file.games));
  }
}

// The index follows every change the collection makes, so a lookup after it reads one record:
// the one it finds (in one read of the list's read-ahead), never the file.
TEST(NameLookup, KeptUpToDateByEveryChange) {
  const std::vector<GameRecord> games = UnsortedGames();
  testing::FaultyCalls calls;
  ListFixture f(games);
  f.state.collection.Open(kGameFileName, ".", Collection::Use::kChange);
  CreateRecordFile(f.state.ScratchFile);
  const auto game = [](const std::string& name, const std::string& company) {
    return testing::MakeGame({name, company, "Type", "PC", {"a code"}, {}});
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  Collection& collection = f.state.collection;
  RecordFile& gameFile = f.state.GameFile;
  EXPECT_EQ(AfterJump(f.state, 'M', true), AfterJump(f.state, 'M', false));  // the index is made
  const Step steps[] = {
      {"an insert among equal names", [&] { collection.InsertGame(game("MARIO", "New")); }},
      {"an insert of an empty name", [&] { collection.InsertGame(game("", "Nameless")); }},
      {"the first game removed", [&] { collection.RemoveGame(0); }},
      {"an edit in place", [&] { collection.ReplaceGame(3, game("PONG", "Edited")); }},
      {"an edit that moves the game", [&] { collection.ReplaceGame(5, game("AAAA", "Moved")); }},
      {"the last game removed", [&] {
         OpenRecordFile(gameFile);
         collection.RemoveGame(RecordCount(gameFile) - 1);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const testing::Ending ending = testing::EndingOf(step.change);
    ASSERT_EQ(0, ending.code) << ending.line;
    const std::vector<GameRecord> now = testing::ReadGameFile(kGameFileName);
    for (int letter = 'A'; letter <= 'Z'; ++letter) {
      const int before = calls.Count(testing::Call::kPread);
      ListView list;
      JumpToLetter(f.state, list, static_cast<std::uint8_t>(letter));
      EXPECT_EQ(1, calls.Count(testing::Call::kPread) - before) << "letter " << static_cast<char>(letter);
    }
    ExpectAsTheScan(f, SoughtNames(now));
  }
}

TEST(NameLookup, AFileChangedByAnotherProgramIsReadAgain) {
  ListFixture f(testing::NamedGames(SortedNames()));
  EXPECT_EQ(AfterJump(f.state, 'M', true), AfterJump(f.state, 'M', false));  // the index is made
  std::vector<GameRecord> other = UnsortedGames();
  other.pop_back();
  testing::WriteGameFile(kGameFileName, other);
  ExpectAsTheScan(f, SoughtNames(other));
}

}  // namespace
}  // namespace cheatfolio
