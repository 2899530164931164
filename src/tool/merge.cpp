#include "tool/merge.h"

#include <algorithm>
#include <memory>

namespace cheatfolio {

namespace {

bool Less(const Line78& a, const Line78& b) { return CompareNames(a, b) == Order::kLess; }

bool NameLess(const GameRecord& a, const GameRecord& b) { return Less(a.Name, b.Name); }

}  // namespace

std::string TooManyGames(std::int64_t total) {
  return "the collection would hold " + std::to_string(total) + " games, more than the " +
         std::to_string(kMostGames) + " it can hold";
}

RecordSource RecordsOf(const std::vector<GameRecord>& games) {
  auto next = std::make_shared<std::size_t>(0);
  return [&games, next](GameRecord& record) {
    if (*next == games.size()) return false;
    record = games[(*next)++];
    return true;
  };
}

void SortByName(std::vector<GameRecord>& games) { std::stable_sort(games.begin(), games.end(), NameLess); }

std::vector<Taken> TakenNames(RecordReader& collection, const std::vector<GameRecord>& games) {
  std::vector<Taken> taken(games.size(), Taken::kNo);
  GameRecord record;
  while (collection.Next(record)) {
    const auto [first, last] = std::equal_range(games.begin(), games.end(), record, NameLess);
    for (auto it = first; it != last; ++it) taken[static_cast<std::size_t>(it - games.begin())] = Taken::kByTheCollection;
  }
  for (std::size_t i = 1; i < games.size(); ++i) {
    if (taken[i] == Taken::kNo && SameName(games[i].Name, games[i - 1].Name)) taken[i] = Taken::kByAnEarlierGame;
  }
  return taken;
}

RecordSource MergedRecords(RecordReader& collection, const std::vector<GameRecord>& games) {
  struct State {
    std::size_t nextGame = 0;
    bool holding = false;  // a record of the collection read and not yet given
    GameRecord held;
  };
  auto state = std::make_shared<State>();
  return [&collection, &games, state](GameRecord& next) {
    if (!state->holding) state->holding = collection.Next(state->held);
    const bool gameFirst = state->nextGame < games.size() &&
                           (!state->holding || Less(games[state->nextGame].Name, state->held.Name));
    if (gameFirst) {
      next = games[state->nextGame++];
      return true;
    }
    if (!state->holding) return false;
    next = state->held;
    state->holding = false;
    return true;
  };
}

}  // namespace cheatfolio
