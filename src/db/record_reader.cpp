/*
 * Serves records in order or by number from one buffered batch. The sequential calls advance next_
 * and take their records through At, while ReadBatchAt refills the buffer and CopyAt can fetch a
 * single record around it. Both end in ReadRecords, which makes the system calls through the seam
 * the reader was given, if it has one.
 */
#include "db/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/system_calls.h"
#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/record_file.h"

namespace cheatfolio {

namespace {

constexpr auto kRecordBytes = static_cast<std::int64_t>(kRecordSize);

}  // namespace

RecordReader::RecordReader(const std::string& file, Missing missing) : RecordReader(file, file, missing) {}

RecordReader::RecordReader(const std::string& path, const std::string& name, Missing missing)
    : name_(name), ownsFd_(true), capacity_(kBatchRecords) {
  // O_NONBLOCK: a FIFO or a device is refused below, never waited on.
  fd_ = Sys().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  // fd_ stays negative here, so the destructor has nothing to close.
  if (fd_ < 0 && errno == ENOENT && missing == Missing::kIsEmpty) return;
  StopOnOsError(fd_ < 0, name_, FileOp::kOpen);
  struct stat info {};
  StopOnOsError(Sys().fstat(fd_, &info) != 0, name_, FileOp::kOpen);
  // A folder opens for reading but holds no records.
  if (S_ISDIR(info.st_mode)) {
    // The open succeeded and left no error to report, so the code for a folder is set by hand.
    errno = EISDIR;
    StopOnOsError(true, name_, FileOp::kRead);
  }
  size_ = static_cast<std::int64_t>(info.st_size);
}

RecordReader::RecordReader(int fd, std::int64_t size, const std::string& name, std::size_t batchRecords)
    : name_(name), fd_(fd), size_(size), capacity_(batchRecords) {}

// Takes the file's size and seam as they are now, so records the file appends later are not seen.
// The file must stay open while this reader reads.
RecordReader::RecordReader(const RecordFile& file, std::size_t batchRecords)
    : name_(file.Name()), fd_(file.Descriptor()), seam_(file.calls_), size_(file.size_), capacity_(batchRecords) {}

RecordReader::RecordReader(std::size_t batchRecords) : capacity_(batchRecords) {}

RecordReader::~RecordReader() {
  if (ownsFd_ && fd_ >= 0) Sys().close(fd_);
}

void RecordReader::Follow(int fd, std::int64_t size, const std::string& name, const SystemCallSeam* seam) {
  fd_ = fd;
  size_ = size;
  name_ = name;
  seam_ = seam;
  next_ = 0;
  // Empties the batch, or records of the file followed before could be served as the new one's.
  count_ = 0;
}

void RecordReader::RequireWholeRecords(std::source_location where) const {
  if (TrailingBytes() != 0) StopOnFileError(failure::kDamagedFile, name_, FileOp::kRead, 0, where);
}

const GameRecord* RecordReader::NextInPlace(std::source_location where) {
  if (AtEnd()) return nullptr;
  const GameRecord& record = At(next_, kWholeBatch, where);
  ++next_;
  return &record;
}

bool RecordReader::Next(GameRecord& record, std::source_location where) {
  const GameRecord* next = NextInPlace(where);
  if (next == nullptr) return false;
  std::memcpy(&record, next, kRecordSize);
  return true;
}

std::span<const GameRecord> RecordReader::NextBatch(std::source_location where) {
  if (AtEnd()) return {};
  const GameRecord* first = &At(next_, kWholeBatch, where);
  // What is left of the batch from next_ on: with first_ 64, count_ 32 and next_ 70, 26 records
  // are given.
  const auto given = static_cast<std::size_t>(first_ + static_cast<RecordNumber>(count_) - next_);
  next_ += static_cast<RecordNumber>(given);
  return {first, given};
}

void RecordReader::RequireRecord(RecordNumber record, std::source_location where) const {
  if (record < 0 || record >= Count()) StopOnFileError(failure::kDamagedFile, name_, FileOp::kRead, 0, where);
}

const GameRecord& RecordReader::ReadBatchAt(RecordNumber record, std::size_t run, std::source_location where) {
  // Must come before the subtraction below, which would turn negative for a record past the end
  // and become a huge size.
  RequireRecord(record, where);
  // With a capacity of 32, 100 records in the file and a run of 32 from record 90, 10 are read. A
  // run of 0 still reads one.
  const std::size_t count =
      std::min<std::size_t>({capacity_, static_cast<std::size_t>(Count() - record), std::max<std::size_t>(run, 1)});
  bytes_.resize(capacity_ * kRecordSize);
  // Marks the batch empty while its bytes are being overwritten.
  count_ = 0;
  first_ = record;
  ReadRecords(record, bytes_.data(), count, where);
  count_ = count;
  return InBatch(record);
}

void RecordReader::CopyAt(RecordNumber record, GameRecord& into, std::source_location where) {
  if (Holds(record)) {
    std::memcpy(&into, &InBatch(record), kRecordSize);
    return;
  }
  RequireRecord(record, where);
  // Goes straight into the caller's record and leaves the batch as it is, so a lookup elsewhere
  // does not cost a sequential pass its read-ahead.
  ReadRecords(record, &into, 1, where);
}

void RecordReader::ReadRecords(RecordNumber first, void* into, std::size_t count, std::source_location where) const {
  std::optional<UsingSystemCalls> use;
  // The optional outlives this condition, which keeps the seam in force until the read below is
  // done.
  if (seam_ != nullptr) use.emplace(*seam_);
  ReadExactly(fd_, into, count * kRecordSize, static_cast<off_t>(first * kRecordBytes), name_, where);
}

}  // namespace cheatfolio
