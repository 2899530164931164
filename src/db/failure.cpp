/*
 * Turns a failed file operation into one thrown FileFailure and later words that exception for the
 * user. The Stop and Refuse functions settle a code, stamp the calling place through LocationOf
 * and throw; only StopOnOsError reads errno, which FailureCodeFor then maps. FailureLine and
 * FailureSentence work from the caught exception alone, so whatever they print must have been put
 * into it at the throw or added by a catcher on the way.
 */
#include "db/failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "db/failure_codes.h"
#include "base/quoted_name.h"

namespace cheatfolio {

namespace {

using namespace failure;

// A name without a slash lies in the current folder, which is taken to exist. For "/x" the slash
// is at 0 and the parent must be "/", since the part before the slash is empty.
bool ParentExists(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

FileFailure::FileFailure(int code, std::string location, std::string fileName, FileOp op,
                         int osError, std::string refusedAction, std::string refusal)
    : std::runtime_error("file operation failed"),
      code_(code),
      location_(std::move(location)),
      fileName_(std::move(fileName)),
      op_(op),
      osError_(osError),
      refusedAction_(std::move(refusedAction)),
      refusal_(std::move(refusal)) {}

// The one table from operating-system errors to failure codes.
int FailureCodeFor(int osError, FileOp op, bool device, const std::string& path) {
  switch (osError) {
    case 0:
      return 0;
    case ENOENT:
      // ENOENT alone does not say which part is missing. Reading "games/a.dat" gives 2 when
      // "games" is a folder and 3 when it is not; creating gives 3 without a look, because a
      // create does not need the file itself.
      if (op == FileOp::kCreate || !ParentExists(path)) return kPathNotFound;
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // The parallel-port driver reports an empty paper tray as a full device.
      return device ? kOutOfPaper : kDiskFull;
    // Only a read or a write has a fault code of its own; a close or a seek that meets EIO gives
    // 162.
    case EIO:
      if (op == FileOp::kRead) return kReadFault;
      if (op == FileOp::kWrite) return kWriteFault;
      return kGeneralFailure;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kNotReady;
    case EBUSY:
    case EPIPE:
      return kGeneralFailure;
    case EBADF:
      return kNotOpen;
    default:
      // An error without a row keeps its own number as the code, so EINVAL on Linux ends as 22.
      return osError;
  }
}

std::string LocationOf(const std::source_location& where) {
  // FNV-1a of the file's own name, folded to 16 bits: the same source file always gives the
  // same number, wherever the tree was built.
  std::string_view file = where.file_name();
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : file) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  const unsigned segment = (hash ^ (hash >> 16)) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, where.line() & 0xFFFFu);
  return text;
}

void StopOnFileError(int code, const std::string& fileName, FileOp op, int osError,
                     std::source_location where) {
  if (code == 0) return;
  throw FileFailure(code, LocationOf(where), fileName, op, osError);
}

void RefuseFile(int code, const std::string& fileName, FileOp op, const std::string& action,
                const std::string& why, std::source_location where) {
  // The zero osError and the filled refusal are what lead BareSentence to its "will not" wording.
  throw FileFailure(code, LocationOf(where), fileName, op, 0, action, why);
}

void StopWithReason(int code, const std::string& fileName, FileOp op, const std::string& action,
                    const std::string& why, std::source_location where) {
  FileFailure failure(code, LocationOf(where), fileName, op, 0, action, why);
  // Must come before the throw, which copies the object; the mark turns "will not" into "could
  // not".
  failure.MarkTried();
  throw failure;
}

void StopOnOsError(bool failed, const std::string& fileName, FileOp op, bool device,
                   std::source_location where) {
  if (!failed) return;
  // Saved before anything else runs: the stat in ParentExists may overwrite errno.
  const int osError = errno;
  int code = FailureCodeFor(osError, op, device, fileName);
  // A call may fail and leave errno at 0. Code 0 would let the program exit as if it had
  // succeeded, so 162 stands in.
  if (code == 0) code = kGeneralFailure;
  throw FileFailure(code, LocationOf(where), fileName, op, osError);
}

namespace {

std::string LineOf(int code, const std::string& location) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.", code, location.c_str());
  return text;
}

}  // namespace

std::string FailureLine(const FileFailure& failure) { return LineOf(failure.Code(), failure.Location()); }

std::string OutOfMemoryLine(std::source_location where) { return LineOf(kOutOfMemory, LocationOf(where)); }

std::string OutOfMemorySentence(const std::string& program) { return program + ": out of memory."; }

namespace {

// The order of the tests matters: memory first, as no file is to blame, then a refusal, which
// carries its own reason, then a lock held elsewhere, and last the general form built from
// operation and reason.
std::string BareSentence(const FileFailure& failure, const std::string& program) {
  // Memory, not the file, ran out (the collection's changes end so where they run out of it).
  if (failure.Code() == kOutOfMemory) return OutOfMemorySentence(program);
  const std::string& name = failure.FileName();
  std::string quoted = "\"";
  // An empty name stands for standard output.
  quoted += name.empty() ? std::string("standard output") : EscapedName(name);
  quoted += '"';
  if (!failure.Refusal().empty()) {
    return program + (failure.Tried() ? ": could not " : ": will not ") + failure.RefusedAction() + " " + quoted +
           ": " + failure.Refusal() + ".";
  }
  if (failure.Op() == FileOp::kLock && failure.OsError() == EWOULDBLOCK) {
    return program + ": another cheatfolio is using this collection.";
  }
  std::string action;
  switch (failure.Op()) {
    case FileOp::kOpen: action = "could not open"; break;
    case FileOp::kCreate: action = "could not create"; break;
    case FileOp::kRead: action = "could not read"; break;
    case FileOp::kWrite: action = "could not write"; break;
    case FileOp::kSeek: action = "could not position in"; break;
    case FileOp::kClose: action = "could not close"; break;
    case FileOp::kErase: action = "could not erase"; break;
    case FileOp::kLock: action = "could not lock"; break;
  }
  std::string reason;
  // These two codes are explained before osError is looked at, so their wording wins even when an
  // error number is present.
  if (failure.Code() == kDamagedFile) {
    reason = "the file ends in the middle of a game record, so it is damaged or is not a game file";
  } else if (failure.Code() == kNotOpen) {
    reason = "the file was not open";
  } else if (failure.OsError() != 0) {
    reason = std::strerror(failure.OsError());
  } else {
    // With no system error to quote, the bare code is shown, such as "error 101".
    reason = "error " + std::to_string(failure.Code());
  }
  return program + ": " + action + " " + quoted + ": " + reason + ".";
}

}  // namespace

std::string FailureSentence(const FileFailure& failure, const std::string& program) {
  // AddNote puts a space before each note, so the notes follow the full stop directly.
  return BareSentence(failure, program) + failure.Note();
}

}  // namespace cheatfolio
