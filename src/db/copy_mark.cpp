#include "db/copy_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/game_record.h"
#include "db/quoted_name.h"
#include "db/record_batch.h"
#include "db/system_calls.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kFirstLine = "cheatfolio copy 1";
// A mark is a few short lines and two paths: anything longer is not one.
constexpr std::size_t kMostMarkBytes = 3 * 4096;
constexpr off_t kRecordBytes = static_cast<off_t>(kRecordSize);

// The errors by which a file system says it keeps no extended attribute of this kind or size.
bool KeepsNoAttributes(int osError) {
  return osError == ENOTSUP || osError == EPERM || osError == E2BIG || osError == ERANGE ||
         osError == ENOSPC || osError == EDQUOT;
}

std::string WithLength(const std::string& path) { return std::to_string(path.size()) + ":" + path; }

// Reads the line `key VALUE` at the front of `text` and takes it off.
bool TakeNumber(std::string_view& text, std::string_view key, std::int64_t& value) {
  if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != ' ') return false;
  text.remove_prefix(key.size() + 1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || value < 0 || end == text.data() + text.size() || *end != '\n') return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

// Reads the line `key LENGTH:PATH` at the front of `text` and takes it off.
bool TakePath(std::string_view& text, std::string_view key, std::string& path) {
  std::int64_t length = 0;
  if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != ' ') return false;
  text.remove_prefix(key.size() + 1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || length <= 0 || end == text.data() + text.size() || *end != ':') return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  const auto size = static_cast<std::size_t>(length);
  if (text.size() < size + 1 || text[size] != '\n') return false;
  path.assign(text.substr(0, size));
  text.remove_prefix(size + 1);
  return true;
}

[[noreturn]] void RefuseUnreadableMark(const std::string& name, const std::string& where) {
  RefuseFile(failure::kDamagedFile, name, FileOp::kRead, "use",
             "it carries the mark of an unfinished copy (" + where +
                 ") that cannot be read; move the collection and its scratch file away and look at them");
}

std::optional<CopyMark> MarkOnFile(const std::string& realPath, const std::string& name) {
  std::string text(kMostMarkBytes, '\0');
  const ssize_t got = Sys().lgetxattr(realPath.c_str(), kCopyMarkAttribute, text.data(), text.size());
  if (got < 0 && (errno == ENODATA || errno == ENOTSUP || errno == ENOENT)) return std::nullopt;
  if (got < 0 && errno == ERANGE) RefuseUnreadableMark(name, kCopyMarkAttribute);
  StopOnOsError(got < 0, name, FileOp::kRead);
  text.resize(static_cast<std::size_t>(got));
  std::optional<CopyMark> mark = ParseMark(text);
  if (!mark) RefuseUnreadableMark(name, kCopyMarkAttribute);
  return mark;
}

std::optional<CopyMark> MarkInFile(const std::string& markFile, const std::string& name) {
  Descriptor in(Sys().open(markFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (in.Get() < 0 && errno == ENOENT) return std::nullopt;
  StopOnOsError(in.Get() < 0, markFile, FileOp::kOpen);
  std::string text(kMostMarkBytes + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    const ssize_t n = Sys().pread(in.Get(), text.data() + have, text.size() - have, static_cast<off_t>(have));
    StopOnOsError(n < 0, markFile, FileOp::kRead);
    if (n == 0 || (have += static_cast<std::size_t>(n)) == text.size()) break;
  }
  in.Close(markFile);
  text.resize(have);
  std::optional<CopyMark> mark = ParseMark(text);
  if (!mark) RefuseUnreadableMark(name, markFile);
  mark->markFile = markFile;
  return mark;
}

// The scratch file the mark names, open for reading, when it holds what the mark says.
int OpenMarkedScratch(const CopyMark& mark, const std::string& name, const std::string& scratchName) {
  const int fd = Sys().open(mark.from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  // Gone, or a link put in its place.
  const bool gone = fd < 0 && (errno == ENOENT || errno == ELOOP);
  StopOnOsError(fd < 0 && !gone, scratchName, FileOp::kOpen);
  if (!gone) {
    Descriptor scratch(fd);
    struct stat info {};
    StopOnOsError(Sys().fstat(fd, &info) != 0, scratchName, FileOp::kOpen);
    if (S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_size == mark.ScratchBytes()) return scratch.Release();
  }
  RefuseFile(failure::kDamagedFile, name, FileOp::kWrite, "finish the copy into",
             "an earlier run stopped while copying the collection into it from " + QuotedName(scratchName) +
                 ", and that file no longer holds the copy, so the collection may be damaged");
}

}  // namespace

std::int64_t CopyMark::ScratchBytes() const {
  return what == What::kWholeFile ? bytes : static_cast<std::int64_t>(kRecordSize);
}

std::string MarkText(const CopyMark& mark) {
  std::string text(kFirstLine);
  text += '\n';
  text += mark.what == CopyMark::What::kWholeFile ? "whole " + std::to_string(mark.bytes)
                                                   : "record " + std::to_string(mark.record);
  text += "\nfrom " + WithLength(mark.from) + "\ninto " + WithLength(mark.into) + "\n";
  return text;
}

std::optional<CopyMark> ParseMark(std::string_view text) {
  CopyMark mark;
  if (!text.starts_with(kFirstLine) || text.size() <= kFirstLine.size() || text[kFirstLine.size()] != '\n') {
    return std::nullopt;
  }
  text.remove_prefix(kFirstLine.size() + 1);
  if (TakeNumber(text, "whole", mark.bytes)) {
    mark.what = CopyMark::What::kWholeFile;
  } else if (TakeNumber(text, "record", mark.record)) {
    mark.what = CopyMark::What::kOneRecord;
  } else {
    return std::nullopt;
  }
  if (!TakePath(text, "from", mark.from) || !TakePath(text, "into", mark.into) || !text.empty()) return std::nullopt;
  return mark;
}

void SetMark(int intoFd, CopyMark& mark, const std::string& markFile, const std::string& name, bool& placed) {
  const std::string text = MarkText(mark);
  if (Sys().fsetxattr(intoFd, kCopyMarkAttribute, text.data(), text.size(), 0) == 0) {
    placed = true;
    mark.markFile.clear();
    // The attribute belongs to the file's inode, which the flush puts on disk.
    Flush(intoFd, name);
    return;
  }
  StopOnOsError(!KeepsNoAttributes(errno), name, FileOp::kWrite);
  const std::string partial = markFile + kPartialMarkSuffix;
  // One left by a run that stopped before its mark was whole was never a mark.
  StopOnOsError(Sys().unlink(partial.c_str()) != 0 && errno != ENOENT, markFile, FileOp::kErase);
  Descriptor out(Sys().open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  StopOnOsError(out.Get() < 0, markFile, FileOp::kCreate);
  RemoveUnlessKept unused(partial);
  WriteExactly(out.Get(), text.data(), text.size(), 0, markFile);
  Flush(out.Get(), markFile);
  out.Close(markFile);
  StopOnOsError(Sys().rename(partial.c_str(), markFile.c_str()) != 0, markFile, FileOp::kWrite);
  unused.Keep();
  placed = true;
  mark.markFile = markFile;
  FlushFolderOf(markFile, markFile);
}

void ClearMark(int intoFd, const CopyMark& mark, const std::string& name) {
  if (mark.markFile.empty()) {
    StopOnOsError(Sys().fremovexattr(intoFd, kCopyMarkAttribute) != 0 && errno != ENODATA, name, FileOp::kWrite);
    Flush(intoFd, name);
    return;
  }
  StopOnOsError(Sys().unlink(mark.markFile.c_str()) != 0 && errno != ENOENT, mark.markFile, FileOp::kErase);
  FlushFolderOf(mark.markFile, mark.markFile);
}

std::vector<CopyMark> FindMarks(const std::string& realPath, const std::string& markFile, const std::string& name) {
  std::vector<CopyMark> marks;
  if (std::optional<CopyMark> mark = MarkOnFile(realPath, name)) marks.push_back(std::move(*mark));
  if (std::optional<CopyMark> mark = MarkInFile(markFile, name)) marks.push_back(std::move(*mark));
  return marks;
}

void CarryOut(int intoFd, const CopyMark& mark, const std::string& name, const std::string& scratchName,
              std::size_t copyBufferBytes) {
  Descriptor in(OpenMarkedScratch(mark, name, scratchName));
  if (mark.what == CopyMark::What::kWholeFile) {
    // Claim the space first, so that a full disk stops the copy before a byte is changed.
    if (mark.bytes > 0 && Sys().fallocate(intoFd, FALLOC_FL_KEEP_SIZE, 0, mark.bytes) != 0) {
      StopOnOsError(errno != EOPNOTSUPP && errno != ENOSYS, name, FileOp::kWrite);
    }
    Copier(scratchName, name, copyBufferBytes).Copy(in.Get(), 0, intoFd, 0, mark.bytes);
    StopOnOsError(Sys().ftruncate(intoFd, mark.bytes) != 0, name, FileOp::kWrite);
  } else {
    // One record over its own bytes: read and written whole, with no copy buffer to fill.
    GameRecord record;
    ReadExactly(in.Get(), &record, kRecordSize, 0, scratchName);
    WriteExactly(intoFd, &record, kRecordSize, mark.record * kRecordBytes, name);
  }
  Flush(intoFd, name);
  in.Close(scratchName);
  ClearMark(intoFd, mark, name);
}

}  // namespace cheatfolio
