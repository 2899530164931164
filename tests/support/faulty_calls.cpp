/*
 * Stands between the tested code and the operating system: each wrapper in kFaultyCalls asks the
 * one installed FaultyCalls object, `active`, what to do before it makes its call. Next counts the
 * call, may kill the process, and gives a planned error or -1; Run then makes up the outcome or
 * makes the real call, and tells Done whether it succeeded. To Run, an error of 0 or more is a
 * fault and a negative one lets the real call go ahead. The wrappers use `active` without a null
 * check, so the object has to outlive the last of their calls.
 */
#include "support/faulty_calls.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace cheatfolio::testing {

namespace {

// The wrappers take no object of their own, so they find the plan and the counts here.
FaultyCalls* active = nullptr;

const SystemCalls& Real() { return RealSystemCalls(); }

// Runs `real` unless the plan fails this call: then errno is the planned error and the call
// returns `failed`, or it returns `zero` for a planned error of 0.
template <typename Result, typename Real>
Result Run(Call call, int error, Result failed, Result zero, Real real) {
  if (error == 0) {
    active->Done(call, false);
    return zero;
  }
  if (error > 0) {
    active->Done(call, false);
    // Set after Done, so that nothing Done does can change errno before the caller reads it.
    errno = error;
    return failed;
  }
  const Result result = real();
  // Success is judged by the result alone: a read that gives 0 at the end of a file still counts
  // as one.
  active->Done(call, result != failed);
  return result;
}

template <typename Result, typename Real>
Result Run(Call call, Result failed, Result zero, Real real) {
  return Run(call, active->Next(call), failed, zero, real);
}

// A read, write or copy: a planned short transfer runs the real call on fewer bytes.
template <typename Real>
ssize_t Transfer(Call call, std::size_t size, Real real) {
  int error = active->Next(call);
  if (error == kShortTransfer) {
    // A request for 7 bytes becomes one for 3, and a request for 1 byte stays at 1, since a result
    // of 0 would look like the end of the file.
    size = std::max<std::size_t>(1, size / 2);
    // The fault is now in the size, so Run has to make the real call and not invent a result.
    error = -1;
  }
  return Run(call, error, ssize_t{-1}, ssize_t{0}, [&] { return real(size); });
}

int Open(const char* path, int flags, mode_t mode) {
  int error = active->Next(Call::kOpen);
  // The fault planned by count or for every open goes first; the path matters only when Next has
  // none.
  if (error < 0) error = active->OpenError(path);
  // With -1 for both results, a planned error of 0 still refuses the open, but leaves errno as it
  // was.
  return Run(Call::kOpen, error, -1, -1, [&] { return Real().open(path, flags, mode); });
}

int Close(int fd) {
  // Asked before the real close, so that a kill planned for this call finds the descriptor still
  // open.
  const int error = active->Next(Call::kClose);
  // Linux closes the descriptor also when close reports an error.
  const int result = Real().close(fd);
  // The descriptor is closed by now; the lambda only hands over the result, which a planned error
  // replaces.
  return Run(Call::kClose, error, -1, -1, [&] { return result; });
}

ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  return Transfer(Call::kPread, size, [&](std::size_t n) { return Real().pread(fd, buffer, n, offset); });
}

ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
  return Transfer(Call::kPwrite, size, [&](std::size_t n) { return Real().pwrite(fd, buffer, n, offset); });
}

ssize_t Read(int fd, void* buffer, std::size_t size) {
  return Transfer(Call::kRead, size, [&](std::size_t n) { return Real().read(fd, buffer, n); });
}

ssize_t Write(int fd, const void* buffer, std::size_t size) {
  return Transfer(Call::kWrite, size, [&](std::size_t n) { return Real().write(fd, buffer, n); });
}

}  // namespace

// Reads the whole range before it writes the first byte, so a source that is too short or cannot
// be read leaves the target as it was.
int WriteAsShared(int in, off_t from, int out, off_t to, off_t length) {
  std::vector<char> bytes(static_cast<std::size_t>(length));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = Real().pread(in, bytes.data() + done, bytes.size() - done, from + static_cast<off_t>(done));
    if (n == 0) errno = EINVAL;  // a source too short: the file system refuses
    if (n <= 0) return -1;
    // The real call may give less than asked: after 4096 of 8192 bytes, the next round reads the
    // other 4096 from `from` + 4096.
    done += static_cast<std::size_t>(n);
  }
  for (done = 0; done < bytes.size();) {
    const ssize_t n = Real().pwrite(out, bytes.data() + done, bytes.size() - done, to + static_cast<off_t>(done));
    if (n < 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// A clone has no short outcome: an error of 0 gives a refusal too.
int CloneRange(int in, off_t from, int out, off_t to, off_t length) {
  // The choice is made inside the lambda, so a planned fault wins over shared blocks.
  // WriteAsShared uses the real calls, so its reads and writes are not counted: the whole copy is
  // one clone_range.
  return Run(Call::kCloneRange, -1, -1, [&] {
    return active->SharesBlocks() ? WriteAsShared(in, from, out, to, length)
                                  : Real().clone_range(in, from, out, to, length);
  });
}

int Fstat(int fd, struct stat* info) {
  return Run(Call::kFstat, -1, -1, [&] { return Real().fstat(fd, info); });
}

int Lstat(const char* path, struct stat* info) {
  return Run(Call::kLstat, -1, -1, [&] { return Real().lstat(path, info); });
}

int Fsync(int) {
  return Run(Call::kFsync, -1, -1, [] { return 0; });
}

int Fchmod(int fd, mode_t mode) {
  return Run(Call::kFchmod, -1, -1, [&] { return Real().fchmod(fd, mode); });
}

int Fchown(int fd, uid_t owner, gid_t group) {
  return Run(Call::kFchown, -1, -1, [&] { return Real().fchown(fd, owner, group); });
}

int Ftruncate(int fd, off_t size) {
  return Run(Call::kFtruncate, -1, -1, [&] { return Real().ftruncate(fd, size); });
}

int Fallocate(int fd, int mode, off_t offset, off_t size) {
  return Run(Call::kFallocate, -1, -1, [&] { return Real().fallocate(fd, mode, offset, size); });
}

int Rename(const char* from, const char* to) {
  int error = active->Next(Call::kRename);
  // The suffix is compared with the old path, not with the new one.
  if (error < 0) error = active->RenameError(from);
  return Run(Call::kRename, error, -1, -1, [&] { return Real().rename(from, to); });
}

int Unlink(const char* path) {
  return Run(Call::kUnlink, -1, -1, [&] { return Real().unlink(path); });
}

char* Realpath(const char* path, char* resolved) {
  // The casts give Run its Result type: from a bare nullptr it would deduce std::nullptr_t, which
  // cannot hold the real call's pointer.
  return Run(Call::kRealpath, static_cast<char*>(nullptr), static_cast<char*>(nullptr),
             [&] { return Real().realpath(path, resolved); });
}

int Flock(int fd, int operation) {
  return Run(Call::kFlock, -1, -1, [&] { return Real().flock(fd, operation); });
}

DIR* Opendir(const char* path) {
  return Run(Call::kOpendir, static_cast<DIR*>(nullptr), static_cast<DIR*>(nullptr),
             [&] { return Real().opendir(path); });
}

// The end of the folder counts as an unsuccessful call.
dirent* Readdir(DIR* dir) {
  return Run(Call::kReaddir, static_cast<dirent*>(nullptr), static_cast<dirent*>(nullptr),
             [&] { return Real().readdir(dir); });
}

ssize_t Lgetxattr(const char* path, const char* name, void* value, std::size_t size) {
  return Run(Call::kLgetxattr, ssize_t{-1}, ssize_t{-1}, [&] { return Real().lgetxattr(path, name, value, size); });
}

ssize_t Fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return Run(Call::kFgetxattr, ssize_t{-1}, ssize_t{-1}, [&] { return Real().fgetxattr(fd, name, value, size); });
}

int Fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return Run(Call::kFsetxattr, -1, -1, [&] { return Real().fsetxattr(fd, name, value, size, flags); });
}

int Fremovexattr(int fd, const char* name) {
  return Run(Call::kFremovexattr, -1, -1, [&] { return Real().fremovexattr(fd, name); });
}

ssize_t Flistxattr(int fd, char* list, std::size_t size) {
  return Run(Call::kFlistxattr, ssize_t{-1}, ssize_t{-1}, [&] { return Real().flistxattr(fd, list, size); });
}

int Closedir(DIR* dir) {
  // Asked first, as in Close: a kill at this call comes before the folder is freed.
  const int error = active->Next(Call::kClosedir);
  // Like close, closedir frees the folder whatever it reports.
  const int result = Real().closedir(dir);
  return Run(Call::kClosedir, error, -1, -1, [&] { return result; });
}

// C++ requires designated initializers to follow the order in which the struct declares its
// members.
const SystemCalls kFaultyCalls = {
    .open = Open,
    .close = Close,
    .pread = Pread,
    .pwrite = Pwrite,
    .read = Read,
    .write = Write,
    .clone_range = CloneRange,
    .fstat = Fstat,
    .lstat = Lstat,
    .fsync = Fsync,
    .fchmod = Fchmod,
    .fchown = Fchown,
    .ftruncate = Ftruncate,
    .fallocate = Fallocate,
    .rename = Rename,
    .unlink = Unlink,
    .realpath = Realpath,
    .flock = Flock,
    .opendir = Opendir,
    .readdir = Readdir,
    .closedir = Closedir,
    .lgetxattr = Lgetxattr,
    .fgetxattr = Fgetxattr,
    .fsetxattr = Fsetxattr,
    .fremovexattr = Fremovexattr,
    .flistxattr = Flistxattr,
};

const FaultyCalls* Install(FaultyCalls* calls) {
  // Thrown before `active` changes, so the first object stays installed. The second one's
  // constructor fails, and its destructor, which would clear `active`, does not run.
  if (active != nullptr) throw std::logic_error("one FaultyCalls at a time");
  active = calls;
  return calls;
}

}  // namespace

const char* CallName(Call call) {
  // In the order of the enum, which the assertion below cannot check: it compares only the
  // lengths. kCount itself has no name here and must not be passed.
  static constexpr const char* kNames[] = {
      "open",   "close",     "pread",  "pwrite", "read", "write", "clone_range", "fstat",   "lstat",   "fsync",
      "fchmod", "fchown",    "ftruncate", "fallocate", "rename", "unlink", "realpath", "flock",
      "opendir", "readdir", "closedir", "lgetxattr", "fgetxattr", "fsetxattr", "fremovexattr",
      "flistxattr"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Call::kCount));
  return kNames[static_cast<std::size_t>(call)];
}

// The comma sets `active` before scope_ is made, and scope_ is the last member, so the lock and
// the counts exist by then. The errors start at -1 because 0 would be a planned fault.
FaultyCalls::FaultyCalls() : scope_((Install(this), kFaultyCalls)) { everyError_.fill(-1); }

// The calls need this object to the last: every helper thread that still makes them is waited
// for first.
FaultyCalls::~FaultyCalls() {
  scope_.End();
  // Cleared only after End, as a call still under way goes through this pointer. From here on
  // another object can be installed.
  active = nullptr;
}

const SystemCalls& FaultyCalls::Table() const { return kFaultyCalls; }

// Holds one plan: a second call replaces the first. `nth` counts from the making of the object, so
// after three opens a plan for the second open no longer strikes, while one for the fourth strikes
// at the next.
void FaultyCalls::FailNth(Call call, int nth, int error) {
  faultCall_ = call;
  faultNth_ = nth;
  faultError_ = error;
}

// An error of -1 lifts the condition again.
void FaultyCalls::FailEvery(Call call, int error) { everyError_[Index(call)] = error; }

void FaultyCalls::FailOpenOf(const std::string& suffix, int error) {
  openSuffix_ = suffix;
  openError_ = error;
}

int FaultyCalls::Next(Call call) {
  const std::lock_guard<std::mutex> hold(mutex_);
  // Counted for every thread, before the check of the owner. The total is 1 at the first call, so
  // a killAt_ of 0 means no kill.
  if (++total_ == killAt_) ::kill(::getpid(), SIGKILL);
  if (std::this_thread::get_id() != owner_) return -1;
  const int count = ++counts_[Index(call)];
  // The single fault comes before the lasting one: with EIO for every open and ENOSPC for the
  // second, three opens give EIO, ENOSPC, EIO. Before any plan faultCall_ is kCount, which matches
  // no call.
  if (call == faultCall_ && count == faultNth_) {
    struck_ = true;
    return faultError_;
  }
  return everyError_[Index(call)];
}

void FaultyCalls::Done(Call call, bool succeeded) {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (succeeded && std::this_thread::get_id() == owner_) ++successes_[Index(call)];
}

namespace {

bool EndsIn(const std::string& name, const std::string& suffix) {
  // An empty suffix matches nothing; otherwise every path would match while no suffix is set. The
  // size is compared first because the subtraction below would wrap round for a shorter name. For
  // "games.new" and ".new" the comparison starts at 5.
  return !suffix.empty() && name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void FaultyCalls::FailRenameOf(const std::string& suffix, int error) {
  renameSuffix_ = suffix;
  renameError_ = error;
}

int FaultyCalls::OpenError(const char* path) const { return EndsIn(path, openSuffix_) ? openError_ : -1; }

int FaultyCalls::RenameError(const char* from) const { return EndsIn(from, renameSuffix_) ? renameError_ : -1; }

}  // namespace cheatfolio::testing
