// The collection a command works on: where its files are, its records read in file order, and
// the one way a command changes it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "collection/collection.h"
#include "collection/name_index.h"
#include "db/game_record.h"
#include "db/record_batch.h"
#include "db/rewrite_build.h"

namespace cheatfolio {

// The collection's file and the folder whose lock and scratch file go with it.
struct CollectionPlace {
  std::string gameFile;     // as found on disk (a "GAME.DAT" for "Game.dat")
  std::string folder;       // "." for a file named without a folder
  std::string scratchFile;  // "Deter.pee" in that folder
};

// `file` as the programs find it: "Game.dat" of the current folder when empty, and matched
// without regard to case when no file has exactly that name.
CollectionPlace PlaceOf(const std::string& file);

bool CollectionExists(const CollectionPlace& place);

// The records of a collection file in file order, read only: a read-only collection can be
// checked, exported and printed. A failure ends the command through the failure rule.
class RecordReader {
 public:
  enum class Missing { kFails, kIsEmpty };
  // kIsEmpty: a file that does not exist reads as a collection without games.
  explicit RecordReader(const std::string& file, Missing missing = Missing::kFails);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Whole records in the file.
  std::int64_t Count() const { return size_ / static_cast<std::int64_t>(kRecordSize); }
  // Bytes of a partial record at the end, 0 in a sound file.
  std::int64_t TrailingBytes() const { return size_ % static_cast<std::int64_t>(kRecordSize); }
  // The next whole record; false after the last one (a partial record is never given).
  bool Next(GameRecord& record);
  // The same where it lies in the reader's batch, without a copy, until the next call; none after
  // the last one.
  const GameRecord* NextInPlace();
  // Ends through the failure rule, as a read of it would, when the file ends in a partial record.
  void RequireWholeRecords() const;
  // Starts again at the first record.
  void Rewind() { next_ = 0; }
  // The record numbered `index` (counted from 0, below Count()), read on its own; the next one
  // that Next gives stays the same.
  void ReadAt(std::int64_t index, GameRecord& record);

 private:
  std::string name_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t next_ = 0;  // record number
  RecordBatch batch_{kBatchRecords};
  static constexpr std::size_t kBatchRecords = 240;  // about 1 MB a read
};

// The index of the names (collection/name_index.h) of the collection file `file`, read only, made
// in one pass over it. A failure ends the command through the failure rule.
NameIndex NamesOfFile(const std::string& file);

// `name` (UTF-8) as a stored name is looked up: upper-cased, as cheatfolio finds it; nothing when
// it is a name that code page 437 cannot write or longer than a name can be, which no game bears.
// A command asks this before it reads the collection, so that such a name reads nothing.
std::optional<Line78> NameToFind(const std::string& name);

// The record number of the first game, in file order, named `wanted` (from NameToFind); nothing
// when there is none.
std::optional<RecordNumber> FindNamedGame(const NameIndex& names, const Line78& wanted);

// Tells that no game of the collection is named `name`, and gives the exit code for it.
int NoGameNamed(const CollectionPlace& place, const std::string& name, std::ostream& err);

// The whole content of a file other than the collection (a JSON listing, a cheat file). A failure
// ends the command through the failure rule.
std::string ReadWholeFile(const std::string& path);
// The rest of the open file `fd` (named `path` in a failure).
std::string ReadToEnd(int fd, const std::string& path);

// What the opening of a collection tells besides a failure (a mark of another user left alone),
// a line each.
void TellNotices(const Collection& collection, std::ostream& err);

// The collection held for a command that reads it: opened (collection.h) at construction, so
// that cheatfolio refuses to start on it meanwhile, a running cheatfolio makes the construction
// fail, and a copy an earlier run left unfinished is finished before anything is read. What the
// opening tells goes to `err`.
class CollectionRead {
 public:
  CollectionRead(const CollectionPlace& place, std::ostream& err);

 private:
  Collection collection_;
};

// The same for a command that changes the collection, so that what the command reads of it is
// still so when it writes.
class CollectionChange {
 public:
  CollectionChange(const CollectionPlace& place, std::ostream& err);

  // Makes `next` the whole collection, crash-safely, through the scratch file, which is gone
  // afterwards. A missing collection file is created, and removed again when the change fails.
  void Write(const RecordSource& next);

 private:
  CollectionPlace place_;
  Collection collection_;
};

}  // namespace cheatfolio
