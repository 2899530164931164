#include "db/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/system_calls.h"

namespace cheatfolio {

namespace {

constexpr std::int64_t kRecordBytes = static_cast<std::int64_t>(kRecordSize);
// How many records one read from the disk brings in: enough for a whole screen of the list.
constexpr std::size_t kReadAheadRecords = 32;

// Reads or writes until `size` bytes moved, the end of the file, or an error. Returns the bytes
// moved; errno tells the error when fewer moved and the call failed.
template <typename Transfer>
std::size_t TransferAll(Transfer transfer, std::size_t size, bool& failed) {
  std::size_t done = 0;
  failed = false;
  while (done < size) {
    const ssize_t n = transfer(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

RecordFile::~RecordFile() { CloseQuietly(); }

void RecordFile::CloseQuietly() {
  if (fd_ >= 0) Sys().close(fd_);
  fd_ = -1;
  position_ = 0;
  size_ = 0;
  readAheadBytes_ = 0;
}

// A close can report the failure of data written earlier (a network file system writes it back
// only then), so every close that follows writes is checked.
void RecordFile::CloseChecked(std::source_location where) {
  const int fd = fd_;
  fd_ = -1;
  position_ = 0;
  size_ = 0;
  readAheadBytes_ = 0;
  // EINTR: Linux has closed the descriptor already; closing again could close another file.
  StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, name_, FileOp::kClose, false, where);
}

void RecordFile::RequireOpen(FileOp op, std::source_location where) const {
  if (fd_ < 0) StopOnFileError(failure::kNotOpen, name_, op, 0, where);
}


std::string ExistingNameFor(const std::string& name) {
  struct stat info {};
  if (Sys().lstat(name.c_str(), &info) == 0) return name;
  const auto slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  DIR* dir = Sys().opendir(folder.c_str());
  if (dir == nullptr) return name;
  std::string found = name;
  while (const dirent* entry = Sys().readdir(dir)) {
    if (::strcasecmp(entry->d_name, base.c_str()) == 0) {
      found = slash == std::string::npos ? std::string(entry->d_name) : folder + entry->d_name;
      break;
    }
  }
  Sys().closedir(dir);
  return found;
}

void BindFile(RecordFile& file, const std::string& name) {
  file.CloseQuietly();
  file.name_ = name;
  file.openedAs_ = name;
}

void OpenRecordFile(RecordFile& file, std::source_location where) {
  if (file.IsOpen()) file.CloseChecked(where);
  file.openedAs_ = ExistingNameFor(file.name_);
  const int fd = Sys().open(file.openedAs_.c_str(), O_RDWR | O_CLOEXEC, 0);
  StopOnOsError(fd < 0, file.name_, FileOp::kOpen, false, where);
  file.fd_ = fd;
  file.position_ = 0;
  struct stat info {};
  StopOnOsError(Sys().fstat(fd, &info) != 0, file.name_, FileOp::kOpen, false, where);
  file.size_ = static_cast<std::int64_t>(info.st_size);
}

void CreateRecordFile(RecordFile& file, std::source_location where) {
  if (file.IsOpen()) file.CloseChecked(where);
  // Truncate the file that is there under another case rather than make a second one beside it.
  file.openedAs_ = ExistingNameFor(file.name_);
  const int fd = Sys().open(file.openedAs_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  StopOnOsError(fd < 0, file.name_, FileOp::kCreate, false, where);
  file.fd_ = fd;
  file.position_ = 0;
  file.size_ = 0;
}

void ReadRecord(RecordFile& file, GameRecord& buffer, std::source_location where) {
  file.RequireOpen(FileOp::kRead, where);
  const std::int64_t offset = file.position_ - file.readAheadStart_;
  const bool inReadAhead =
      offset >= 0 && offset + kRecordBytes <= static_cast<std::int64_t>(file.readAheadBytes_);
  if (!inReadAhead) {
    file.readAhead_.resize(kReadAheadRecords * kRecordSize);
    bool failed = false;
    file.readAheadStart_ = file.position_;
    file.readAheadBytes_ = TransferAll(
        [&](std::size_t done) {
          return Sys().pread(file.fd_, file.readAhead_.data() + done, file.readAhead_.size() - done,
                         static_cast<off_t>(file.position_ + static_cast<std::int64_t>(done)));
        },
        file.readAhead_.size(), failed);
    if (failed) file.readAheadBytes_ = 0;
    StopOnOsError(failed, file.name_, FileOp::kRead, false, where);
    if (file.readAheadBytes_ < kRecordSize) StopOnFileError(failure::kDamagedFile, file.name_, FileOp::kRead, 0, where);
  }
  const auto from = static_cast<std::size_t>(file.position_ - file.readAheadStart_);
  std::memcpy(&buffer, file.readAhead_.data() + from, kRecordSize);
  file.position_ += kRecordBytes;
}

void WriteRecord(RecordFile& file, const GameRecord& buffer, std::source_location where) {
  file.RequireOpen(FileOp::kWrite, where);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&buffer);
  bool failed = false;
  const std::size_t put = TransferAll(
      [&](std::size_t done) {
        return Sys().pwrite(file.fd_, bytes + done, kRecordSize - done,
                        static_cast<off_t>(file.position_ + static_cast<std::int64_t>(done)));
      },
      kRecordSize, failed);
  if (failed && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) {
    StopOnOsError(true, file.name_, FileOp::kWrite, false, where);
  }
  file.readAheadBytes_ = 0;
  file.size_ = std::max(file.size_, file.position_ + static_cast<std::int64_t>(put));
  if (put < kRecordSize) StopOnFileError(failure::kDiskFull, file.name_, FileOp::kWrite, failed ? errno : 0, where);
  file.position_ += kRecordBytes;
}

void SeekRecord(RecordFile& file, RecordNumber n, std::source_location where) {
  file.RequireOpen(FileOp::kSeek, where);
  file.position_ = n * kRecordBytes;
}

RecordNumber RecordPosition(const RecordFile& file, std::source_location where) {
  file.RequireOpen(FileOp::kSeek, where);
  return file.position_ / kRecordBytes;
}

RecordNumber RecordCount(const RecordFile& file, std::source_location where) {
  file.RequireOpen(FileOp::kSeek, where);
  return file.size_ / kRecordBytes;
}

bool AtEndOfFile(const RecordFile& file, std::source_location where) {
  file.RequireOpen(FileOp::kSeek, where);
  return file.position_ >= file.size_;
}

void CloseRecordFile(RecordFile& file, std::source_location where) {
  file.RequireOpen(FileOp::kClose, where);
  file.CloseChecked(where);
}

void EraseRecordFile(RecordFile& file, std::source_location where) {
  // Removing the name is enough while the file is still open: the data goes when it is closed.
  StopOnOsError(Sys().unlink(file.openedAs_.c_str()) != 0, file.name_, FileOp::kErase, false, where);
}

}  // namespace cheatfolio
