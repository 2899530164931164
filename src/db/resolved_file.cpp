/*
 * Turns a name into an absolute path with symbolic links followed, telling an existing file from a
 * missing one and from a link whose target is missing. For the latter two only the folder is
 * resolved and the last name kept.
 */
#include "db/resolved_file.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "db/durable_io.h"
#include "db/failure.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

using Resolved = std::unique_ptr<char, decltype(&std::free)>;

Resolved RealPath(const std::string& path) { return Resolved(Sys().realpath(path.c_str(), nullptr), &std::free); }

// realpath fails on a missing file, so only its folder goes through it; a file x in / gives /x,
// not //x.
std::string InRealFolder(const std::string& named, std::source_location where) {
  const Resolved folder = RealPath(FolderOf(named));
  StopOnOsError(folder == nullptr, named, FileOp::kOpen, false, where);
  const std::string path = folder.get();
  return (path == "/" ? path : path + "/") + BaseName(named);
}

}  // namespace

ResolvedFile ResolveFile(const std::string& named, std::source_location where) {
  ResolvedFile file;
  struct stat info {};
  if (Sys().lstat(named.c_str(), &info) != 0) {
    StopOnOsError(errno != ENOENT, named, FileOp::kOpen, false, where);
    file.path = InRealFolder(named, where);
    return file;
  }
  const Resolved resolved = RealPath(named);
  // ENOENT for anything but a link means the file vanished after the lstat, and fails below.
  if (resolved == nullptr && errno == ENOENT && S_ISLNK(info.st_mode)) {
    file.state = ResolvedFile::State::kLeadsNowhere;
    file.path = InRealFolder(named, where);
    file.info = info;
    return file;
  }
  StopOnOsError(resolved == nullptr, named, FileOp::kOpen, false, where);
  file.path = resolved.get();
  // The first lstat may have described the link; recovery compares this info's device, inode and
  // owner with the real file's.
  StopOnOsError(Sys().lstat(file.path.c_str(), &file.info) != 0, named, FileOp::kOpen, false, where);
  file.state = ResolvedFile::State::kExists;
  return file;
}

const char* KindOfFile(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISLNK(mode)) return "a symbolic link that leads nowhere";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "a device";
}

}  // namespace cheatfolio
