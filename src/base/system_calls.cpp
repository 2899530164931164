#include "base/system_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace cheatfolio {

namespace {

// open(2) is variadic; the table holds a plain three-argument form.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int CloneRange(int in, off_t from, int out, off_t to, off_t length) {
  file_clone_range range{};
  range.src_fd = in;
  range.src_offset = static_cast<__u64>(from);
  range.src_length = static_cast<__u64>(length);
  range.dest_offset = static_cast<__u64>(to);
  return ::ioctl(out, FICLONERANGE, &range);
}

const SystemCalls kRealCalls = {
    .open = OpenFile,
    .close = ::close,
    .pread = ::pread,
    .pwrite = ::pwrite,
    .read = ::read,
    .write = ::write,
    .clone_range = CloneRange,
    .fstat = ::fstat,
    .lstat = ::lstat,
    .fsync = ::fsync,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .ftruncate = ::ftruncate,
    .fallocate = ::fallocate,
    .rename = ::rename,
    .unlink = ::unlink,
    .realpath = ::realpath,
    .flock = ::flock,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .lgetxattr = ::lgetxattr,
    .fgetxattr = ::fgetxattr,
    .fsetxattr = ::fsetxattr,
    .fremovexattr = ::fremovexattr,
    .flistxattr = ::flistxattr,
};

// Never destroyed: a helper thread may still close a file while the program exits.
const SystemCallSeam& RealSeam() {
  static const SystemCallSeam* const seam = new SystemCallSeam(kRealCalls);
  return *seam;
}

// The one piece of program-wide state of the record layer: which calls it makes, the real ones
// where it is null. It is the seam for tests and nothing else. A thread's own seam, where one is
// set, comes first.
std::atomic<const SystemCallSeam*> processSeam{nullptr};
thread_local const SystemCallSeam* threadSeam = nullptr;

const SystemCalls& Current() { return CurrentSystemCalls().Table(); }

template <typename Result>
bool Interrupted(Result result) {
  if constexpr (std::is_pointer_v<Result>) {
    return result == nullptr && errno == EINTR;
  } else {
    return result == -1 && errno == EINTR;
  }
}

// The current call `Member`, made again for as long as it fails with EINTR. errno is cleared
// first, so that a readdir at the end of its folder (null, errno untouched) is not taken for an
// interrupted one.
template <auto Member, typename Function>
struct Retried;

template <auto Member, typename Result, typename... Args>
struct Retried<Member, Result (*)(Args...)> {
  static Result Call(Args... args) {
    for (;;) {
      errno = 0;
      const Result result = (Current().*Member)(args...);
      if (!Interrupted(result)) return result;
    }
  }
};

template <auto Member>
constexpr auto kRetried = Retried<Member, std::remove_cvref_t<decltype(std::declval<SystemCalls&>().*Member)>>::Call;

const SystemCalls kUninterruptedCalls = {
    .open = kRetried<&SystemCalls::open>,
    .close = [](int fd) { return Current().close(fd); },
    .pread = kRetried<&SystemCalls::pread>,
    .pwrite = kRetried<&SystemCalls::pwrite>,
    .read = kRetried<&SystemCalls::read>,
    .write = kRetried<&SystemCalls::write>,
    .clone_range = kRetried<&SystemCalls::clone_range>,
    .fstat = kRetried<&SystemCalls::fstat>,
    .lstat = kRetried<&SystemCalls::lstat>,
    .fsync = kRetried<&SystemCalls::fsync>,
    .fchmod = kRetried<&SystemCalls::fchmod>,
    .fchown = kRetried<&SystemCalls::fchown>,
    .ftruncate = kRetried<&SystemCalls::ftruncate>,
    .fallocate = kRetried<&SystemCalls::fallocate>,
    .rename = kRetried<&SystemCalls::rename>,
    .unlink = kRetried<&SystemCalls::unlink>,
    .realpath = kRetried<&SystemCalls::realpath>,
    .flock = kRetried<&SystemCalls::flock>,
    .opendir = kRetried<&SystemCalls::opendir>,
    .readdir = kRetried<&SystemCalls::readdir>,
    .closedir = [](DIR* dir) { return Current().closedir(dir); },
    .lgetxattr = kRetried<&SystemCalls::lgetxattr>,
    .fgetxattr = kRetried<&SystemCalls::fgetxattr>,
    .fsetxattr = kRetried<&SystemCalls::fsetxattr>,
    .fremovexattr = kRetried<&SystemCalls::fremovexattr>,
    .flistxattr = kRetried<&SystemCalls::flistxattr>,
};

}  // namespace

const SystemCalls& RealSystemCalls() { return kRealCalls; }

const SystemCalls& Sys() { return kUninterruptedCalls; }

const SystemCalls& SysNoRetry() { return Current(); }

void SystemCallSeam::WaitForHolders() const {
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [this] { return holds_ == 0; });
}

SystemCallsHold::SystemCallsHold(const SystemCallSeam& seam) : seam_(&seam) {
  const std::lock_guard<std::mutex> hold(seam.mutex_);
  ++seam.holds_;
}

SystemCallsHold& SystemCallsHold::operator=(SystemCallsHold&& other) noexcept {
  if (this != &other) {
    Release();
    seam_ = other.seam_;
    other.seam_ = nullptr;
  }
  return *this;
}

// The seam may go as soon as the last hold is given back: it is not touched after the unlock.
void SystemCallsHold::Release() {
  if (seam_ == nullptr) return;
  const SystemCallSeam* seam = seam_;
  seam_ = nullptr;
  const std::lock_guard<std::mutex> hold(seam->mutex_);
  if (--seam->holds_ == 0) seam->released_.notify_all();
}

const SystemCallSeam& CurrentSystemCalls() {
  if (threadSeam != nullptr) return *threadSeam;
  const SystemCallSeam* process = processSeam.load(std::memory_order_acquire);
  return process != nullptr ? *process : RealSeam();
}

UsingSystemCalls::UsingSystemCalls(const SystemCallSeam& seam) : previous_(threadSeam) { threadSeam = &seam; }

UsingSystemCalls::~UsingSystemCalls() { threadSeam = previous_; }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& replacement)
    : seam_(replacement), previous_(processSeam.exchange(&seam_, std::memory_order_acq_rel)) {}

void ScopedSystemCalls::End() {
  if (ended_) return;
  ended_ = true;
  processSeam.store(previous_, std::memory_order_release);
  seam_.WaitForHolders();
}

}  // namespace cheatfolio
