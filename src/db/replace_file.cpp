#include "db/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "db/failure.h"
#include "db/file_names.h"
#include "db/system_calls.h"

namespace cheatfolio {

namespace {

// The errors by which a folder says that no file can be made, removed or renamed in it: it may
// not be written, or it is sticky and the file is another user's.
bool FolderRefuses(int osError) { return osError == EACCES || osError == EPERM; }

// The file a replacement changes: `path` itself, or the file its symbolic link leads to.
struct Target {
  std::string path;
  bool exists = false;
  struct stat info {};
};

// None for a link that leads nowhere.
std::optional<Target> TargetOf(const std::string& path, std::source_location where) {
  Target target{path};
  if (Sys().lstat(path.c_str(), &target.info) != 0) {
    StopOnOsError(errno != ENOENT, path, FileOp::kOpen, false, where);
    return target;
  }
  target.exists = true;
  if (!S_ISLNK(target.info.st_mode)) return target;
  const std::unique_ptr<char, decltype(&std::free)> resolved(Sys().realpath(path.c_str(), nullptr), &std::free);
  if (resolved == nullptr && errno == ENOENT) return std::nullopt;
  StopOnOsError(resolved == nullptr, path, FileOp::kOpen, false, where);
  target.path = resolved.get();
  StopOnOsError(Sys().lstat(target.path.c_str(), &target.info) != 0, path, FileOp::kOpen, false, where);
  return target;
}

// Removes the new file of an earlier replacement; false where the folder does not allow it.
bool RemoveNewFile(const std::string& newPath, std::source_location where) {
  if (Sys().unlink(newPath.c_str()) == 0 || errno == ENOENT) return true;
  if (FolderRefuses(errno)) return false;
  StopOnOsError(true, newPath, FileOp::kErase, false, where);
  return false;
}

// A file may be written where it can be opened for writing; nothing is written through this.
void RequireWritable(const Target& target, const std::string& name, std::source_location where) {
  const int fd = Sys().open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
  StopOnOsError(fd < 0, name, FileOp::kCreate, false, where);
  StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, name, FileOp::kClose, false, where);
}

// The new file while it is built: removed, and its descriptor closed, unless it is put in place.
class NewFile {
 public:
  NewFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~NewFile() {
    if (fd_ >= 0) Sys().close(fd_);
    if (!placed_) Sys().unlink(path_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  int Fd() const { return fd_; }
  void Close(const std::string& name, std::source_location where) {
    const int fd = fd_;
    fd_ = -1;
    StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, name, FileOp::kClose, false, where);
  }
  void Placed() { placed_ = true; }

 private:
  std::string path_;
  int fd_;
  bool placed_ = false;
};

void TakeModeOf(const Target& target, const NewFile& file, const std::string& name, std::source_location where) {
  const struct stat& old = target.info;
  // Giving a file away takes a privilege: without it the new file stays this user's.
  if (Sys().fchown(file.Fd(), old.st_uid, old.st_gid) != 0) Sys().fchown(file.Fd(), static_cast<uid_t>(-1), old.st_gid);
  // After fchown, which may clear the set-user and set-group bits.
  StopOnOsError(Sys().fchmod(file.Fd(), old.st_mode & 07777) != 0, name, FileOp::kWrite, false, where);
}

void WriteAll(const NewFile& file, std::string_view content, const std::string& name, std::source_location where) {
  for (off_t at = 0; !content.empty();) {
    const ssize_t n = Sys().pwrite(file.Fd(), content.data(), content.size(), at);
    if (n == 0) errno = ENOSPC;
    StopOnOsError(n <= 0, name, FileOp::kWrite, false, where);
    content.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
}

// A rename is on disk only once the folder that holds the new entry is.
void FlushFolderOf(const std::string& path, const std::string& name, std::source_location where) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = Sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  StopOnOsError(fd < 0, name, FileOp::kWrite, false, where);
  const bool flushed = Sys().fsync(fd) == 0;
  const int flushError = errno;
  const bool closed = Sys().close(fd) == 0 || errno == EINTR;
  errno = flushError;
  StopOnOsError(!flushed, name, FileOp::kWrite, false, where);
  StopOnOsError(!closed, name, FileOp::kClose, false, where);
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view content, std::source_location where) {
  const std::optional<Target> target = TargetOf(path, where);
  if (!target) return false;
  if (target->exists) {
    if (!S_ISREG(target->info.st_mode) || target->info.st_nlink > 1) return false;
    RequireWritable(*target, path, where);
  }
  const std::string newPath = target->path + kNewFileSuffix;
  // One left by a run that was stopped half-way was never put in place.
  if (!RemoveNewFile(newPath, where)) return false;
  const int fd = Sys().open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && FolderRefuses(errno)) return false;
  StopOnOsError(fd < 0, path, FileOp::kCreate, false, where);
  NewFile file(newPath, fd);
  if (target->exists) TakeModeOf(*target, file, path, where);
  WriteAll(file, content, path, where);
  StopOnOsError(Sys().fsync(file.Fd()) != 0, path, FileOp::kWrite, false, where);
  file.Close(path, where);
  if (Sys().rename(newPath.c_str(), target->path.c_str()) != 0) {
    if (FolderRefuses(errno)) return false;
    StopOnOsError(true, path, FileOp::kWrite, false, where);
  }
  file.Placed();
  FlushFolderOf(target->path, path, where);
  return true;
}

void RemoveLeftoverOf(const std::string& path, std::source_location where) {
  const std::optional<Target> target = TargetOf(path, where);
  if (target) RemoveNewFile(target->path + kNewFileSuffix, where);
}

}  // namespace cheatfolio
