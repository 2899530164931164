#include "db/copy_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "db/durable_io.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/game_record.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kFirstLineOf1 = "cheatfolio copy 1";
constexpr std::string_view kFirstLine = "cheatfolio copy 2";
constexpr off_t kRecordBytes = static_cast<off_t>(kRecordSize);
// The furthest record a mark can name whose bytes still have an offset.
constexpr std::int64_t kMostRecord = std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(kRecordSize) - 1;
// The hash is read through a buffer of this size: a whole number of pages.
constexpr std::size_t kHashBufferBytes = std::size_t{1} << 20;

// The errors by which a file system says it keeps no extended attribute of this kind or size.
bool KeepsNoAttributes(int osError) {
  // A full disk or quota and an attribute too large count here too, since a file can still carry
  // the mark then. Other errors, such as EIO, end SetMark.
  return osError == ENOTSUP || osError == EPERM || osError == E2BIG || osError == ERANGE ||
         osError == ENOSPC || osError == EDQUOT;
}

// The length in front lets a path hold colons and newlines: "/g/a:b" becomes "6:/g/a:b", and
// TakePath counts bytes and looks for no end.
std::string WithLength(const std::string& path) { return std::to_string(path.size()) + ":" + path; }

std::string HashText(const ScratchHash& hash) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high),
                static_cast<unsigned long long>(hash.low));
  return text;
}

// Takes `word` and the `end` behind it off the front of `text`.
bool TakeWord(std::string_view& text, std::string_view word, char end) {
  if (!text.starts_with(word) || text.size() <= word.size() || text[word.size()] != end) return false;
  text.remove_prefix(word.size() + 1);
  return true;
}

// Takes the line `key ` off the front of `text`, leaving what follows the blank.
bool TakeKey(std::string_view& text, std::string_view key) { return TakeWord(text, key, ' '); }

// Reads a number up to `end` at the front of `text` and takes both off. The canonical form (no
// sign, no leading zero) is checked by the caller against the mark's own text.
template <typename Number>
bool TakeDigits(std::string_view& text, char end, Number& value, int base = 10) {
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || stop == text.data() || stop == text.data() + text.size() || *stop != end) return false;
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
  return true;
}

// Reads the line `key VALUE` at the front of `text` and takes it off.
bool TakeNumber(std::string_view& text, std::string_view key, std::int64_t& value) {
  return TakeKey(text, key) && TakeDigits(text, '\n', value) && value >= 0;
}

// 32 hexadecimal digits in lower case, the high half first.
bool TakeHash(std::string_view& text, ScratchHash& hash) {
  if (!TakeKey(text, "hash") || text.size() < 33 || text[32] != '\n') return false;
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (!digit && (c < 'a' || c > 'f')) return false;
    std::uint64_t& half = i < 16 ? hash.high : hash.low;
    half = half << 4 | static_cast<std::uint64_t>(digit ? c - '0' : c - 'a' + 10);
  }
  text.remove_prefix(33);
  return true;
}

// Reads the line `key LENGTH:PATH` at the front of `text` and takes it off. A path is absolute
// and holds no NUL, which would end it short where it is used.
bool TakePath(std::string_view& text, std::string_view key, std::string& path) {
  std::int64_t length = 0;
  if (!TakeKey(text, key) || !TakeDigits(text, ':', length) || length <= 0) return false;
  const auto size = static_cast<std::size_t>(length);
  if (text.size() < size + 1 || text[size] != '\n') return false;
  path.assign(text.substr(0, size));
  text.remove_prefix(size + 1);
  return path.front() == '/' && path.find('\0') == std::string::npos;
}

}  // namespace

std::int64_t CopyMark::ScratchBytes() const {
  return what == What::kWholeFile ? bytes : static_cast<std::int64_t>(kRecordSize);
}

std::string MarkText(const CopyMark& mark) {
  std::string text(mark.version == 1 ? kFirstLineOf1 : kFirstLine);
  text += '\n';
  text += mark.what == CopyMark::What::kWholeFile ? "whole " + std::to_string(mark.bytes)
                                                   : "record " + std::to_string(mark.record);
  text += '\n';
  if (mark.version == 1) return text + "from " + WithLength(mark.from) + "\ninto " + WithLength(mark.into) + "\n";
  text += "hash " + HashText(mark.hash) + "\n";
  if (mark.forInode) text += "for " + std::to_string(*mark.forInode) + "\n";
  return text + "from " + WithLength(mark.from) + "\n";
}

std::optional<CopyMark> ParseMark(std::string_view text) {
  const std::string_view whole = text;
  CopyMark mark;
  if (TakeWord(text, kFirstLine, '\n')) {
    mark.version = 2;
  } else if (TakeWord(text, kFirstLineOf1, '\n')) {
    mark.version = 1;
  } else {
    return std::nullopt;
  }
  if (TakeNumber(text, "whole", mark.bytes)) {
    mark.what = CopyMark::What::kWholeFile;
  } else if (TakeNumber(text, "record", mark.record) && mark.record <= kMostRecord) {
    mark.what = CopyMark::What::kOneRecord;
  } else {
    return std::nullopt;
  }
  if (mark.version == 2) {
    if (!TakeHash(text, mark.hash)) return std::nullopt;
    if (text.starts_with("for ")) {
      std::int64_t inode = 0;
      if (!TakeNumber(text, "for", inode)) return std::nullopt;
      mark.forInode = static_cast<std::uint64_t>(inode);
    }
  }
  if (!TakePath(text, "from", mark.from)) return std::nullopt;
  if (mark.version == 1 && !TakePath(text, "into", mark.into)) return std::nullopt;
  // Anything after the last line, and any number not in its one form, makes it no mark.
  if (!text.empty() || MarkText(mark) != whole) return std::nullopt;
  return mark;
}

ScratchHash HashOfFile(int fd, std::int64_t size, const std::string& name) {
  const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
  if (state == nullptr) throw std::bad_alloc();
  XXH3_128bits_reset(state.get());
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(size, kHashBufferBytes)));
  for (std::int64_t at = 0; at < size;) {
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(size - at, kHashBufferBytes));
    ReadExactly(fd, buffer.data(), piece, static_cast<off_t>(at), name);
    XXH3_128bits_update(state.get(), buffer.data(), piece);
    at += static_cast<std::int64_t>(piece);
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
  return {hash.high64, hash.low64};
}

void SetMark(int intoFd, CopyMark& mark, const std::string& markFile, const std::string& name, bool& placed) {
  mark.forInode.reset();
  const std::string onFile = MarkText(mark);
  if (Sys().fsetxattr(intoFd, kCopyMarkAttribute, onFile.data(), onFile.size(), 0) == 0) {
    placed = true;
    mark.markFile.clear();
    // The attribute belongs to the file's inode, which the flush puts on disk.
    Flush(intoFd, name);
    return;
  }
  StopOnOsError(!KeepsNoAttributes(errno), name, FileOp::kWrite);
  // Beside the scratch file the mark says which file it is for: a copy of the folder, or another
  // collection whose scratch file this is, is not that file.
  struct stat info {};
  StopOnOsError(Sys().fstat(intoFd, &info) != 0, name, FileOp::kWrite);
  mark.forInode = static_cast<std::uint64_t>(info.st_ino);
  const std::string text = MarkText(mark);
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
    // ENODATA means that the mark is gone already, which is the wanted result; ENOENT is passed
    // over below for the same reason.
    StopOnOsError(Sys().fremovexattr(intoFd, kCopyMarkAttribute) != 0 && errno != ENODATA, name, FileOp::kWrite);
    Flush(intoFd, name);
    return;
  }
  StopOnOsError(Sys().unlink(mark.markFile.c_str()) != 0 && errno != ENOENT, mark.markFile, FileOp::kErase);
  FlushFolderOf(mark.markFile, mark.markFile);
}

void CopyThenClearMark(int intoFd, int scratchFd, const CopyMark& mark, const std::string& name,
                       const std::string& scratchName, std::size_t copyBufferBytes) {
  if (mark.what == CopyMark::What::kWholeFile) {
    ClaimSpace(intoFd, mark.bytes, name);
    Copier(scratchName, name, copyBufferBytes).Copy(scratchFd, 0, intoFd, 0, mark.bytes);
    StopOnOsError(Sys().ftruncate(intoFd, mark.bytes) != 0, name, FileOp::kWrite);
  } else {
    // One record over its own bytes: read and written whole, with no copy buffer to fill.
    GameRecord record;
    ReadExactly(scratchFd, &record, kRecordSize, 0, scratchName);
    WriteExactly(intoFd, &record, kRecordSize, mark.record * kRecordBytes, name);
  }
  Flush(intoFd, name);
  ClearMark(intoFd, mark, name);
}

}  // namespace cheatfolio
