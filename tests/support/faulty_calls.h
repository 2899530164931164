// System calls for tests of the record layer: every call is counted, a chosen call can be made to
// fail or to move fewer bytes, and the process can be killed at any call.
#pragma once

#include <array>
#include <mutex>
#include <thread>
#include <cstddef>
#include <string>

#include "base/system_calls.h"

namespace cheatfolio::testing {

enum class Call {
  kOpen, kClose, kPread, kPwrite, kRead, kWrite, kCloneRange, kFstat, kLstat, kFsync, kFchmod,
  kFchown, kFtruncate, kFallocate, kRename, kUnlink, kRealpath, kFlock, kOpendir, kReaddir, kClosedir,
  kLgetxattr, kFgetxattr, kFsetxattr, kFremovexattr, kFlistxattr, kCount
};

// "pwrite", "clone_range" and so on.
const char* CallName(Call call);

// What a reader of the target sees after a file system that shares blocks shared `length` bytes
// of `in` from `from` at `to`: those bytes, written there with the real calls. 0, or -1 and errno.
int WriteAsShared(int in, off_t from, int out, off_t to, off_t length);

// As the error of a planned fault: the read, write or copy moves half of what it was asked, at
// least one byte (a short transfer, which is no error).
inline constexpr int kShortTransfer = -2;

// Installs its calls for its lifetime (one at a time). Without a fault planned the real calls
// run, except that fsync only counts: a test does not need the disk, and killing a process
// loses nothing that is in the page cache.
//
// Faults and counts are those of the thread that made the object. A call of another thread (the
// helper that closes a replaced collection) runs for real and counts only in Total(), so that a
// kill can fall on it.
class FaultyCalls {
 public:
  FaultyCalls();
  ~FaultyCalls();
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

  // The `nth` call (from 1) of `call` fails with `error`; an error of 0 makes a read, write or
  // copy return 0 instead, kShortTransfer makes it move fewer bytes. A close closes the
  // descriptor before it reports the error.
  void FailNth(Call call, int nth, int error);
  // The process kills itself (SIGKILL) at its `nth` call of any kind, before making it.
  void KillAt(int nth) { killAt_ = nth; }
  // Every call of `call` fails so (a lasting condition, besides the one planned fault).
  void FailEvery(Call call, int error);
  // Every clone_range shares as on a file system that shares blocks, whatever the file system
  // under the test: the target then reads the source's bytes. Otherwise the real call runs,
  // which a file system without shared blocks refuses.
  void ShareBlocks() { sharesBlocks_ = true; }
  bool SharesBlocks() const { return sharesBlocks_; }
  // Every open of a path that ends in `suffix` fails with `error`.
  void FailOpenOf(const std::string& suffix, int error);
  // Every rename of a path that ends in `suffix` fails with `error`.
  void FailRenameOf(const std::string& suffix, int error);

  // The table of these calls, for a layer of calls that passes its calls on to them.
  const SystemCalls& Table() const;

  int Count(Call call) const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return counts_[Index(call)];
  }
  // Calls of every kind so far, of every thread.
  int Total() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return total_;
  }
  int Succeeded(Call call) const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return successes_[Index(call)];
  }
  // Whether the fault planned by FailNth has happened.
  bool Struck() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return struck_;
  }

  // For the calls themselves: the error to fail this call with, or -1 to run it.
  int Next(Call call);
  void Done(Call call, bool succeeded);
  int OpenError(const char* path) const;
  int RenameError(const char* from) const;

 private:
  static std::size_t Index(Call call) { return static_cast<std::size_t>(call); }

  std::array<int, static_cast<std::size_t>(Call::kCount)> counts_{};
  int total_ = 0;
  int killAt_ = 0;
  std::array<int, static_cast<std::size_t>(Call::kCount)> successes_{};
  Call faultCall_ = Call::kCount;
  int faultNth_ = 0;
  int faultError_ = 0;
  std::array<int, static_cast<std::size_t>(Call::kCount)> everyError_;
  bool struck_ = false;
  bool sharesBlocks_ = false;
  std::string openSuffix_;
  int openError_ = 0;
  std::string renameSuffix_;
  int renameError_ = 0;
  std::thread::id owner_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  ScopedSystemCalls scope_;
};

}  // namespace cheatfolio::testing
