/*
 * Feeds a rewrite of the collection one record at a time: a source hands out the next record on
 * each call, so the records themselves stay in the spool or the file. TakenNames drains its reader
 * to judge the added names, while MergedRecords wants a reader that stands at the first record.
 * The sources keep references to the spool, the games and the reader, so these must outlive them.
 */
#include "tool/merge.h"

#include <algorithm>
#include <memory>

namespace cheatfolio {

namespace {

bool Less(const Line78& a, const Line78& b) { return CompareNames(a, b) == Order::kLess; }

// The record of `games[index]`, under its entry's name.
void ReadGame(GameSpool& spool, const std::vector<SpooledGame>& games, std::size_t index, GameRecord& record) {
  const std::uint32_t place = games[index].place;
  spool.Read(place, record, spool.Holds(place) ? 1 : RunAt(games, index));
  record.Name = games[index].name;
}

}  // namespace

std::string TooManyGames(std::int64_t total) {
  return "the collection would hold " + std::to_string(total) + " games, more than the " +
         std::to_string(kMostGames) + " it can hold";
}

RecordSource RecordsOf(GameSpool& spool, const std::vector<SpooledGame>& games) {
  // Copies of the returned source share this position, so they continue one pass rather than each
  // starting over.
  auto next = std::make_shared<std::size_t>(0);
  return [&spool, &games, next](GameRecord& record) {
    if (*next == games.size()) return false;
    ReadGame(spool, games, (*next)++, record);
    return true;
  };
}

std::vector<Taken> TakenNames(RecordReader& collection, const std::vector<SpooledGame>& games) {
  std::vector<Taken> taken(games.size(), Taken::kNo);
  const auto nameLess = [](const SpooledGame& a, const SpooledGame& b) { return Less(a.name, b.name); };
  GameRecord record;
  while (collection.Next(record)) {
    const SpooledGame probe{record.Name, 0};
    const auto [first, last] = std::equal_range(games.begin(), games.end(), probe, nameLess);
    for (auto it = first; it != last; ++it) taken[static_cast<std::size_t>(it - games.begin())] = Taken::kByTheCollection;
  }
  // Sorting puts equal names side by side, so the neighbour is enough: of three equal names the
  // second and third are marked. A name the collection holds keeps that verdict.
  for (std::size_t i = 1; i < games.size(); ++i) {
    if (taken[i] == Taken::kNo && SameName(games[i].name, games[i - 1].name)) taken[i] = Taken::kByAnEarlierGame;
  }
  return taken;
}

RecordSource MergedRecords(RecordReader& collection, GameSpool& spool, const std::vector<SpooledGame>& games) {
  struct State {
    std::size_t nextGame = 0;
    bool holding = false;  // a record of the collection read and not yet given
    GameRecord held;
  };
  auto state = std::make_shared<State>();
  return [&collection, &spool, &games, state](GameRecord& next) {
    if (!state->holding) state->holding = collection.Next(state->held);
    // The comparison is strict, so a held record goes before an added game of the same name: B and
    // D merged with B and C give the collection's B, the added B, C, D.
    const bool gameFirst = state->nextGame < games.size() &&
                           (!state->holding || Less(games[state->nextGame].name, state->held.Name));
    if (gameFirst) {
      ReadGame(spool, games, state->nextGame++, next);
      return true;
    }
    if (!state->holding) return false;
    next = state->held;
    state->holding = false;
    return true;
  };
}

}  // namespace cheatfolio
