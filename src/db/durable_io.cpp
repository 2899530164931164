#include "db/durable_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

// The unit in which runs are shared: a whole number of blocks of any file system that shares
// blocks (of 4 to 64 KB), which refuses a run that does not start and end on block edges.
constexpr off_t kShareBytes = off_t{1} << 16;
// The most one clone is asked for.
constexpr off_t kMostPerShare = off_t{1} << 30;

// The errors by which a file system says that it cannot share blocks between these two files
// (another file system, one without shared blocks, blocks larger than the unit, a kernel or a file
// that does not know the request), not that the sharing failed.
bool CannotShare(int osError) {
  return osError == EXDEV || osError == ENOSYS || osError == EINVAL || osError == EOPNOTSUPP || osError == ENOTTY;
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) Sys().close(fd_);
}

void Descriptor::Close(const std::string& name, std::source_location where) {
  const int fd = fd_;
  fd_ = -1;
  // EINTR: Linux has closed the descriptor already; closing again could close another file.
  StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, name, FileOp::kClose, false, where);
}

RemoveUnlessKept::~RemoveUnlessKept() {
  if (!kept_) Sys().unlink(path_.c_str());
}

void RemoveUnlessKept::RemoveNow(const std::string& name, std::source_location where) {
  kept_ = true;
  StopOnOsError(Sys().unlink(path_.c_str()) != 0, name, FileOp::kErase, false, where);
}

void ReadExactly(int fd, void* buffer, std::size_t size, off_t offset, const std::string& name,
                 std::source_location where) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = Sys().pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    StopOnOsError(n < 0, name, FileOp::kRead, false, where);
    if (n == 0) StopOnFileError(failure::kDamagedFile, name, FileOp::kRead, 0, where);
    done += static_cast<std::size_t>(n);
  }
}

void WriteExactly(int fd, const void* buffer, std::size_t size, off_t offset, const std::string& name,
                  std::source_location where) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = Sys().pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    StopOnOsError(n < 0, name, FileOp::kWrite, false, where);  // ENOSPC, EDQUOT and EFBIG give kDiskFull
    if (n == 0) StopOnFileError(failure::kDiskFull, name, FileOp::kWrite, 0, where);
    done += static_cast<std::size_t>(n);
  }
}

void Flush(int fd, const std::string& name, std::source_location where) {
  StopOnOsError(Sys().fsync(fd) != 0, name, FileOp::kWrite, false, where);
}

void ClaimSpace(int fd, off_t size, const std::string& name, std::source_location where) {
  if (size > 0 && Sys().fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    StopOnOsError(errno != EOPNOTSUPP && errno != ENOSYS, name, FileOp::kWrite, false, where);
  }
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void FlushFolder(const std::string& folder, const std::string& name, std::source_location where) {
  Descriptor dir(Sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  StopOnOsError(dir.Get() < 0, name, FileOp::kWrite, false, where);
  Flush(dir.Get(), name, where);
  dir.Close(name, where);
}

void FlushFolderOf(const std::string& path, const std::string& name, std::source_location where) {
  FlushFolder(FolderOf(path), name, where);
}

void Copier::Copy(int in, off_t from, int out, off_t to, off_t length) {
  const off_t end = from + length;
  if (shares_ && from % kShareBytes == to % kShareBytes) {
    const off_t first = (from + kShareBytes - 1) / kShareBytes * kShareBytes;  // the whole units
    const off_t last = end / kShareBytes * kShareBytes;
    if (first < last) {
      CopyThroughBuffer(in, from, out, to, first - from);
      to += first - from;
      from = first;
      while (from < last) {
        const off_t run = std::min(last - from, kMostPerShare);
        if (!Share(in, from, out, to, run)) break;
        from += run;
        to += run;
      }
    }
  }
  CopyThroughBuffer(in, from, out, to, end - from);
}

bool Copier::Share(int in, off_t from, int out, off_t to, off_t length) {
  if (Sys().clone_range(in, from, out, to, length) == 0) return true;
  StopOnOsError(!CannotShare(errno), targetName_, FileOp::kWrite);
  shares_ = false;
  return false;
}

void Copier::CopyThroughBuffer(int in, off_t from, int out, off_t to, off_t length) {
  while (length > 0) {
    buffer_.resize(static_cast<std::size_t>(bufferBytes_));
    const off_t toBufferEdge = bufferBytes_ - to % bufferBytes_;  // a page edge of the target
    const auto size = static_cast<std::size_t>(std::min(length, toBufferEdge));
    ReadExactly(in, buffer_.data(), size, from, sourceName_);
    WriteExactly(out, buffer_.data(), size, to, targetName_);
    from += static_cast<off_t>(size);
    to += static_cast<off_t>(size);
    length -= static_cast<off_t>(size);
  }
}

}  // namespace cheatfolio
