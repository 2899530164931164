// Adding games to a collection in the system's name order, streamed: neither the collection nor
// the games being added are held in memory, only the names of the games being added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/game_record.h"
#include "db/rewrite.h"
#include "tool/tool_collection.h"
#include "tool/game_spool.h"

namespace cheatfolio {

// Why a collection of `total` games cannot be written: it holds more than a collection can.
std::string TooManyGames(std::int64_t total);

// The records of `games`, in that order, each under the name its entry gives.
RecordSource RecordsOf(GameSpool& spool, const std::vector<SpooledGame>& games);

enum class Taken { kNo, kByTheCollection, kByAnEarlierGame };

// For each of `games` (sorted by name), whether its name is already taken: by a game of the
// collection (read to its end) or by an earlier one of `games`. The add flow's rule: the same
// bytes and the same length.
std::vector<Taken> TakenNames(RecordReader& collection, const std::vector<SpooledGame>& games);

// The records of `collection` (read from its first record) with `games` (sorted by name) among
// them, each in front of the first record, in file order, whose name is greater, as adding them
// one by one would place them.
RecordSource MergedRecords(RecordReader& collection, GameSpool& spool, const std::vector<SpooledGame>& games);

}  // namespace cheatfolio
