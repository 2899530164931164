// The operating-system calls of the file layer (the record files and the text files), reached
// through one table so that a test can put failures, interruptions or a kill at any of them. The
// product always runs the real ones.
//
// A collection takes the table in use when it is opened and keeps it: the record files it opens
// and every helper thread it starts make their calls through it, whatever the process-wide table
// is meanwhile. Everything else (the configuration file, the printer port) makes the calls of the
// process-wide table.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace cheatfolio {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buffer, std::size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, std::size_t size, off_t offset);
  // At the descriptor's own position: the text files, which may be FIFOs or devices.
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*write)(int fd, const void* buffer, std::size_t size);
  // ioctl FICLONERANGE: `out` shares the blocks of `length` bytes of `in` from `from` at `to`
  // (0), or the file system refuses (-1).
  int (*clone_range)(int in, off_t from, int out, off_t to, off_t length);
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

// A table of calls in use, and the threads that still make its calls. A helper thread takes a
// hold on the seam it was started under (SystemCallsHold) and gives it back when its work is
// done; the seam does not go before every hold is given back, so that no thread calls through a
// table whose owner is gone.
class SystemCallSeam {
 public:
  explicit SystemCallSeam(const SystemCalls& table) : table_(table) {}
  // Waits for every hold.
  ~SystemCallSeam() { WaitForHolders(); }
  SystemCallSeam(const SystemCallSeam&) = delete;
  SystemCallSeam& operator=(const SystemCallSeam&) = delete;

  const SystemCalls& Table() const { return table_; }
  void WaitForHolders() const;

 private:
  friend class SystemCallsHold;
  const SystemCalls& table_;
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  mutable int holds_ = 0;
};

class SystemCallsHold {
 public:
  SystemCallsHold() = default;
  explicit SystemCallsHold(const SystemCallSeam& seam);
  ~SystemCallsHold() { Release(); }
  SystemCallsHold(SystemCallsHold&& other) noexcept : seam_(other.seam_) { other.seam_ = nullptr; }
  SystemCallsHold& operator=(SystemCallsHold&& other) noexcept;
  SystemCallsHold(const SystemCallsHold&) = delete;
  SystemCallsHold& operator=(const SystemCallsHold&) = delete;

  const SystemCallSeam& Seam() const { return *seam_; }
  void Release();

 private:
  const SystemCallSeam* seam_ = nullptr;
};

// The seam the calling thread makes its calls through: the one set for it by UsingSystemCalls,
// otherwise the process-wide one.
const SystemCallSeam& CurrentSystemCalls();

// Makes the calling thread's calls those of `seam` for the life of the object; scopes nest.
class UsingSystemCalls {
 public:
  explicit UsingSystemCalls(const SystemCallSeam& seam);
  ~UsingSystemCalls();
  UsingSystemCalls(const UsingSystemCalls&) = delete;
  UsingSystemCalls& operator=(const UsingSystemCalls&) = delete;

 private:
  const SystemCallSeam* previous_;
};

// The calls of the calling thread's seam. A call that a signal interrupts (EINTR) is made again
// until it is not: an interruption is no failure. close is the exception: Linux has closed the
// descriptor all the same, and a second close could close a file opened meanwhile.
const SystemCalls& Sys();

// The same calls, each made once: an interrupted call fails with EINTR. For a caller that has
// to act between tries: the text files run the break check (base/break_check.h) there, so that
// Ctrl-C ends a call that waits without end (the open of a FIFO, a write to a stalled printer).
const SystemCalls& SysNoRetry();

// Puts `replacement` in place of the process-wide calls for the life of the object; scopes
// nest. A collection opened meanwhile keeps them: the object waits, when it goes, for every
// helper thread that still makes them.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& replacement);
  ~ScopedSystemCalls() { End(); }
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

  // Puts the previous calls back and waits for every thread that still makes these; for an
  // owner whose calls need its own state to the last (a test's stand-in). Once only.
  void End();

 private:
  SystemCallSeam seam_;
  const SystemCallSeam* previous_;
  bool ended_ = false;
};

}  // namespace cheatfolio
