/*
 * Fills a buffer from a given offset with pread, which leaves the descriptor's own position alone,
 * and goes on after a short read until the whole size is there.
 */
#include "db/record_batch.h"

#include "db/failure.h"
#include "db/failure_codes.h"
#include "base/system_calls.h"

namespace cheatfolio {

void ReadExactly(int fd, void* buffer, std::size_t size, off_t offset, const std::string& name,
                 std::source_location where) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = Sys().pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    StopOnOsError(n < 0, name, FileOp::kRead, false, where);
    // Without this stop, the end of the file would keep the loop running forever.
    if (n == 0) StopOnFileError(failure::kDamagedFile, name, FileOp::kRead, 0, where);
    done += static_cast<std::size_t>(n);
  }
}

void RecordBatch::Read(int fd, std::int64_t first, std::size_t count, const std::string& name,
                       std::source_location where) {
  bytes_.resize(capacity_ * kRecordSize);
  // Holds is false for every record until the read has succeeded.
  count_ = 0;
  first_ = first;
  ReadExactly(fd, bytes_.data(), count * kRecordSize, static_cast<off_t>(first * static_cast<std::int64_t>(kRecordSize)),
              name, where);
  count_ = count;
}

}  // namespace cheatfolio
