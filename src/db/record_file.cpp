#include "db/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_owner.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

constexpr std::int64_t kRecordBytes = static_cast<std::int64_t>(kRecordSize);

// Why a scratch file found under the name must not be emptied, if it must not.
std::optional<std::string> WhyNotToEmpty(const struct stat& info, std::optional<uid_t> acceptedOwner) {
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link, and emptying it would empty the file it leads to";
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  if (info.st_nlink > 1) return "it has another name too (a hard link), and emptying it would empty that file";
  if (!OwnedByUs(info.st_uid, acceptedOwner)) return "it belongs to another user, " + OwnerText(info.st_uid);
  return std::nullopt;
}

// Named as it is found, so that the user knows which file to remove.
void RefuseToEmpty(const RecordFile& file, const std::string& why, std::source_location where) {
  RefuseFile(failure::kAccessDenied, file.NameOnDisk(), FileOp::kCreate, "empty", why + "; remove it first", where);
}

}  // namespace

RecordFile::~RecordFile() { CloseQuietly(); }

const SystemCallSeam& RecordFile::Calls() const { return calls_ != nullptr ? *calls_ : CurrentSystemCalls(); }

void RecordFile::CloseQuietly() {
  const UsingSystemCalls use(Calls());
  if (fd_ >= 0) Sys().close(fd_);
  fd_ = -1;
  calls_ = nullptr;
  position_ = 0;
  size_ = 0;
  readAhead_.Drop();
}

int RecordFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  calls_ = nullptr;
  position_ = 0;
  size_ = 0;
  readAhead_.Drop();
  return fd;
}

// A close can report the failure of data written earlier (a network file system writes it back
// only then), so every close that follows writes is checked.
void RecordFile::CloseChecked(std::source_location where) {
  const UsingSystemCalls use(Calls());
  cheatfolio::Descriptor(Release()).Close(name_, where);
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
  file.resolved_ = false;
  file.readOnly_ = false;
}

void BindResolvedFile(RecordFile& file, const std::string& name, const std::string& path, FileAccess access) {
  BindFile(file, name);
  file.openedAs_ = path;
  file.resolved_ = true;
  file.readOnly_ = access == FileAccess::kReadOnly;
}

void AcceptOwner(RecordFile& file, uid_t owner) { file.acceptedOwner_ = owner; }

void OpenRecordFile(RecordFile& file, std::source_location where) {
  if (file.IsOpen()) file.CloseChecked(where);
  if (!file.resolved_) file.openedAs_ = ExistingNameFor(file.name_);
  // O_NONBLOCK: a FIFO in the collection's place is refused below, not waited on.
  const int access = file.readOnly_ ? O_RDONLY : O_RDWR;
  const int fd = Sys().open(file.openedAs_.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  StopOnOsError(fd < 0, file.name_, FileOp::kOpen, false, where);
  file.fd_ = fd;
  file.calls_ = &CurrentSystemCalls();
  file.position_ = 0;
  struct stat info {};
  StopOnOsError(Sys().fstat(fd, &info) != 0, file.name_, FileOp::kOpen, false, where);
  // A FIFO or a device would hold the program at its first read, or feed it without end.
  if (!S_ISREG(info.st_mode)) {
    file.CloseQuietly();
    RefuseFile(failure::kAccessDenied, file.name_, FileOp::kOpen, "open", "it is not a regular file", where);
  }
  file.size_ = static_cast<std::int64_t>(info.st_size);
  file.readAhead_.Follow(fd, file.size_, file.name_, file.calls_);
}

void CreateRecordFile(RecordFile& file, std::source_location where) {
  if (file.IsOpen()) file.CloseChecked(where);
  // Empty the file that is there under another case rather than make a second one beside it.
  if (!file.resolved_) file.openedAs_ = ExistingNameFor(file.name_);
  const char* path = file.openedAs_.c_str();
  struct stat before {};
  int fd = -1;
  if (Sys().lstat(path, &before) == 0) {
    if (const auto why = WhyNotToEmpty(before, file.acceptedOwner_)) RefuseToEmpty(file, *why, where);
    fd = Sys().open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  } else {
    StopOnOsError(errno != ENOENT, file.name_, FileOp::kCreate, false, where);
    fd = Sys().open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  StopOnOsError(fd < 0, file.name_, FileOp::kCreate, false, where);
  file.fd_ = fd;
  file.calls_ = &CurrentSystemCalls();
  file.position_ = 0;
  file.size_ = 0;
  // What was opened is what was looked at, and still one of ours, before a byte of it goes.
  struct stat opened {};
  StopOnOsError(Sys().fstat(fd, &opened) != 0, file.name_, FileOp::kCreate, false, where);
  if (const auto why = WhyNotToEmpty(opened, file.acceptedOwner_)) {
    file.CloseQuietly();
    RefuseToEmpty(file, *why, where);
  }
  if (opened.st_size != 0) StopOnOsError(Sys().ftruncate(fd, 0) != 0, file.name_, FileOp::kWrite, false, where);
  file.readAhead_.Follow(fd, 0, file.name_, file.calls_);
}

const GameRecord& ReadRecordInPlace(RecordFile& file, std::source_location where) {
  file.RequireOpen(FileOp::kRead, where);
  // As many whole records as the file holds from here, up to a batch; none is a damaged file's.
  const GameRecord& record = file.readAhead_.At(file.position_ / kRecordBytes, RecordFile::kReadAheadRecords, where);
  file.position_ += kRecordBytes;
  return record;
}

void ReadRecord(RecordFile& file, GameRecord& buffer, std::source_location where) {
  std::memcpy(&buffer, &ReadRecordInPlace(file, where), kRecordSize);
}

void WriteRecord(RecordFile& file, const GameRecord& buffer, std::source_location where) {
  file.RequireOpen(FileOp::kWrite, where);
  const UsingSystemCalls use(file.Calls());
  const auto* bytes = reinterpret_cast<const unsigned char*>(&buffer);
  std::size_t put = 0;
  while (put < kRecordSize) {
    const ssize_t n = Sys().pwrite(file.fd_, bytes + put, kRecordSize - put,
                                   static_cast<off_t>(file.position_ + static_cast<std::int64_t>(put)));
    // Nothing written and no error: the disk is full (ENOSPC, EDQUOT and EFBIG give that code too).
    if (n == 0) errno = ENOSPC;
    if (n <= 0) {
      file.size_ = std::max(file.size_, file.position_ + static_cast<std::int64_t>(put));
      file.readAhead_.Written(file.size_);
      StopOnOsError(true, file.name_, FileOp::kWrite, false, where);
    }
    put += static_cast<std::size_t>(n);
  }
  file.position_ += kRecordBytes;
  file.size_ = std::max(file.size_, file.position_);
  file.readAhead_.Written(file.size_);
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
  const UsingSystemCalls use(file.Calls());
  StopOnOsError(Sys().unlink(file.openedAs_.c_str()) != 0, file.name_, FileOp::kErase, false, where);
}

}  // namespace cheatfolio
