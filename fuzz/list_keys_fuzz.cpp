// The game list, and the nearest-name picker, on the headless console over a small collection,
// fed any keys: every command of the list runs for real, the information screen, printing and
// the add, edit and delete flows included.
//
// The first byte of the input picks the collection (from none to 45 games, with an empty name,
// equal names, a name of 78 characters and one of code page 437's upper half); a second byte
// with bit 0 set sends the keys to the picker instead of the list, opened by a lookup of the
// name that follows, given by its length and its bytes; the rest are the keys, each byte a key,
// 0 and a scan code an extended one.
//
// However the keys end (Esc, Enter in the picker, or the script running out at any screen),
// Game.dat holds whole records in name order, each line at most 78 characters and each name in
// upper case, and Deter.pee is empty. The picker gives back a game that exists, loaded as stored.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browse_games.h"
#include "session/find_game.h"
#include "db/file_names.h"
#include "support/fuzz_support.h"

namespace cheatfolio::fuzz {
namespace {

constexpr std::size_t kCollectionSizes[] = {0, 1, 3, 21, 22, 45};

GameRecord Game(const std::string& name) {
  GameRecord game{};
  game.Name.Assign(name);
  game.Company.Assign("MAKER OF " + name);
  game.GameType.Assign("Arcade");
  game.Systems.Assign("PC, Amiga, Atari ST");
  game.Codes.Line(1).Assign("Type " + name + " at the title screen.");
  game.Codes.Line(3).Assign(std::string(kLineCapacity, 'C'));
  game.Description.Line(25).Assign("The last line.");
  return game;
}

std::string Collection(std::size_t count) {
  std::vector<std::string> names = {"", "1942", "ALPHA", "ALPHA", "ALPHA II", std::string(kLineCapacity, 'L'),
                                    "\x8E" "BERLAND"};
  for (int i = 1; names.size() < kCollectionSizes[std::size(kCollectionSizes) - 1]; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 2 ? "GAME %04d" : "ZONE %02d", i);
    names.push_back(name);
  }
  std::vector<GameRecord> games;
  for (const std::string& name : names) games.push_back(Game(name));
  std::stable_sort(games.begin(), games.end(), [](const GameRecord& a, const GameRecord& b) {
    return CompareNames(a.Name, b.Name) == Order::kLess;
  });
  games.resize(count);
  return std::string(reinterpret_cast<const char*>(games.data()), games.size() * kRecordSize);
}

void CheckCollection() {
  const std::string bytes = ReadFile(kGameFileName);
  Check(bytes.size() % kRecordSize == 0, "Game.dat holds whole records");
  std::vector<GameRecord> games(bytes.size() / kRecordSize);
  if (!games.empty()) std::memcpy(games.data(), bytes.data(), bytes.size());
  for (std::size_t i = 0; i < games.size(); ++i) {
    const auto* lines = reinterpret_cast<const Line78*>(&games[i]);
    for (std::size_t j = 0; j < kRecordSize / sizeof(Line78); ++j) {
      Check(lines[j].length <= kLineCapacity, "every line holds at most 78 characters");
    }
    for (const char c : games[i].Name.Text()) Check(c < 'a' || c > 'z', "names are in upper case");
    if (i > 0) Check(CompareNames(games[i - 1].Name, games[i].Name) != Order::kGreater, "names are in order");
  }
  Check(ReadFile(kScratchFileName).empty(), "Deter.pee is empty");
}

}  // namespace

void TestOneInput(std::string_view input) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
  const std::size_t size = input.size();
  if (size < 2) return;
  const std::size_t count = kCollectionSizes[data[0] % std::size(kCollectionSizes)];
  const bool picker = count > 0 && (data[1] & 1) != 0;
  std::size_t used = 2;
  std::string sought;
  if (picker && used < size) {
    const std::size_t wanted = data[used++];
    const std::size_t length = std::min(wanted, size - used);
    sought.assign(reinterpret_cast<const char*>(data + used), length);
    used += length;
  }
  const std::vector<KeyEvent> keys =
      KeysFromBytes(std::string_view(reinterpret_cast<const char*>(data + used), size - used));

  WriteFile(kGameFileName, Collection(count));
  HeadlessProgram program;
  ProgramState& state = program.state;
  state.collection.Open(kGameFileName, ".", Collection::Use::kChange);
  CreateRecordFile(state.ScratchFile);
  for (const KeyEvent key : keys) program.terminal.Key(key);
  try {
    if (picker) {
      const FoundGame found = FindGame(state, MakeLine(sought));
      const std::string bytes = ReadFile(kGameFileName);
      Check(found.found && found.position >= 0 &&
                static_cast<std::size_t>(found.position) < bytes.size() / kRecordSize,
            "the picker gives a game that exists");
      Check(std::memcmp(&state.CurrentGame, bytes.data() + static_cast<std::size_t>(found.position) * kRecordSize,
                        kRecordSize) == 0,
            "the game picked is loaded as stored");
    } else {
      BrowseGames(state);
    }
  } catch (const ScriptExhausted&) {
    // The keys ended somewhere in a screen: what the collection holds must still be whole.
  }
  CheckCollection();
}

}  // namespace cheatfolio::fuzz
