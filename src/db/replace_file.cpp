#include "db/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "db/durable_io.h"
#include "db/failure.h"
#include "db/file_attributes.h"
#include "db/file_names.h"
#include "db/resolved_file.h"
#include "base/system_calls.h"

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
  const ResolvedFile resolved = ResolveFile(path, where);
  if (resolved.state == ResolvedFile::State::kLeadsNowhere) return std::nullopt;
  return Target{resolved.path, resolved.state == ResolvedFile::State::kExists, resolved.info};
}

// Removes the new file of an earlier replacement; false where the folder does not allow it.
bool RemoveNewFile(const std::string& newPath, std::source_location where) {
  if (Sys().unlink(newPath.c_str()) == 0 || errno == ENOENT) return true;
  if (FolderRefuses(errno)) return false;
  StopOnOsError(true, newPath, FileOp::kErase, false, where);
  return false;
}

// A file may be written where it can be opened for writing; nothing is written through the
// descriptor, which serves to read the attributes the new file takes over.
int OpenToReplace(const Target& target, const std::string& name, std::source_location where) {
  const int fd = Sys().open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
  StopOnOsError(fd < 0, name, FileOp::kCreate, false, where);
  return fd;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view content, std::source_location where) {
  const std::optional<Target> target = TargetOf(path, where);
  if (!target) return false;
  if (target->exists && (!S_ISREG(target->info.st_mode) || target->info.st_nlink > 1)) return false;
  const Descriptor old(target->exists ? OpenToReplace(*target, path, where) : -1);
  const std::string newPath = target->path + kNewFileSuffix;
  // One left by a run that was stopped half-way was never put in place.
  if (!RemoveNewFile(newPath, where)) return false;
  Descriptor out(Sys().open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.Get() < 0 && FolderRefuses(errno)) return false;
  StopOnOsError(out.Get() < 0, path, FileOp::kCreate, false, where);
  RemoveUnlessKept unused(newPath);
  if (target->exists) {
    const struct stat& info = target->info;
    const OldFile was{info.st_size, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid, info.st_nlink};
    TakeAttributes(old.Get(), out.Get(), was, path);
  }
  WriteExactly(out.Get(), content.data(), content.size(), 0, path, where);
  Flush(out.Get(), path, where);
  out.Close(path, where);
  if (Sys().rename(newPath.c_str(), target->path.c_str()) != 0) {
    if (FolderRefuses(errno)) return false;
    StopOnOsError(true, path, FileOp::kWrite, false, where);
  }
  unused.Keep();
  FlushFolderOf(target->path, path, where);
  return true;
}

void RemoveLeftoverOf(const std::string& path, std::source_location where) {
  const std::optional<Target> target = TargetOf(path, where);
  if (target) RemoveNewFile(target->path + kNewFileSuffix, where);
}

}  // namespace cheatfolio
