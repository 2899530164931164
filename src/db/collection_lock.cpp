#include "db/collection_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

bool LocksUnsupported(int osError) {
  return osError == EBADF || osError == ENOLCK || osError == EINVAL || osError == EOPNOTSUPP;
}

}  // namespace

CollectionLock::~CollectionLock() { Release(); }

void CollectionLock::Release() {
  // Closing the only descriptor of the open file drops the lock.
  if (fd_ >= 0) Sys().close(fd_);
  fd_ = -1;
}

void CollectionLock::Close(const std::string& name, std::source_location where) {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0) cheatfolio::Descriptor(fd).Close(name, where);
}

int CollectionLock::TakeOver(CollectionLock& other) {
  const int old = fd_;
  fd_ = other.fd_;
  other.fd_ = -1;
  return old;
}

bool LockOpenFile(CollectionLock& lock, int fd, const std::string& name, std::source_location where) {
  lock.Release();
  // flock, not fcntl: a lock of flock belongs to this open file, not to the process, so no
  // other descriptor this process opens or closes on the file can drop it.
  if (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int osError = errno;
    Sys().close(fd);
    if (osError == EWOULDBLOCK) {
      StopOnFileError(failure::kAccessDenied, name, FileOp::kLock, osError, where);
    }
    // A file system that keeps no such locks: an NFS client turns flock into a lock that wants
    // the file open for writing, which a folder cannot be. A collection there is still the
    // user's to use, one run at a time as before; the lock is not held.
    if (LocksUnsupported(osError)) return false;
    errno = osError;
    StopOnOsError(true, name, FileOp::kLock, false, where);
  }
  lock.fd_ = fd;
  return true;
}

namespace {

bool LockFolder(CollectionLock& lock, const std::string& folder, bool unreadableIsUnlocked,
                std::source_location where) {
  lock.Release();
  // O_CLOEXEC: a printer command started later must not inherit, and so keep, the lock.
  const int fd = Sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0 && errno == EACCES && unreadableIsUnlocked) return false;
  StopOnOsError(fd < 0, folder, FileOp::kLock, false, where);
  return LockOpenFile(lock, fd, folder, where);
}

}  // namespace

void LockCollection(CollectionLock& lock, const std::string& folder, std::source_location where) {
  LockFolder(lock, folder, false, where);
}

bool LockCollectionWherePossible(CollectionLock& lock, const std::string& folder, std::source_location where) {
  return LockFolder(lock, folder, true, where);
}

}  // namespace cheatfolio
