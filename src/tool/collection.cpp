/*
 * Finds a collection's files, reads its records in batches and replaces its contents under a lock.
 * PlaceOf derives the game file, folder and scratch file that the rest works on. RecordReader
 * keeps one descriptor and one batch in memory, which Next refills as its position moves.
 * CollectionChange takes the folder's lock when it is constructed, so Write runs with the lock
 * already taken.
 */
#include "tool/collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "db/record_file.h"
#include "db/system_calls.h"

namespace cheatfolio {

namespace {

// Records read from the disk at a time (about 1 MB).
constexpr std::size_t kBatchRecords = 240;

// "a/b/x" gives "a/b", "/x" gives "/" and a bare "x" gives ".", so the result is never empty.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

CollectionPlace PlaceOf(const std::string& file) {
  const std::string named = file.empty() ? std::string(kGameFileName) : file;
  CollectionPlace place;
  place.gameFile = ExistingNameFor(named);
  place.folder = FolderOf(place.gameFile);
  place.scratchFile = place.folder == "." ? std::string(kScratchFileName) : place.folder + "/" + kScratchFileName;
  return place;
}

bool CollectionExists(const CollectionPlace& place) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return Sys().lstat(place.gameFile.c_str(), &info) == 0;
}

RecordReader::RecordReader(const std::string& file, Missing missing) : name_(file) {
  fd_ = Sys().open(file.c_str(), O_RDONLY | O_CLOEXEC, 0);
  // Only a file that is not there may pass as empty; any other failure to open still stops here.
  if (fd_ < 0 && errno == ENOENT && missing == Missing::kIsEmpty) return;
  StopOnOsError(fd_ < 0, name_, FileOp::kOpen);
  struct stat info {};
  StopOnOsError(Sys().fstat(fd_, &info) != 0, name_, FileOp::kOpen);
  // A folder opens for reading but holds no records.
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    StopOnOsError(true, name_, FileOp::kRead);
  }
  size_ = static_cast<std::int64_t>(info.st_size);
}

RecordReader::~RecordReader() {
  if (fd_ >= 0) Sys().close(fd_);
}

bool RecordReader::Next(GameRecord& record) {
  if (next_ >= Count()) return false;
  // The position can also lie before the batch, after a move back, so both ends are checked. With
  // 500 records read in order, the batches start at 0, 240 and 480, and the last holds 20.
  if (next_ < batchStart_ || next_ >= batchStart_ + static_cast<std::int64_t>(batchCount_)) {
    batchStart_ = next_;
    batchCount_ = static_cast<std::size_t>(std::min<std::int64_t>(kBatchRecords, Count() - next_));
    batch_.resize(kBatchRecords);
    auto* bytes = reinterpret_cast<unsigned char*>(batch_.data());
    const std::size_t wanted = batchCount_ * kRecordSize;
    std::size_t done = 0;
    // pread may return fewer bytes than asked for, so the loop goes on from `done` until the batch
    // is complete.
    while (done < wanted) {
      const ssize_t n = Sys().pread(fd_, bytes + done, wanted - done,
                                    static_cast<off_t>(batchStart_ * static_cast<std::int64_t>(kRecordSize)) +
                                        static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      StopOnOsError(n < 0, name_, FileOp::kRead);
      // The file has become shorter since it was opened.
      if (n == 0) StopOnFileError(failure::kDamagedFile, name_, FileOp::kRead);
      done += static_cast<std::size_t>(n);
    }
  }
  std::memcpy(&record, &batch_[static_cast<std::size_t>(next_ - batchStart_)], kRecordSize);
  ++next_;
  return true;
}

void RecordReader::RequireWholeRecords() const {
  if (TrailingBytes() != 0) StopOnFileError(failure::kDamagedFile, name_, FileOp::kRead);
}

std::string ReadWholeFile(const std::string& path) {
  const int fd = Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  StopOnOsError(fd < 0, path, FileOp::kOpen);
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    // read, not pread: the file may be a pipe (/dev/stdin, a process substitution).
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // close may change errno, so the result of read is kept and put back before it is reported.
      const int osError = errno;
      Sys().close(fd);
      errno = osError;
      StopOnOsError(n < 0, path, FileOp::kRead);
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

CollectionChange::CollectionChange(const CollectionPlace& place) : place_(place) {
  LockCollection(lock_, place_.folder);
}

void CollectionChange::Write(const RecordSource& next) {
  bool created = false;
  if (!CollectionExists(place_)) {
    // O_EXCL makes this fail if the file has appeared since the check, so `created` is true only
    // for a file made here.
    const int fd = Sys().open(place_.gameFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    StopOnOsError(fd < 0, place_.gameFile, FileOp::kCreate);
    StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, place_.gameFile, FileOp::kClose);
    created = true;
  }
  RecordFile gameFile;
  RecordFile scratchFile;
  BindFile(gameFile, place_.gameFile);
  BindFile(scratchFile, place_.scratchFile);
  try {
    ReplaceCollection(gameFile, scratchFile, next);
  } catch (const FileFailure&) {
    // Only the file made above is removed; a collection that was there before keeps its file. The
    // scratch file is erased only after the replacement has succeeded.
    if (created) Sys().unlink(place_.gameFile.c_str());
    throw;
  }
  EraseRecordFile(scratchFile);
}

}  // namespace cheatfolio
