// Games held on disk rather than in memory while a command builds a collection: the records of
// a JSON listing or of many cheat files, written to an unnamed file in the collection's folder as
// they come, and an index of their names and places, which is what gets sorted. A full
// collection of games costs the index (about 3 MB), not the records (140 MB), and the file
// vanishes with the command however it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/durable_io.h"
#include "db/game_record.h"
#include "db/record_batch.h"

namespace cheatfolio {

// A game of the spool: its name as it goes into the collection and where its record lies.
struct SpooledGame {
  Line78 name;
  std::uint32_t place;
};

class GameSpool {
 public:
  // An unnamed file in `folder` (where the collection's scratch file goes: the same disk). A
  // failure ends the command through the failure rule.
  explicit GameSpool(const std::string& folder);
  GameSpool(const GameSpool&) = delete;
  GameSpool& operator=(const GameSpool&) = delete;

  // Keeps `record` and gives its place.
  std::uint32_t Add(const GameRecord& record);
  std::uint32_t Count() const { return count_; }
  // The record at `place`, read many at a time when the places come in order.
  void Read(std::uint32_t place, GameRecord& record);

 private:
  void FlushPending();

  std::string name_;  // how a failure names it
  Descriptor file_;
  std::uint32_t count_ = 0;
  std::vector<GameRecord> pending_;  // added, not yet written
  RecordBatch batch_{kBatchRecords};
  static constexpr std::size_t kBatchRecords = 240;  // about 1 MB a write or a read
};

// Sorts by CompareNames; games of equal name keep their order.
void SortByName(std::vector<SpooledGame>& games);

}  // namespace cheatfolio
