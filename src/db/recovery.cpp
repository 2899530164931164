#include "db/recovery.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "db/copy_mark.h"
#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_owner.h"
#include "db/game_record.h"
#include "base/quoted_name.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

// A mark is a few short lines and a path: anything longer is not one.
constexpr std::size_t kMostMarkBytes = 3 * 4096;
// Where a plain file is expected, nothing may wait (a FIFO, a device) or become the terminal.
constexpr int kPlainRead = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

struct FoundMark {
  CopyMark mark;
  std::string where;  // "its attribute user.cheatfolio.copy", or the mark file's name quoted
};

std::optional<uid_t> RealFileOwner(const RecoveryPlace& place) {
  if (place.real.state != ResolvedFile::State::kExists) return std::nullopt;
  return place.real.info.st_uid;
}

// The errors by which a file says it carries no mark attribute: none set, a file system that
// keeps none, or no file.
bool CarriesNoAttribute(int osError) { return osError == ENODATA || osError == ENOTSUP || osError == ENOENT; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string AttributeWhere() { return std::string("its attribute ") + kCopyMarkAttribute; }

// What a run says of a mark file of another user, which it leaves alone.
std::string LeftAlone(const std::string& markFile, uid_t owner) {
  return "left " + QuotedName(markFile) + " alone: it belongs to another user, " + OwnerText(owner) +
         ", so it is no mark of this collection.";
}

std::string HowToClear(const RecoveryPlace& place) {
  return "clear the mark with cheatfolio-tool clear-mark " + QuotedName(place.name) + ", which keeps " +
         QuotedName(place.scratchName);
}

// Only a file named as a scratch file is: a mark's other paths are named nowhere, read by nothing.
bool NamedScratchMayBeRead(const std::string& path) { return ::strcasecmp(BaseName(path).c_str(), kScratchFileName) == 0; }

// Rule of every mark that proves nothing: nothing is written, and the run ends, since the
// collection may be half copied. `found` says what was found; the change may be in this run's
// scratch file or in the one the mark names.
[[noreturn]] void LeaveMarkAlone(const RecoveryPlace& place, const std::string& found, const std::string& named = "") {
  std::string where = QuotedName(place.scratchName);
  const bool two = !named.empty() && named != place.scratchPath && NamedScratchMayBeRead(named);
  if (two) where += " or in " + QuotedName(named);
  RefuseFile(failure::kDamagedFile, place.name, FileOp::kRead, "use",
             found + "; nothing was written, and " + QuotedName(place.name) +
                 " may be half copied: the change may be in " + where + "; keep " + (two ? "them" : "it") +
                 ", and once you have looked at " + (two ? "them" : "it") + ", " + HowToClear(place));
}

[[noreturn]] void UnreadableMark(const RecoveryPlace& place, const std::string& where, const std::string& what) {
  LeaveMarkAlone(place, "it carries a mark of an unfinished copy (" + where + ") " + what);
}

std::optional<FoundMark> MarkOnFile(const RecoveryPlace& place) {
  if (place.real.state != ResolvedFile::State::kExists) return std::nullopt;
  std::string text(kMostMarkBytes, '\0');
  const ssize_t got = Sys().lgetxattr(place.real.path.c_str(), kCopyMarkAttribute, text.data(), text.size());
  if (got < 0 && CarriesNoAttribute(errno)) return std::nullopt;
  if (got < 0 && errno == ERANGE) UnreadableMark(place, AttributeWhere(), "that is too long to be one");
  StopOnOsError(got < 0, place.name, FileOp::kRead);
  text.resize(static_cast<std::size_t>(got));
  std::optional<CopyMark> mark = ParseMark(text);
  // On the file itself a mark names no inode: it travels with the file's copies, whose own
  // scratch files finish them.
  if (!mark || mark->forInode) UnreadableMark(place, AttributeWhere(), "that is not one this program writes");
  return FoundMark{std::move(*mark), AttributeWhere()};
}

// The mark file beside this run's scratch file, where it is the user's own. One of another user
// is no mark of this collection: it is left alone, and said so.
std::optional<FoundMark> MarkInFile(const RecoveryPlace& place, std::vector<std::string>& notices) {
  const std::string& path = place.markFile;
  const std::string where = QuotedName(path);
  struct stat info {};
  if (Sys().lstat(path.c_str(), &info) != 0) {
    StopOnOsError(errno != ENOENT, path, FileOp::kOpen);
    return std::nullopt;
  }
  if (!OwnedByUs(info.st_uid, RealFileOwner(place))) {
    notices.push_back(LeftAlone(path, info.st_uid));
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    UnreadableMark(place, where, std::string("that is ") + KindOfFile(info.st_mode) + ", not a mark");
  }
  Descriptor in(Sys().open(path.c_str(), kPlainRead, 0));
  StopOnOsError(in.Get() < 0, path, FileOp::kOpen);
  struct stat opened {};
  StopOnOsError(Sys().fstat(in.Get(), &opened) != 0, path, FileOp::kOpen);
  if (!SameFile(info, opened) || !S_ISREG(opened.st_mode)) UnreadableMark(place, where, "that changed as it was read");
  std::string text(kMostMarkBytes + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    const ssize_t n = Sys().pread(in.Get(), text.data() + have, text.size() - have, static_cast<off_t>(have));
    StopOnOsError(n < 0, path, FileOp::kRead);
    if (n == 0 || (have += static_cast<std::size_t>(n)) == text.size()) break;
  }
  in.Close(path);
  text.resize(have);
  std::optional<CopyMark> mark = ParseMark(text);
  // Beside the scratch file a mark names the real file it is for.
  if (!mark || (mark->version >= 2 && !mark->forInode)) {
    UnreadableMark(place, where, "that is not one this program writes");
  }
  mark->markFile = path;
  return FoundMark{std::move(*mark), where};
}

// A scratch file at `path`, open for reading, where it holds what the mark records; -1 where it
// does not. A file that is not a regular one is looked at, never opened.
int OpenProving(const std::string& path, const CopyMark& mark, const RecoveryPlace& place) {
  struct stat info {};
  const auto holds = [&](const struct stat& file) {
    return S_ISREG(file.st_mode) && file.st_nlink == 1 && OwnedByUs(file.st_uid, RealFileOwner(place)) &&
           file.st_size == mark.ScratchBytes();
  };
  if (Sys().lstat(path.c_str(), &info) != 0 || !holds(info)) return -1;
  Descriptor in(Sys().open(path.c_str(), kPlainRead, 0));
  struct stat opened {};
  if (in.Get() < 0 || Sys().fstat(in.Get(), &opened) != 0 || !SameFile(info, opened) || !holds(opened)) return -1;
  if (mark.version >= 2 && HashOfFile(in.Get(), mark.ScratchBytes(), path) != mark.hash) return -1;
  return in.Release();
}

// What a one-record copy writes must be a record the collection holds.
bool FitsTheCollection(const CopyMark& mark, const RecoveryPlace& place) {
  if (mark.what != CopyMark::What::kOneRecord) return true;
  const auto end = (mark.record + 1) * static_cast<std::int64_t>(kRecordSize);
  return place.real.state == ResolvedFile::State::kExists && end <= place.real.info.st_size;
}

struct Source {
  int fd = -1;
  bool own = false;
};

// The scratch file that proves the mark, or the end of the run.
Source ProvingSource(const FoundMark& found, const RecoveryPlace& place) {
  const CopyMark& mark = found.mark;
  if (mark.version == 1) {
    // 1.1.0's marks hold no hash: only a mark of exactly this collection and this run's scratch
    // file, of that file's size, is believed.
    const int fd = mark.into == place.real.path && mark.from == place.scratchPath && FitsTheCollection(mark, place)
                       ? OpenProving(place.scratchPath, mark, place)
                       : -1;
    if (fd >= 0) return {fd, true};
    LeaveMarkAlone(place,
                   "it carries the mark of an unfinished copy of version 1.1.0 (" + found.where +
                       ") that names other files, or another size, than this collection's",
                   mark.from);
  }
  if (mark.forInode && (place.real.state != ResolvedFile::State::kExists ||
                        *mark.forInode != static_cast<std::uint64_t>(place.real.info.st_ino))) {
    LeaveMarkAlone(place, "the mark of an unfinished copy in " + found.where + " is for another file (inode " +
                              std::to_string(*mark.forInode) + "), as in a copy of the folder it was made in");
  }
  if (FitsTheCollection(mark, place)) {
    if (const int fd = OpenProving(place.scratchPath, mark, place); fd >= 0) return {fd, true};
    if (mark.from != place.scratchPath && NamedScratchMayBeRead(mark.from)) {
      if (const int fd = OpenProving(mark.from, mark, place); fd >= 0) return {fd, false};
    }
  }
  LeaveMarkAlone(place,
                 "it carries the mark of an unfinished copy (" + found.where +
                     "), and no scratch file holds the copy it records",
                 mark.from);
}

// This collection's real file, open for writing: the file the collection resolved to, or none.
int OpenRealFileToWrite(const RecoveryPlace& place) {
  const int fd = Sys().open(place.real.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  StopOnOsError(fd < 0, place.name, FileOp::kOpen);
  Descriptor file(fd);
  struct stat info {};
  StopOnOsError(Sys().fstat(fd, &info) != 0, place.name, FileOp::kOpen);
  if (!SameFile(info, place.real.info)) {
    RefuseFile(failure::kAccessDenied, place.name, FileOp::kWrite, "finish the copy into",
               "another program put a new file in its place while this one used it");
  }
  return file.Release();
}

// This run's scratch file, once a copy from it is finished, as far as it is still the file the
// copy came from. Nothing is reported: the copy is finished, which is what counts.
void SettleOwnScratch(const RecoveryPlace& place, int fd, AfterCopy after) {
  struct stat copied {};
  struct stat now {};
  if (Sys().fstat(fd, &copied) != 0 || Sys().lstat(place.scratchPath.c_str(), &now) != 0 || !SameFile(copied, now)) {
    return;
  }
  if (after == AfterCopy::kRemoveScratch) {
    Sys().unlink(place.scratchPath.c_str());
    return;
  }
  const int out = Sys().open(place.scratchPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (out < 0) return;
  struct stat opened {};
  if (Sys().fstat(out, &opened) == 0 && SameFile(copied, opened)) Sys().ftruncate(out, 0);
  Sys().close(out);
}

std::vector<FoundMark> FindMarks(const RecoveryPlace& place, std::vector<std::string>& notices) {
  std::vector<FoundMark> marks;
  if (std::optional<FoundMark> mark = MarkOnFile(place)) marks.push_back(std::move(*mark));
  if (std::optional<FoundMark> mark = MarkInFile(place, notices)) marks.push_back(std::move(*mark));
  return marks;
}

}  // namespace

void FinishMarkedCopies(const RecoveryPlace& place, AfterCopy after, std::vector<std::string>& notices) {
  std::optional<Descriptor> ownScratch;
  for (const FoundMark& found : FindMarks(place, notices)) {
    const Source source = ProvingSource(found, place);
    Descriptor from(source.fd);
    const std::string fromName = source.own ? place.scratchName : found.mark.from;
    try {
      Descriptor into(OpenRealFileToWrite(place));
      CopyThenClearMark(into.Get(), from.Get(), found.mark, place.name, fromName, place.copyBufferBytes);
      into.Close(place.name);
    } catch (FileFailure& failure) {
      failure.AddNote("An earlier run stopped while it copied a change into " + QuotedName(place.name) + " from " +
                      QuotedName(fromName) + ", which holds it: keep that file. The copy is finished by the next run "
                      "that may write " + QuotedName(place.name) + ".");
      throw;
    }
    if (source.own) ownScratch.emplace(from.Release());
  }
  if (ownScratch) SettleOwnScratch(place, ownScratch->Get(), after);
}

std::vector<std::string> ClearMarks(const RecoveryPlace& place, std::vector<std::string>& notices) {
  std::vector<std::string> cleared;
  const std::string kept = "; " + QuotedName(place.scratchName) + " is kept as it is.";
  if (place.real.state == ResolvedFile::State::kExists) {
    const ssize_t got = Sys().lgetxattr(place.real.path.c_str(), kCopyMarkAttribute, nullptr, 0);
    if (got >= 0) {
      Descriptor into(OpenRealFileToWrite(place));
      ClearMark(into.Get(), CopyMark{}, place.name);
      into.Close(place.name);
      cleared.push_back("took away the mark of an unfinished copy from " + QuotedName(place.name) + " (" +
                        AttributeWhere() + ")" + kept);
    } else {
      StopOnOsError(!CarriesNoAttribute(errno), place.name, FileOp::kRead);
    }
  }
  struct stat info {};
  if (Sys().lstat(place.markFile.c_str(), &info) == 0) {
    if (!OwnedByUs(info.st_uid, RealFileOwner(place))) {
      notices.push_back(LeftAlone(place.markFile, info.st_uid));
    } else {
      CopyMark mark;
      mark.markFile = place.markFile;
      ClearMark(-1, mark, place.markFile);
      cleared.push_back("took away the mark of an unfinished copy " + QuotedName(place.markFile) + kept);
    }
  } else {
    StopOnOsError(errno != ENOENT, place.markFile, FileOp::kOpen);
  }
  return cleared;
}

}  // namespace cheatfolio
