// The one reader of the record format: a file of game records read in file order, many records
// at a time, each looked at where it lies in the reader's batch (no copy) or copied out, or one
// record by its number. A record file's read-ahead (the list, the search), the pass that makes
// the index of names, a rewrite's scan for a new record's place, the collection tool's commands
// and its spool of games all read through it.
//
// Its rule for the end of the file and for damage, the record files' own:
// - The file holds Count() whole records, numbered from 0. Bytes behind the last whole record (a
//   partial record) are no record: TrailingBytes() tells how many there are.
// - A pass in file order (Next, NextInPlace, NextBatch) ends after the last whole record: the
//   end of the file is no failure. An empty file, and a missing one where that is allowed,
//   ends a pass at once.
// - A record asked for by its number (At, CopyAt) at or past Count() (the end of the file, or
//   the partial record there) is a damaged file's read, code 100, and nothing is read.
// - A read that moves fewer bytes than asked is continued where it stopped. One that moves none
//   before the records asked for are in (the file has become shorter than it was when its
//   length was taken) is a damaged file's read, code 100; a read error fails with its own code.
// - A record's bytes come as they stand in the file: a length byte above 78 is kept
//   (Line78::Length reads it as 78; the tool's check reports it).
// Every failure ends through the failure rule (failure.h), naming the file as the reader was
// told and, as its place, the caller's call of the reader. Two choices are named by their
// callers: a missing file that reads as a collection without games (Missing::kIsEmpty), and a
// partial record that refuses the whole file before anything is read (RequireWholeRecords)
// rather than being left out of the passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "db/game_record.h"

namespace cheatfolio {

class RecordFile;
class SystemCallSeam;

// Record numbers count from 0. They are wider than the collection's limit of 32767 games so that
// a larger file is still read correctly.
using RecordNumber = std::int64_t;

class RecordReader {
 public:
  enum class Missing { kFails, kIsEmpty };
  static constexpr std::size_t kBatchRecords = 240;  // about 1 MB a read
  // As a run: as many records as a batch holds.
  static constexpr std::size_t kWholeBatch = SIZE_MAX;

  // The file named `file`, opened for reading only, for a command that only reads it; a folder
  // is refused. kIsEmpty: a file that does not exist reads as a collection without games.
  explicit RecordReader(const std::string& file, Missing missing = Missing::kFails);
  // The same for the file at `path`, named `name` in a failure: a file found once (a collection's
  // real file) that its user names otherwise.
  RecordReader(const std::string& path, const std::string& name, Missing missing);
  // The descriptor `fd`, open elsewhere and left open, of `size` bytes, named `name` in a failure.
  RecordReader(int fd, std::int64_t size, const std::string& name, std::size_t batchRecords = kBatchRecords);
  // The open record file `file` as it stands, read through the calls it was opened under.
  explicit RecordReader(const RecordFile& file, std::size_t batchRecords = kBatchRecords);
  // Reads no file until Follow names one.
  explicit RecordReader(std::size_t batchRecords);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // From now on reads `fd` (open elsewhere), of `size` bytes, through the calls of `seam` (those
  // of the calling thread when null): a record file opened again, or a file that was written.
  // What was read is dropped; the next record of a pass is the first.
  void Follow(int fd, std::int64_t size, const std::string& name, const SystemCallSeam* seam = nullptr);
  // The file was written: it is `size` bytes long now, and what was read is dropped.
  void Written(std::int64_t size) {
    size_ = size;
    count_ = 0;
  }
  // Forgets what was read.
  void Drop() { count_ = 0; }

  // Whole records in the file.
  RecordNumber Count() const { return size_ / static_cast<std::int64_t>(kRecordSize); }
  // Bytes of a partial record at the end, 0 in a sound file.
  std::int64_t TrailingBytes() const { return size_ % static_cast<std::int64_t>(kRecordSize); }
  // Ends through the failure rule, as a read of it would, when the file ends in a partial record.
  void RequireWholeRecords(std::source_location where = std::source_location::current()) const;

  // The pass in file order. The number of the record that it gives next, and whether it has
  // given the last whole record.
  RecordNumber Position() const { return next_; }
  bool AtEnd() const { return next_ >= Count(); }
  // The pass starts again at record `next`.
  void Rewind(RecordNumber next = 0) { next_ = next; }
  // The next record where it lies in the batch, without a copy, until the next read; none after
  // the last one.
  const GameRecord* NextInPlace(std::source_location where = std::source_location::current());
  // The same, copied; false after the last one.
  bool Next(GameRecord& record, std::source_location where = std::source_location::current());
  // The next records where they lie, up to a batch of them, the rest of the batch first when
  // part of it was given already; none after the last one.
  std::span<const GameRecord> NextBatch(std::source_location where = std::source_location::current());

  // Whether record `record` is in the batch, so that At reads nothing.
  bool Holds(RecordNumber record) const {
    return record >= first_ && record < first_ + static_cast<RecordNumber>(count_);
  }
  // Record `record` where it lies in the batch, until the next read. When it is not there, the
  // batch is read from it on: `run` records (the caller's next ones), at most a batch, at most
  // to the last whole record. The pass's next record stays the same.
  const GameRecord& At(RecordNumber record, std::size_t run = kWholeBatch,
                       std::source_location where = std::source_location::current()) {
    return Holds(record) ? InBatch(record) : ReadBatchAt(record, run, where);
  }
  // Record `record` copied into `into`: from the batch when it is there, otherwise read on its
  // own, the batch kept.
  void CopyAt(RecordNumber record, GameRecord& into,
              std::source_location where = std::source_location::current());

 private:
  const GameRecord& InBatch(RecordNumber record) const {
    return *reinterpret_cast<const GameRecord*>(bytes_.data() + static_cast<std::size_t>(record - first_) * kRecordSize);
  }
  const GameRecord& ReadBatchAt(RecordNumber record, std::size_t run, std::source_location where);
  // Fails as a damaged file's read unless `record` is a whole record of the file.
  void RequireRecord(RecordNumber record, std::source_location where) const;
  // Reads `count` records from record `first` on into `into`, through the seam followed.
  void ReadRecords(RecordNumber first, void* into, std::size_t count, std::source_location where) const;

  std::string name_;
  int fd_ = -1;
  bool ownsFd_ = false;
  const SystemCallSeam* seam_ = nullptr;
  std::int64_t size_ = 0;  // in bytes
  RecordNumber next_ = 0;
  std::size_t capacity_;
  std::vector<unsigned char> bytes_;  // taken at the first read
  RecordNumber first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace cheatfolio
