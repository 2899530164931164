// The operating-system calls of the file layer (the record files and the text files), reached
// through one table so that a test can put failures, interruptions or a kill at any of them. The
// product always runs the real ones.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace cheatfolio {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buffer, std::size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, std::size_t size, off_t offset);
  // At the descriptor's own position: the text files, which may be FIFOs or devices.
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*write)(int fd, const void* buffer, std::size_t size);
  ssize_t (*copy_file_range)(int in, off_t* inOffset, int out, off_t* outOffset, std::size_t size,
                             unsigned flags);
  int (*fstat)(int fd, struct stat* info);
  int (*lstat)(const char* path, struct stat* info);
  int (*fsync)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*ftruncate)(int fd, off_t size);
  int (*fallocate)(int fd, int mode, off_t offset, off_t size);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  // Returns a string from malloc, as realpath(3) does with a null `resolved`.
  char* (*realpath)(const char* path, char* resolved);
  int (*flock)(int fd, int operation);
  // The folder scan that finds a file under another case.
  DIR* (*opendir)(const char* path);
  dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  // Extended attributes: those a collection carries over into its new file, and the mark of a
  // copy into the collection's own bytes that is under way. lgetxattr does not follow a link.
  ssize_t (*lgetxattr)(const char* path, const char* name, void* value, std::size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
  int (*fremovexattr)(int fd, const char* name);
  ssize_t (*flistxattr)(int fd, char* list, std::size_t size);
};

// The calls of the operating system itself.
const SystemCalls& RealSystemCalls();

// The calls the record layer makes: the real ones unless a ScopedSystemCalls is alive. A call
// that a signal interrupts (EINTR) is made again until it is not: an interruption is no failure.
// close is the exception: Linux has closed the descriptor all the same, and a second close could
// close a file opened meanwhile.
const SystemCalls& Sys();

// The current calls, each made once: an interrupted call fails with EINTR. For a caller that has
// to act between tries: the text files run the break check (db/break_check.h) there, so that
// Ctrl-C ends a call that waits without end (the open of a FIFO, a write to a stalled printer).
const SystemCalls& SysOnce();

// Puts `replacement` in place of the current calls for the life of the object; scopes nest.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& replacement);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  const SystemCalls* previous_;
};

}  // namespace cheatfolio
