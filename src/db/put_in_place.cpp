#include "db/put_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "db/copy_mark.h"
#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "base/helper_thread.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

// The errors by which a rename says that no file can be moved into that place: another file
// system (a link that leads off this one), a folder this user may not write, a mount point.
bool CannotMoveThere(int osError) {
  return osError == EXDEV || osError == EACCES || osError == EPERM || osError == EBUSY;
}

// The lock of the file `path` names, open as `fd`, taken on a descriptor of its own before the
// file takes the collection's place: from the rename on, no second run can take it first.
void LockNewFile(CollectionLock& lock, const std::string& path, int fd, const std::string& name) {
  const int own = Sys().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  StopOnOsError(own < 0, name, FileOp::kLock);
  Descriptor guard(own);
  struct stat opened {};
  struct stat made {};
  StopOnOsError(Sys().fstat(own, &opened) != 0 || Sys().fstat(fd, &made) != 0, name, FileOp::kLock);
  guard.Release();
  if (opened.st_ino != made.st_ino || opened.st_dev != made.st_dev) {
    Sys().close(own);
    RefuseFile(failure::kAccessDenied, name, FileOp::kLock, "put the new collection in place of",
               "another program put a file in the place of the new one");
  }
  LockOpenFile(lock, own, name);
}

// The collection file open as `fd` is the file whose lock this run holds: only then may it be
// changed. A collection this run could not lock (one it may not read, a file system without
// locks) is what its folder lock keeps.
void RequireLockedFile(int fd, const Destination& destination) {
  if (destination.fileLock == nullptr || !destination.fileLock->Held()) return;
  struct stat locked {};
  struct stat open {};
  StopOnOsError(Sys().fstat(destination.fileLock->Descriptor(), &locked) != 0 || Sys().fstat(fd, &open) != 0,
                destination.name, FileOp::kWrite);
  if (locked.st_ino == open.st_ino && locked.st_dev == open.st_dev) return;
  RefuseFile(failure::kAccessDenied, destination.name, FileOp::kWrite, "change",
             "another program put a new file in its place while this one used it");
}

// The new file's lock takes the old one's place. The old lock's descriptor is given back, to be
// closed with the old file: it may be the last descriptor of it.
int TakeOverLock(const Destination& destination, CollectionLock& next) {
  return destination.fileLock != nullptr ? destination.fileLock->TakeOver(next) : -1;
}

// A new, empty file at `path` in place of any left there by a run that stopped.
void MakeEmptyFile(const std::string& path, const std::string& name) {
  StopOnOsError(Sys().unlink(path.c_str()) != 0 && errno != ENOENT, name, FileOp::kCreate);
  Descriptor made(Sys().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  StopOnOsError(made.Get() < 0, name, FileOp::kCreate);
  made.Close(name);
}

// Way 1. False when the scratch file cannot be moved there.
bool RenameIntoPlace(RecordFile& gameFile, const RecordFile& scratchFile, const Destination& destination,
                     ReplacedFileCloser& closer, Saved& saved) {
  const std::string& scratch = scratchFile.NameOnDisk();
  MakeEmptyFile(destination.nextScratch, scratchFile.Name());
  RemoveUnlessKept unused(destination.nextScratch);
  CollectionLock next;
  LockNewFile(next, scratch, scratchFile.Descriptor(), destination.name);
  if (Sys().rename(scratch.c_str(), destination.target.c_str()) != 0) {
    StopOnOsError(!CannotMoveThere(errno), destination.name, FileOp::kWrite);
    next.Close(scratchFile.Name());
    unused.RemoveNow(scratchFile.Name());
    return false;
  }
  saved = Saved::kCommitted;
  Descriptor oldLock(TakeOverLock(destination, next));
  unused.Keep();
  StopOnOsError(Sys().rename(destination.nextScratch.c_str(), scratch.c_str()) != 0, scratchFile.Name(),
                FileOp::kWrite);
  FlushFolderOf(destination.target, destination.name);
  if (FolderOf(destination.target) != destination.scratchFolder) {
    FlushFolder(destination.scratchFolder, scratchFile.Name());
  }
  closer.CloseLater(gameFile.Release(), oldLock.Release());
  return true;
}

// Way 2. False when no file can be made or renamed beside the real file.
bool ReplaceThroughNeighbour(RecordFile& gameFile, const RecordFile& scratchFile, const OldFile& old,
                             off_t newSize, const Destination& destination, ReplacedFileCloser& closer,
                             Saved& saved) {
  const std::string& name = destination.name;
  const std::string neighbour = destination.target + kNewFileSuffix;
  // One left by a run that stopped half-way was never put in place.
  if (Sys().unlink(neighbour.c_str()) != 0 && errno != ENOENT) {
    if (CannotMoveThere(errno)) return false;
    StopOnOsError(true, name, FileOp::kErase);
  }
  Descriptor out(Sys().open(neighbour.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.Get() < 0 && CannotMoveThere(errno)) return false;
  StopOnOsError(out.Get() < 0, name, FileOp::kCreate);
  RemoveUnlessKept unused(neighbour);
  Copier(scratchFile.Name(), name, destination.copyBufferBytes).Copy(scratchFile.Descriptor(), 0, out.Get(), 0, newSize);
  TakeAttributes(gameFile.Descriptor(), out.Get(), old, name);
  Flush(out.Get(), name);
  CollectionLock next;
  LockNewFile(next, neighbour, out.Get(), name);
  out.Close(name);
  if (Sys().rename(neighbour.c_str(), destination.target.c_str()) != 0) {
    StopOnOsError(!CannotMoveThere(errno), name, FileOp::kWrite);
    next.Close(name);
    unused.RemoveNow(name);
    return false;
  }
  saved = Saved::kCommitted;
  Descriptor oldLock(TakeOverLock(destination, next));
  unused.Keep();
  FlushFolderOf(destination.target, name);
  closer.CloseLater(gameFile.Release(), oldLock.Release());
  return true;
}

// Way 3. The scratch file is flushed, its name not yet: until the name is on disk too, a power
// cut during the copy could leave neither a whole collection nor the copy to finish it from.
void CopyBackUnderMark(const RecordFile& gameFile, const RecordFile& scratchFile, off_t newSize,
                       const Destination& destination, Saved& saved) {
  const std::string& name = destination.name;
  const int fd = gameFile.Descriptor();
  FlushFolderOf(scratchFile.NameOnDisk(), scratchFile.Name());
  // Before the mark, so that a full disk stops the rewrite before it is committed.
  ClaimSpace(fd, newSize, name);
  CopyMark mark;
  mark.what = CopyMark::What::kWholeFile;
  mark.bytes = newSize;
  CopyUnderMark(fd, scratchFile, mark, destination, saved);
}

}  // namespace

void CopyUnderMark(int intoFd, const RecordFile& scratchFile, CopyMark& mark, const Destination& destination,
                   Saved& saved) {
  const std::string& name = destination.name;
  RequireLockedFile(intoFd, destination);
  mark.from = destination.scratchFolder + "/" + BaseName(scratchFile.NameOnDisk());
  // Over the flushed scratch file, which is what the next run finds if this one stops.
  mark.hash = HashOfFile(scratchFile.Descriptor(), mark.ScratchBytes(), scratchFile.Name());
  bool placed = false;
  try {
    SetMark(intoFd, mark, destination.markFile, name, placed);
  } catch (const FileFailure&) {
    if (placed) saved = Saved::kCommittedCopyPending;
    throw;
  }
  saved = Saved::kCommittedCopyPending;
  CopyThenClearMark(intoFd, scratchFile.Descriptor(), mark, name, scratchFile.Name(), destination.copyBufferBytes);
  saved = Saved::kCommitted;
}

void ReplacedFileCloser::CloseLater(int fd, int lockFd) {
  Wait();
  const auto close = [fd, lockFd] {
    if (fd >= 0) Sys().close(fd);
    if (lockFd >= 0) Sys().close(lockFd);
  };
  if (fd < 0 && lockFd < 0) return;
  try {
    thread_ = StartHelperThread(close);
  } catch (...) {
    // No thread to be had: the change is made all the same, and the close happens here.
    close();
  }
}

void ReplacedFileCloser::Wait() {
  if (thread_.joinable()) thread_.join();
}

void PutInPlace(RecordFile& gameFile, RecordFile& scratchFile, const OldFile& old, off_t newSize,
                const Destination& destination, ReplacedFileCloser& closer, Saved& saved) {
  RequireLockedFile(gameFile.Descriptor(), destination);
  if (old.links <= 1) {
    if (RenameIntoPlace(gameFile, scratchFile, destination, closer, saved)) return;
    if (ReplaceThroughNeighbour(gameFile, scratchFile, old, newSize, destination, closer, saved)) return;
  }
  CopyBackUnderMark(gameFile, scratchFile, newSize, destination, saved);
}

}  // namespace cheatfolio
