// The letter jump and the lookup by name, answered from the index of names, against the passes
// over the file that they stand for (tests/support/scan_reference.h), on a collection of any
// names in any order, and again after each change the collection makes to it.
//
// The first byte shapes the file: the names are written 1 + (byte & 15) times over, and with
// bit 4 set a partial record ends the file. The names follow, up to the first 0 byte, each ended
// by a line feed (10); a name that begins with the byte 1 gets a length byte of 200, a damaged
// one. The byte pairs after the 0 are changes: an insert, a removal, an edit that keeps the name
// and an edit that renames, each at a record number that the second byte picks.
//
// Every answer, and how the program ends where the pass reaches a partial record (code 100,
// reading Game.dat), must be the pass's.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "db/file_names.h"
#include "support/fuzz_support.h"
#include "support/scan_reference.h"

namespace cheatfolio::fuzz {
namespace {

constexpr std::uint8_t kDamagedName = 1;
constexpr std::uint8_t kMostRepeats = 16;
constexpr std::size_t kMostChanges = 8;
// Enough for more than a screen of the list; every lookup is made by both ways after each change.
constexpr std::size_t kMostGames = 48;

GameRecord Game(std::string_view name, std::size_t number) {
  GameRecord game{};
  if (!name.empty() && static_cast<std::uint8_t>(name[0]) == kDamagedName) {
    game.Name.Assign(std::string(name.substr(1)) + std::string(kLineCapacity, 'Q'));
    game.Name.length = 200;
  } else {
    game.Name.Assign(name);
  }
  game.Company.Assign("Maker " + std::to_string(number));
  return game;
}

// Every name stored, each with a blank more and a character less, and a few beyond them all.
std::set<std::string> Sought(const std::vector<GameRecord>& games) {
  std::set<std::string> sought = {"", "M", std::string(kLineCapacity, '\xFF')};
  for (const GameRecord& game : games) {
    const std::string name(game.Name.Text());
    sought.insert(name);
    sought.insert(name + " ");
    if (!name.empty()) sought.insert(name.substr(0, name.size() - 1));
  }
  return sought;
}

void CompareWithTheScan(HeadlessProgram& program) {
  ProgramState& state = program.state;
  for (const int letter : {1, int{'0'}, int{'A'}, int{'B'}, int{'M'}, int{'Q'}, int{'Z'}, int{'['}, 0x80, 0xFF}) {
    const auto byte = static_cast<std::uint8_t>(letter);
    Check(testing::AfterJump(state, byte, true) == testing::AfterJump(state, byte, false),
          "the letter jump ends as the pass over the file");
  }
  const std::string bytes = ReadFile(kGameFileName);
  std::vector<GameRecord> games(bytes.size() / kRecordSize);
  for (std::size_t i = 0; i < games.size(); ++i) std::memcpy(&games[i], bytes.data() + i * kRecordSize, kRecordSize);
  for (const std::string& text : Sought(games)) {
    const Line78 name = MakeLine(text);
    Check(testing::AfterLookup(state, program.terminal, name, true) ==
              testing::AfterLookup(state, program.terminal, name, false),
          "the lookup by name ends as the pass over the file");
  }
}

}  // namespace

void TestOneInput(std::string_view input) {
  if (input.empty()) return;
  const auto shape = static_cast<std::uint8_t>(input[0]);
  input.remove_prefix(1);
  const std::size_t end = input.find('\0');
  const std::string_view namesPart = input.substr(0, end);
  const std::string_view changes = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

  std::vector<std::string> names;
  for (std::size_t at = 0; at < namesPart.size();) {
    const std::size_t next = std::min(namesPart.find('\n', at), namesPart.size());
    names.emplace_back(namesPart.substr(at, next - at));
    at = next + 1;
  }
  std::string file;
  for (int repeat = 0; repeat <= (shape & (kMostRepeats - 1)); ++repeat) {
    for (const std::string& name : names) {
      if (file.size() == kMostGames * kRecordSize) break;
      const GameRecord game = Game(name, file.size() / kRecordSize);
      file.append(reinterpret_cast<const char*>(&game), kRecordSize);
    }
  }
  const bool partial = (shape & kMostRepeats) != 0;
  if (partial) file += std::string(100, 'P');
  WriteFile(kGameFileName, file);
  WriteFile(kScratchFileName, "");

  HeadlessProgram program;
  ProgramState& state = program.state;
  state.collection.Open(kGameFileName, ".", Collection::Use::kChange);
  CompareWithTheScan(program);
  // A damaged collection is never changed: there is nothing more to follow.
  if (partial || names.empty()) return;
  for (std::size_t i = 0; i + 1 < changes.size() && i < 2 * kMostChanges; i += 2) {
    const auto what = static_cast<std::uint8_t>(changes[i]);
    const auto which = static_cast<std::uint8_t>(changes[i + 1]);
    OpenRecordFile(state.GameFile);
    const RecordNumber count = RecordCount(state.GameFile);
    const RecordNumber position = count == 0 ? 0 : which % count;
    const GameRecord named = Game(names[which % names.size()], 1000 + i);
    switch (what % 4) {
      case 0: state.collection.InsertGame(named); break;
      case 1: state.collection.RemoveGame(position); break;
      case 2: {
        if (count == 0) continue;
        SeekRecord(state.GameFile, position);
        ReadRecord(state.GameFile, state.CurrentGame);
        GameRecord edited = Game("", 2000 + i);
        edited.Name = state.CurrentGame.Name;
        state.collection.ReplaceGame(position, edited);
        break;
      }
      default: state.collection.ReplaceGame(position, named); break;
    }
    CompareWithTheScan(program);
  }
}

}  // namespace cheatfolio::fuzz
