#include "tool/game_spool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "support/fixtures.h"
#include "tool/merge.h"

namespace cheatfolio {
namespace {

using testing::ScratchFolder;

// What the spool read back from its file.
struct ReadLog {
  std::size_t calls = 0;
  std::size_t bytes = 0;
};
ReadLog readLog;

ssize_t LoggedRead(int fd, void* buffer, std::size_t size, off_t offset) {
  ++readLog.calls;
  readLog.bytes += size;
  return RealSystemCalls().pread(fd, buffer, size, offset);
}

GameRecord Numbered(std::size_t number) {
  GameRecord game{};
  game.Name = MakeLine("GAME " + std::to_string(100000 + number));
  game.Codes.lines[0] = MakeLine("CODE OF " + std::to_string(number));
  return game;
}

// Spools `count` games, reads them all back in `order` (the places in the order asked for) and
// checks that each came back whole, with what the spool read on the way.
ReadLog ReadBackIn(const std::vector<std::uint32_t>& order) {
  GameSpool spool(".");
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(i, spool.Add(Numbered(i)));
  std::vector<SpooledGame> games;
  for (const std::uint32_t place : order) games.push_back({Numbered(place).Name, place});
  SystemCalls calls = RealSystemCalls();
  calls.pread = LoggedRead;
  readLog = {};
  {
    const ScopedSystemCalls logged(calls);
    const RecordSource source = RecordsOf(spool, games);
    GameRecord record;
    for (const std::uint32_t place : order) {
      EXPECT_TRUE(source(record));
      const GameRecord expected = Numbered(place);
      EXPECT_EQ(0, std::memcmp(&expected, &record, kRecordSize)) << "place " << place;
    }
    EXPECT_FALSE(source(record));
  }
  return readLog;
}

TEST(GameSpool, ReadsEachRecordOnceInAnyOrder) {
  ScratchFolder folder;
  constexpr std::size_t kGames = 3 * GameSpool::kBatchRecords + 17;
  std::vector<std::uint32_t> order(kGames);
  std::iota(order.begin(), order.end(), 0u);

  const ReadLog sorted = ReadBackIn(order);
  EXPECT_EQ(kGames * kRecordSize, sorted.bytes);
  EXPECT_EQ(4u, sorted.calls);  // three whole batches and the rest

  std::shuffle(order.begin(), order.end(), std::mt19937(23));
  const ReadLog shuffled = ReadBackIn(order);
  EXPECT_EQ(kGames * kRecordSize, shuffled.bytes);

  // Runs of places in order are read a run at a time: 500-599 first, then 0-499 and the rest.
  std::vector<std::uint32_t> runs(kGames);
  std::iota(runs.begin(), runs.end(), 0u);
  std::rotate(runs.begin(), runs.begin() + 500, runs.begin() + 600);
  const ReadLog inRuns = ReadBackIn(runs);
  EXPECT_EQ(kGames * kRecordSize, inRuns.bytes);
  EXPECT_EQ(5u, inRuns.calls);  // 500-599, 0-239, 240-479, 480-499, 600-736
}

}  // namespace
}  // namespace cheatfolio
