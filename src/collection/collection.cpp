#include "collection/collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "db/copy_mark.h"
#include "db/file_owner.h"
#include "db/recovery.h"
#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "base/quoted_name.h"
#include "db/rewrite.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder == "." ? name : folder + "/" + name;
}

// The absolute path of an existing folder, its links resolved.
std::string RealPathOf(const std::string& path, const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(Sys().realpath(path.c_str(), nullptr), &std::free);
  StopOnOsError(resolved == nullptr, name, FileOp::kOpen);
  return resolved.get();
}

// Removes a file that only a stopped run can have left. One this user may not remove (a folder
// without write permission, a read-only file system) stays: it takes room, but no run reads it.
void RemoveLeftover(const std::string& path) {
  if (Sys().unlink(path.c_str()) == 0 || errno == ENOENT) return;
  StopOnOsError(errno != EACCES && errno != EPERM && errno != EROFS, path, FileOp::kErase);
}

}  // namespace

Collection::~Collection() { LetGo(); }

// What an opening left behind, through the calls it was made with: its helper threads and its
// locks.
void Collection::LetGo() {
  const UsingSystemCalls use(Calls());
  closer_.Wait();
  background_.Stop();
  names_.Forget();
  open_ = false;
  fileLock_.Release();
  locks_.clear();
  lockedFolders_.clear();
  notices_.clear();
}

void Collection::Open(const std::string& gameFile, const std::string& scratchFolder, Use use,
                      const SystemCallSeam& calls, std::size_t copyBufferBytes, std::source_location where) {
  if (copyBufferBytes == 0 || copyBufferBytes % kPageBytes != 0) {
    throw std::invalid_argument("a copy buffer that is no whole number of pages");
  }
  LetGo();
  calls_ = &calls;
  const UsingSystemCalls inUse(calls);
  try {
    destination_.name = ExistingNameFor(gameFile);
    real_ = ResolveFile(destination_.name);
    destination_.target = real_.path;
    destination_.fileLock = &fileLock_;
    scratchName_ = ExistingNameFor(InFolder(scratchFolder, kScratchFileName));
    destination_.scratchFolder = RealPathOf(scratchFolder, scratchFolder);
    destination_.nextScratch = InFolder(scratchFolder, std::string(kScratchFileName) + kNextScratchSuffix);
    destination_.markFile = ExistingNameFor(InFolder(scratchFolder, std::string(kScratchFileName) + kCopyMarkFileSuffix));
    destination_.copyBufferBytes = copyBufferBytes;
    LockFolderOf(destination_.target, true);
    LockFolderOf(destination_.scratchFolder + "/", false);
    RefuseUnlessRegular();
    LockRealFile();
    if (use == Use::kChange) RefuseAnotherUsersScratch();
    const RecoveryPlace place{destination_.name, real_, scratchName_,
                              destination_.scratchFolder + "/" + BaseName(scratchName_), destination_.markFile,
                              copyBufferBytes};
    if (use == Use::kClearMarks) {
      for (std::string& cleared : ClearMarks(place, notices_)) notices_.push_back(std::move(cleared));
    } else {
      FinishMarkedCopies(place, use == Use::kRead ? AfterCopy::kRemoveScratch : AfterCopy::kEmptyScratch, notices_);
    }
    if (use == Use::kChange) RemoveLeftovers();
    BindFiles(gameFile, scratchFolder, use);
  } catch (const std::bad_alloc&) {
    throw FileFailure(failure::kOutOfMemory, LocationOf(where), gameFile, FileOp::kOpen, ENOMEM);
  }
  open_ = true;
}

// From here on they are opened where the opening found them, not looked for again by name.
void Collection::BindFiles(const std::string& gameFile, const std::string& scratchFolder, Use use) {
  BindResolvedFile(gameFile_, gameFile, real_.path, use == Use::kRead ? FileAccess::kReadOnly : FileAccess::kReadWrite);
  BindResolvedFile(scratchFile_, InFolder(scratchFolder, kScratchFileName), scratchName_);
  if (real_.state == ResolvedFile::State::kExists) AcceptOwner(scratchFile_, real_.info.st_uid);
}

void Collection::LockFolderOf(const std::string& path, bool mayBeUnreadable) {
  const std::string folder = FolderOf(path);
  struct stat info {};
  StopOnOsError(Sys().lstat(folder.c_str(), &info) != 0, folder, FileOp::kLock);
  for (const auto& [device, inode] : lockedFolders_) {
    if (device == info.st_dev && inode == info.st_ino) return;
  }
  lockedFolders_.emplace_back(info.st_dev, info.st_ino);
  CollectionLock& lock = locks_.emplace_back();
  if (mayBeUnreadable) {
    LockCollectionWherePossible(lock, folder);
  } else {
    LockCollection(lock, folder);
  }
}

void Collection::RefuseUnlessRegular() const {
  if (real_.state == ResolvedFile::State::kMissing || S_ISREG(real_.info.st_mode)) return;
  RefuseFile(failure::kAccessDenied, destination_.name, FileOp::kOpen, "use",
             std::string("it is not a regular file but ") + KindOfFile(real_.info.st_mode) +
                 ", and a collection is a regular file of game records");
}

// The lock on the real file itself is what two folders holding hard links of one collection
// share. It is taken on a descriptor of its own, opened for reading without waiting; a file this
// user may not read stays unlocked (reading it fails in its place, as before).
void Collection::LockRealFile() {
  if (real_.state != ResolvedFile::State::kExists) return;
  const int fd = Sys().open(real_.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0 && errno == EACCES) return;
  StopOnOsError(fd < 0, destination_.name, FileOp::kLock);
  Descriptor guard(fd);
  struct stat info {};
  StopOnOsError(Sys().fstat(fd, &info) != 0, destination_.name, FileOp::kLock);
  guard.Release();
  if (!S_ISREG(info.st_mode) || info.st_ino != real_.info.st_ino || info.st_dev != real_.info.st_dev) {
    Sys().close(fd);
    RefuseFile(failure::kAccessDenied, destination_.name, FileOp::kOpen, "use",
               "another program put a new file in its place while this one opened it");
  }
  real_.info = info;
  LockOpenFile(fileLock_, fd, destination_.name);
}

// Before any byte of the collection goes into it.
void Collection::RefuseAnotherUsersScratch() const {
  struct stat info {};
  if (Sys().lstat(scratchName_.c_str(), &info) != 0) return;
  const std::optional<uid_t> owner =
      real_.state == ResolvedFile::State::kExists ? std::optional<uid_t>(real_.info.st_uid) : std::nullopt;
  if (OwnedByUs(info.st_uid, owner)) return;
  RefuseFile(failure::kAccessDenied, scratchName_, FileOp::kCreate, "write the collection into",
             "it belongs to another user, " + OwnerText(info.st_uid) + "; remove it, or ask its owner to");
}

void Collection::RemoveLeftovers() const {
  RemoveLeftover(destination_.target + kNewFileSuffix);
  RemoveLeftover(destination_.nextScratch);
  RemoveLeftover(destination_.markFile + kPartialMarkSuffix);
}

template <typename Step>
void Collection::RunChange(Step step) {
  if (!open_) throw std::logic_error("a change of a collection that was not opened");
  const UsingSystemCalls use(Calls());
  closer_.Wait();
  Saved saved = Saved::kNotCommitted;
  const Rewriting how{destination_, closer_, saved};
  try {
    step(how);
  } catch (FileFailure& failure) {
    names_.Forget();
    EndFailedChange(failure, saved);
    throw;
  } catch (const std::bad_alloc&) {
    names_.Forget();
    FileFailure failure(failure::kOutOfMemory, LocationOf(std::source_location::current()), destination_.name,
                        FileOp::kWrite, ENOMEM);
    EndFailedChange(failure, saved);
    throw failure;
  }
}

// What a failed change leaves, by how far it came: one that was not committed gives the room of
// its copy back; one that was says so in the failure's sentence, and where its copy still waits
// in the scratch file.
void Collection::EndFailedChange(FileFailure& failure, Saved saved) const {
  switch (saved) {
    case Saved::kNotCommitted:
      // The copy will never be used, and on a full disk it keeps the room the user needs. The
      // scratch file is open from its creation until the change is made.
      if (scratchFile_.IsOpen()) Sys().ftruncate(scratchFile_.Descriptor(), 0);
      break;
    case Saved::kCommitted:
      failure.AddNote(QuotedName(destination_.name) + " already holds the change, but it may not be on the disk yet.");
      break;
    case Saved::kCommittedCopyPending:
      failure.AddNote("The change is kept in " + QuotedName(scratchFile_.Name()) + ", and the next run on " +
                      QuotedName(destination_.name) + " finishes copying it there: keep that file.");
      break;
  }
}

template <typename Step, typename Upkeep>
void Collection::RunIndexedChange(Step step, Upkeep upkeep) {
  RunChange([&](const Rewriting& how) {
    OpenRecordFile(gameFile_);
    step(how, Names());
    upkeep(names_);
    StampNamesWithChangedFile();
  });
}

// The index takes the stamp of the file the change made. Nothing is reported: the change is
// made, and an index that holds the names of no file is made again by the next lookup.
void Collection::StampNamesWithChangedFile() {
  struct stat info {};
  if (Sys().lstat(destination_.target.c_str(), &info) == 0) {
    names_.SetFileStamp(info);
  } else {
    names_.Forget();
  }
}

namespace {

// Where an insert puts a name: in front of the first record, in file order, whose name is
// greater, or last when none is.
void InsertName(NameIndex& names, const Line78& name) { names.Insert(names.FirstAbove(name).value_or(names.Count()), name); }

bool HoldsRecord(const NameIndex& names, RecordNumber position) { return position >= 0 && position < names.Count(); }

}  // namespace

void Collection::InsertGame(const GameRecord& record) {
  RunIndexedChange([&](const Rewriting& how, const NameIndex&) { InsertInOrder(gameFile_, scratchFile_, record, how); },
                   [&](NameIndex& names) { InsertName(names, record.Name); });
}

void Collection::RemoveGame(RecordNumber position) {
  RunIndexedChange(
      [&](const Rewriting& how, const NameIndex&) { RemoveRecordAt(gameFile_, scratchFile_, position, how); },
      [&](NameIndex& names) {
        if (HoldsRecord(names, position)) names.Remove(position);
      });
}

// Either way the collection ends as the removal and then the insert make it, and so does the
// index.
void Collection::ReplaceGame(RecordNumber position, const GameRecord& record) {
  RunIndexedChange(
      [&](const Rewriting& how, const NameIndex& names) {
        if (names.KeepsPlace(position, record.Name)) {
          ReplaceRecordInPlace(gameFile_, scratchFile_, position, record, how);
        } else {
          ReplaceRecordAt(gameFile_, scratchFile_, position, record, how);
        }
      },
      [&](NameIndex& names) {
        if (HoldsRecord(names, position)) names.Remove(position);
        InsertName(names, record.Name);
      });
}

// The collection tool's change, which no lookup follows: the index is made again if one is.
void Collection::ReplaceAllGames(const RecordSource& next) {
  RunChange([&](const Rewriting& how) { ReplaceCollection(gameFile_, scratchFile_, next, how); });
  names_.Forget();
}

const NameIndex& Collection::Names() {
  const UsingSystemCalls use(Calls());
  background_.Finish(names_);
  struct stat info {};
  StopOnOsError(Sys().fstat(gameFile_.Descriptor(), &info) != 0, gameFile_.Name(), FileOp::kRead);
  if (!names_.HoldsNamesOf(info)) names_.Build(gameFile_.Descriptor(), info, gameFile_.Name());
  return names_;
}

void Collection::IndexInBackground() {
  if (!open_) throw std::logic_error("the names of a collection that was not opened");
  const UsingSystemCalls use(Calls());
  background_.Start(destination_.target, destination_.name);
}

}  // namespace cheatfolio
