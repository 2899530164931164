// Records read from a collection file many at a time, the one way its readers read it: the
// list's read-ahead, a rewrite's scan for a new record's place, the collection tool's readers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "db/game_record.h"

namespace cheatfolio {

// Reads exactly `size` bytes at `offset`. A file that ends sooner (it has become shorter than
// the reader was told) ends the program as a damaged file; an error, with its code.
void ReadExactly(int fd, void* buffer, std::size_t size, off_t offset, const std::string& name,
                 std::source_location where = std::source_location::current());

class RecordBatch {
 public:
  explicit RecordBatch(std::size_t capacity) : capacity_(capacity) {}

  std::size_t Capacity() const { return capacity_; }
  // Records [First(), First() + Count()) are in the batch.
  std::int64_t First() const { return first_; }
  std::size_t Count() const { return count_; }
  bool Holds(std::int64_t record) const {
    return record >= first_ && record < first_ + static_cast<std::int64_t>(count_);
  }
  const GameRecord& At(std::int64_t record) const {
    return *reinterpret_cast<const GameRecord*>(bytes_.data() + static_cast<std::size_t>(record - first_) * kRecordSize);
  }
  const unsigned char* Bytes() const { return bytes_.data(); }

  // Reads `count` records (at most the capacity) from record `first` on; the file must hold them.
  void Read(int fd, std::int64_t first, std::size_t count, const std::string& name,
            std::source_location where = std::source_location::current());
  // Forgets what was read (the file was written).
  void Drop() { count_ = 0; }

 private:
  std::size_t capacity_;
  std::vector<unsigned char> bytes_;
  std::int64_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace cheatfolio
