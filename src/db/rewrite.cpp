#include "db/rewrite.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <source_location>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/system_calls.h"

namespace cheatfolio {

namespace {

constexpr off_t kRecordBytes = static_cast<off_t>(kRecordSize);
// An insert reads the records in front of its place this many at a time (about 1 MB per read).
constexpr RecordNumber kScanRecords = 240;
// The buffer of the copy where the kernel cannot copy from file to file itself, or should not:
// a whole number of pages.
constexpr off_t kCopyBufferBytes = off_t{1} << 20;
constexpr off_t kPageBytes = 4096;
// The most one copy_file_range is asked for; the kernel moves a little less than 2 GB at most.
constexpr off_t kMostPerKernelCopy = off_t{1} << 30;
// Beside the collection's real file, where the scratch file cannot be moved into its place.
constexpr const char* kNeighbourSuffix = ".cheatfolio-new";

// A descriptor opened here. An exception passing by closes it unchecked (the rewrite has failed
// already); the normal path closes it with Close, which checks.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) Sys().close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  void Close(const std::string& name, std::source_location where = std::source_location::current()) {
    const int fd = fd_;
    fd_ = -1;
    StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, name, FileOp::kClose, false, where);
  }

 private:
  int fd_;
};

// Removes a half-built file when the rewrite stops before the file is put in place.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(std::string path) : path_(std::move(path)) {}
  ~RemoveUnlessKept() {
    if (!kept_) Sys().unlink(path_.c_str());
  }
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

// The collection as it was when the rewrite began.
struct OldFile {
  off_t size;
  mode_t mode;
  uid_t owner;
  gid_t group;
};

constexpr RecordNumber kNoRecord = -1;

// What a rewrite changes, in record numbers of the old file.
struct Change {
  RecordNumber removed = kNoRecord;
  const GameRecord* inserted = nullptr;
  RecordNumber insertBefore = 0;  // the old file's record count puts the new record last
};

// One piece of the new collection: a run of the old file's bytes, or the new record.
struct Piece {
  bool newRecord;
  off_t from;
  off_t length;
};

void ReadExactly(int fd, unsigned char* buffer, std::size_t size, off_t offset,
                 const std::string& name) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = Sys().pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    StopOnOsError(n < 0, name, FileOp::kRead);
    // The file has become shorter than it was when the rewrite began.
    if (n == 0) StopOnFileError(failure::kDamagedFile, name, FileOp::kRead);
    done += static_cast<std::size_t>(n);
  }
}

void WriteExactly(int fd, const void* buffer, std::size_t size, off_t offset,
                  const std::string& name) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = Sys().pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    StopOnOsError(n < 0, name, FileOp::kWrite);  // ENOSPC, EDQUOT and EFBIG give kDiskFull
    if (n == 0) StopOnFileError(failure::kDiskFull, name, FileOp::kWrite);
    done += static_cast<std::size_t>(n);
  }
}

// The errors by which copy_file_range says that it cannot copy between these two files (another
// file system, an old kernel, a file system without the operation), not that the copy failed.
bool KernelCannotCopy(int osError) {
  return osError == EXDEV || osError == ENOSYS || osError == EINVAL || osError == EOPNOTSUPP;
}

// Copies runs of bytes from file to file inside the kernel where it can (on a file system that
// shares blocks this costs almost nothing), otherwise through one fixed buffer. Behind an
// inserted or a removed record the bytes move by a record, which is not a whole number of pages:
// no file system can share blocks there, and a kernel copy then writes every page in two parts,
// which ext4 takes a quarter longer to write back (and to copy) than whole pages. Such runs go
// through the buffer, whose writes end on page boundaries of the target.
class Copier {
 public:
  Copier(std::string sourceName, std::string targetName)
      : sourceName_(std::move(sourceName)), targetName_(std::move(targetName)) {}

  void Copy(int in, off_t from, int out, off_t to, off_t length) {
    const bool pagesMatch = from % kPageBytes == to % kPageBytes;
    while (length > 0) {
      const off_t moved = inKernel_ && pagesMatch ? CopyInKernel(in, from, out, to, length)
                                                  : CopyThroughBuffer(in, from, out, to, length);
      from += moved;
      to += moved;
      length -= moved;
    }
  }

 private:
  off_t CopyInKernel(int in, off_t from, int out, off_t to, off_t length) {
    off_t inOffset = from;
    off_t outOffset = to;
    const ssize_t n = Sys().copy_file_range(
        in, &inOffset, out, &outOffset, static_cast<std::size_t>(std::min(length, kMostPerKernelCopy)), 0);
    if (n > 0) return static_cast<off_t>(n);
    if (n < 0 && errno == EINTR) return 0;
    // A zero before the end: some file systems answer so where they cannot copy. The buffer
    // copy then tells whether the source really ended early.
    if (n == 0 || KernelCannotCopy(errno)) {
      inKernel_ = false;
      return 0;
    }
    StopOnOsError(true, targetName_, FileOp::kWrite);
    return 0;
  }

  off_t CopyThroughBuffer(int in, off_t from, int out, off_t to, off_t length) {
    buffer_.resize(static_cast<std::size_t>(kCopyBufferBytes));
    const off_t toBufferEdge = kCopyBufferBytes - to % kCopyBufferBytes;  // a page edge of the target
    const auto size = static_cast<std::size_t>(std::min(length, toBufferEdge));
    ReadExactly(in, buffer_.data(), size, from, sourceName_);
    WriteExactly(out, buffer_.data(), size, to, targetName_);
    return static_cast<off_t>(size);
  }

  std::string sourceName_;
  std::string targetName_;
  bool inKernel_ = true;
  std::vector<unsigned char> buffer_;
};

OldFile Describe(const RecordFile& gameFile) {
  struct stat info {};
  StopOnOsError(Sys().fstat(gameFile.Descriptor(), &info) != 0, gameFile.Name(), FileOp::kRead);
  return {info.st_size, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

// The collection's length must be whole records: a rewrite never turns a damaged file into a
// silently shortened one.
OldFile Inspect(const RecordFile& gameFile) {
  const OldFile old = Describe(gameFile);
  if (old.size % kRecordBytes != 0) {
    StopOnFileError(failure::kDamagedFile, gameFile.Name(), FileOp::kRead);
  }
  return old;
}

// Copies the old file's records in front of the new record's place to the scratch file (at
// `at`, leaving out the removed one), looking at each name as it passes: the bytes that are
// read to find the place are the bytes written, so the records in front of it are read once.
// Gives the old record number of the place: the first record, in file order and leaving out the
// removed one, whose Name compares greater than `name`; the record count when there is none.
RecordNumber CopyUpToPlace(const RecordFile& gameFile, const RecordFile& scratchFile, RecordNumber count,
                           const Change& change, const Line78& name, off_t& at) {
  std::vector<unsigned char> chunk(static_cast<std::size_t>(kScanRecords) * kRecordSize);
  const auto put = [&](RecordNumber from, RecordNumber to) {  // records of the chunk, [from, to)
    if (to <= from) return;
    const auto bytes = static_cast<std::size_t>(to - from) * kRecordSize;
    WriteExactly(scratchFile.Descriptor(), chunk.data() + static_cast<std::size_t>(from) * kRecordSize, bytes, at,
                 scratchFile.Name());
    at += static_cast<off_t>(bytes);
  };
  for (RecordNumber first = 0; first < count; first += kScanRecords) {
    const RecordNumber records = std::min(kScanRecords, count - first);
    ReadExactly(gameFile.Descriptor(), chunk.data(), static_cast<std::size_t>(records) * kRecordSize,
                first * kRecordBytes, gameFile.Name());
    RecordNumber place = records;
    for (RecordNumber i = 0; i < records && place == records; ++i) {
      if (change.removed == first + i) continue;
      Line78 candidate;
      std::memcpy(&candidate, chunk.data() + static_cast<std::size_t>(i) * kRecordSize, sizeof candidate);
      if (CompareNames(candidate, name) == Order::kGreater) place = i;
    }
    const RecordNumber removed = change.removed - first;
    if (removed >= 0 && removed < place) {
      put(0, removed);
      put(removed + 1, place);
    } else {
      put(0, place);
    }
    if (place < records) return first + place;
  }
  return count;
}

// The new collection as runs of the old file around the removed record and the new one.
std::vector<Piece> PlanPieces(RecordNumber count, const Change& change) {
  std::vector<RecordNumber> cuts = {0, count};
  if (change.removed != kNoRecord) {
    cuts.push_back(change.removed);
    cuts.push_back(change.removed + 1);
  }
  if (change.inserted != nullptr) cuts.push_back(change.insertBefore);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const RecordNumber at = cuts[i];
    if (change.inserted != nullptr && at == change.insertBefore) pieces.push_back({true, 0, kRecordBytes});
    if (i + 1 == cuts.size()) break;
    if (change.removed == at) continue;
    pieces.push_back({false, at * kRecordBytes, (cuts[i + 1] - at) * kRecordBytes});
  }
  return pieces;
}

// The scratch file is made anew rather than truncated: a "Deter.pee" that is a link (symbolic
// or hard) to another file must not have that file overwritten, nor be moved in place itself.
void CreateScratchAnew(RecordFile& scratchFile) {
  const std::string existing = ExistingNameFor(scratchFile.Name());
  StopOnOsError(Sys().unlink(existing.c_str()) != 0 && errno != ENOENT, scratchFile.Name(), FileOp::kErase);
  CreateRecordFile(scratchFile);
}

// The new file gets the old one's permission bits and, as far as this user may, its owner and
// group. Not being allowed to give a file away is no failure; the old mode always is kept.
void TakeOwnerAndMode(int fd, const OldFile& old, const std::string& name) {
  struct stat now {};
  StopOnOsError(Sys().fstat(fd, &now) != 0, name, FileOp::kWrite);
  if (now.st_uid != old.owner || now.st_gid != old.group) {
    if (Sys().fchown(fd, old.owner, old.group) != 0) Sys().fchown(fd, static_cast<uid_t>(-1), old.group);
  }
  // After fchown, which may clear the set-user and set-group bits.
  StopOnOsError(Sys().fchmod(fd, old.mode) != 0, name, FileOp::kWrite);
}

void Flush(int fd, const std::string& name) {
  // Once fsync has reported an error the pages may be marked clean: a second fsync could
  // succeed without the data being on disk, so an error is final.
  StopOnOsError(Sys().fsync(fd) != 0, name, FileOp::kWrite);
}

// A rename is atomic at once, but on disk only when the folder that holds the new entry is.
void FlushFolderOf(const std::string& path, const std::string& name) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  Descriptor dir(Sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  StopOnOsError(dir.Get() < 0, name, FileOp::kWrite);
  Flush(dir.Get(), name);
  dir.Close(name);
}

// Puts the built scratch file on disk with the old collection's owner and mode, and closes it.
void FinishScratch(RecordFile& scratchFile, const OldFile& old) {
  TakeOwnerAndMode(scratchFile.Descriptor(), old, scratchFile.Name());
  Flush(scratchFile.Descriptor(), scratchFile.Name());
  CloseRecordFile(scratchFile);
}

// Builds the new collection in a fresh scratch file and puts it on disk; the scratch file is
// closed on return. An insert finds its place by copying the records in front of it; the
// rest is copied inside the kernel where it can be.
off_t BuildScratch(RecordFile& gameFile, RecordFile& scratchFile, const OldFile& old, Change change) {
  CreateScratchAnew(scratchFile);
  const int out = scratchFile.Descriptor();
  const RecordNumber count = old.size / kRecordBytes;
  off_t at = 0;
  if (change.inserted != nullptr) {
    change.insertBefore = CopyUpToPlace(gameFile, scratchFile, count, change, change.inserted->Name, at);
  }
  const off_t copiedUpTo = change.inserted != nullptr ? change.insertBefore * kRecordBytes : 0;
  const GameRecord* record = change.inserted;
  Copier copier(gameFile.Name(), scratchFile.Name());
  for (const Piece& piece : PlanPieces(count, change)) {
    if (!piece.newRecord && piece.from < copiedUpTo) continue;
    if (piece.newRecord) {
      WriteExactly(out, record, kRecordSize, at, scratchFile.Name());
    } else {
      copier.Copy(gameFile.Descriptor(), piece.from, out, at, piece.length);
    }
    at += piece.length;
  }
  FinishScratch(scratchFile, old);
  return at;
}

// Builds the new collection from the records of `next`, a batch of them at a time.
off_t BuildScratchFrom(RecordFile& scratchFile, const OldFile& old, const RecordSource& next) {
  CreateScratchAnew(scratchFile);
  std::vector<GameRecord> batch(static_cast<std::size_t>(kScanRecords));
  off_t at = 0;
  bool more = true;
  while (more) {
    std::size_t filled = 0;
    while (filled < batch.size() && (more = next(batch[filled]))) ++filled;
    WriteExactly(scratchFile.Descriptor(), batch.data(), filled * kRecordSize, at, scratchFile.Name());
    at += static_cast<off_t>(filled) * kRecordBytes;
  }
  FinishScratch(scratchFile, old);
  return at;
}

// The file whose place the new collection takes: the collection itself, or the file its
// symbolic link leads to, so that the link stays a link.
std::string ResolvedTarget(const RecordFile& gameFile) {
  const std::string& path = gameFile.NameOnDisk();
  struct stat info {};
  StopOnOsError(Sys().lstat(path.c_str(), &info) != 0, gameFile.Name(), FileOp::kOpen);
  if (!S_ISLNK(info.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> resolved(Sys().realpath(path.c_str(), nullptr), &std::free);
  StopOnOsError(resolved == nullptr, gameFile.Name(), FileOp::kOpen);
  return resolved.get();
}

// The errors by which a rename says that no file can be moved into that place: another file
// system (a link that leads off this one), a folder this user may not write, a mount point.
bool CannotMoveThere(int osError) {
  return osError == EXDEV || osError == EACCES || osError == EPERM || osError == EBUSY;
}

// Where the scratch file cannot be moved into the collection's place, a copy of it is built
// beside the collection, flushed and renamed over it: as atomic as the direct way, at the cost
// of one more copy. False when no file can be made or renamed there either.
bool ReplaceThroughNeighbour(const std::string& target, const RecordFile& gameFile,
                             const RecordFile& scratchFile, const OldFile& old, off_t newSize) {
  const std::string& name = gameFile.Name();
  const std::string neighbour = target + kNeighbourSuffix;
  // One left by a run that stopped half-way was never put in place.
  if (Sys().unlink(neighbour.c_str()) != 0 && errno != ENOENT) {
    if (CannotMoveThere(errno)) return false;
    StopOnOsError(true, name, FileOp::kErase);
  }
  Descriptor out(Sys().open(neighbour.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.Get() < 0 && CannotMoveThere(errno)) return false;
  StopOnOsError(out.Get() < 0, name, FileOp::kCreate);
  RemoveUnlessKept cleanup(neighbour);
  Descriptor in(Sys().open(scratchFile.NameOnDisk().c_str(), O_RDONLY | O_CLOEXEC, 0));
  StopOnOsError(in.Get() < 0, scratchFile.Name(), FileOp::kOpen);
  Copier(scratchFile.Name(), name).Copy(in.Get(), 0, out.Get(), 0, newSize);
  in.Close(scratchFile.Name());
  TakeOwnerAndMode(out.Get(), old, name);
  Flush(out.Get(), name);
  out.Close(name);
  if (Sys().rename(neighbour.c_str(), target.c_str()) != 0) {
    if (CannotMoveThere(errno)) return false;
    StopOnOsError(true, name, FileOp::kWrite);
  }
  cleanup.Keep();
  FlushFolderOf(target, name);
  return true;
}

// The last resort, where no new file can take the collection's place (its folder may not be
// written, or it is a mount point): the flushed scratch file is copied over the collection's
// own bytes. During that copy the collection is not whole, but the scratch file holds the
// complete new collection on disk, and it is emptied only after the copy is on disk too.
void CopyBackInPlace(RecordFile& gameFile, const RecordFile& scratchFile, off_t newSize) {
  const std::string& name = gameFile.Name();
  const int fd = gameFile.Descriptor();
  // The scratch file was flushed, its name not yet: until the name is on disk too, a power cut
  // during the copy could leave neither a whole collection nor the scratch copy.
  FlushFolderOf(scratchFile.NameOnDisk(), scratchFile.Name());
  // Claim the space first, so that a full disk stops the rewrite before a byte is changed.
  if (newSize > 0 && Sys().fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0) {
    StopOnOsError(errno != EOPNOTSUPP && errno != ENOSYS, name, FileOp::kWrite);
  }
  Descriptor in(Sys().open(scratchFile.NameOnDisk().c_str(), O_RDONLY | O_CLOEXEC, 0));
  StopOnOsError(in.Get() < 0, scratchFile.Name(), FileOp::kOpen);
  Copier(scratchFile.Name(), name).Copy(in.Get(), 0, fd, 0, newSize);
  StopOnOsError(Sys().ftruncate(fd, newSize) != 0, name, FileOp::kWrite);
  Flush(fd, name);
  in.Close(scratchFile.Name());
}

// Once the new collection has taken its place (and the folder is on disk), the old one is a
// file without a name that only gameFile holds open: closing it gives its blocks back. Some
// file systems do that slowly and before close returns: ext4 without a journal and mounted with
// online discard discards every freed block there (60 to 90 ms for a full collection). Nothing
// depends on when that happens, so gameFile is closed (checked) while a second descriptor keeps
// the old file, and a helper thread closes that one, the last, away from the user's wait.
// Without a second descriptor or a thread the close simply happens here. The thread starts with
// every signal blocked, so Ctrl-C, a resize or a stop still reach the program's own thread.
void LetGoOfReplaced(RecordFile& gameFile) {
  const int last = ::fcntl(gameFile.Descriptor(), F_DUPFD_CLOEXEC, 0);
  CloseRecordFile(gameFile);
  if (last < 0) return;
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    std::thread([last] { ::close(last); }).detach();
  } catch (const std::system_error&) {
    ::close(last);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Leaves gameFile closed when the new collection was renamed into place, open on it when it
// was copied over the old bytes.
void PutInPlace(RecordFile& gameFile, const RecordFile& scratchFile, const OldFile& old, off_t newSize) {
  const std::string target = ResolvedTarget(gameFile);
  if (Sys().rename(scratchFile.NameOnDisk().c_str(), target.c_str()) == 0) {
    FlushFolderOf(target, gameFile.Name());
    LetGoOfReplaced(gameFile);
    return;
  }
  if (!CannotMoveThere(errno)) StopOnOsError(true, gameFile.Name(), FileOp::kWrite);
  if (ReplaceThroughNeighbour(target, gameFile, scratchFile, old, newSize)) {
    LetGoOfReplaced(gameFile);
    return;
  }
  CopyBackInPlace(gameFile, scratchFile, newSize);
}

// Leaves gameFile closed or open (on the collection unchanged when there is nothing to do, on
// the new one when it was copied in place) and the scratch file closed.
void Rewrite(RecordFile& gameFile, RecordFile& scratchFile, Change change) {
  OpenRecordFile(gameFile);
  if (scratchFile.IsOpen()) CloseRecordFile(scratchFile);
  const OldFile old = Inspect(gameFile);
  const RecordNumber count = old.size / kRecordBytes;
  if (change.removed < 0 || change.removed >= count) change.removed = kNoRecord;
  if (change.removed == kNoRecord && change.inserted == nullptr) return;
  const off_t newSize = BuildScratch(gameFile, scratchFile, old, change);
  PutInPlace(gameFile, scratchFile, old, newSize);
}

void CloseBothWithScratchEmpty(RecordFile& gameFile, RecordFile& scratchFile) {
  if (gameFile.IsOpen()) CloseRecordFile(gameFile);
  CreateRecordFile(scratchFile);
  CloseRecordFile(scratchFile);
}

}  // namespace

void InsertInOrder(RecordFile& gameFile, RecordFile& scratchFile, const GameRecord& record) {
  Rewrite(gameFile, scratchFile, {.removed = kNoRecord, .inserted = &record});
  CloseBothWithScratchEmpty(gameFile, scratchFile);
}

void RemoveRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position) {
  Rewrite(gameFile, scratchFile, {.removed = position, .inserted = nullptr});
  OpenRecordFile(gameFile);
  SeekRecord(gameFile, RecordCount(gameFile));
  CreateRecordFile(scratchFile);
}

void ReplaceCollection(RecordFile& gameFile, RecordFile& scratchFile, const RecordSource& next) {
  OpenRecordFile(gameFile);
  if (scratchFile.IsOpen()) CloseRecordFile(scratchFile);
  const OldFile old = Describe(gameFile);
  const off_t newSize = BuildScratchFrom(scratchFile, old, next);
  PutInPlace(gameFile, scratchFile, old, newSize);
  CloseBothWithScratchEmpty(gameFile, scratchFile);
}

void ReplaceRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position,
                     const GameRecord& record) {
  Rewrite(gameFile, scratchFile, {.removed = position, .inserted = &record});
  CloseBothWithScratchEmpty(gameFile, scratchFile);
}

}  // namespace cheatfolio
