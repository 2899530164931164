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
#include "db/record_reader.h"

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
  // The record at `place`. `run` is how many records, from `place` on, the caller will ask for
  // next in the order of their places (1 when the next one asked for lies elsewhere): they are
  // read with it, up to a batch, so that each record is read from the file once, in whatever
  // order the places come. A place not added yet is read as the record reader reads past the end
  // of a file: as a damaged file's.
  void Read(std::uint32_t place, GameRecord& record, std::size_t run = 1);
  // Whether the record at `place` is read already, so that Read takes no run.
  bool Holds(std::uint32_t place) const { return pending_.empty() && reader_.Holds(place); }
  static constexpr std::size_t kBatchRecords = 240;  // about 1 MB a write or a read

 private:
  void FlushPending();

  std::string name_;  // how a failure names it
  Descriptor file_;
  std::uint32_t count_ = 0;
  std::vector<GameRecord> pending_;  // added, not yet written
  RecordReader reader_{kBatchRecords};  // of what was written
};

// How many of `games`, from `index` on, have places that follow each other (at least 1, at most
// a batch): the run to pass to GameSpool::Read when they are read in that order.
std::size_t RunAt(const std::vector<SpooledGame>& games, std::size_t index);

// Sorts by CompareNames; games of equal name keep their order.
void SortByName(std::vector<SpooledGame>& games);

}  // namespace cheatfolio
