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

// The most one copy_file_range is asked for; the kernel moves a little less than 2 GB at most.
constexpr off_t kMostPerKernelCopy = off_t{1} << 30;

// The errors by which copy_file_range says that it cannot copy between these two files (another
// file system, an old kernel, a file system without the operation), not that the copy failed.
bool KernelCannotCopy(int osError) {
  return osError == EXDEV || osError == ENOSYS || osError == EINVAL || osError == EOPNOTSUPP;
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
  constexpr auto kPage = static_cast<off_t>(kPageBytes);
  const bool pagesMatch = from % kPage == to % kPage;
  while (length > 0) {
    const off_t moved = inKernel_ && pagesMatch ? CopyInKernel(in, from, out, to, length)
                                                : CopyThroughBuffer(in, from, out, to, length);
    from += moved;
    to += moved;
    length -= moved;
  }
}

off_t Copier::CopyInKernel(int in, off_t from, int out, off_t to, off_t length) {
  off_t inOffset = from;
  off_t outOffset = to;
  const ssize_t n = Sys().copy_file_range(in, &inOffset, out, &outOffset,
                                          static_cast<std::size_t>(std::min(length, kMostPerKernelCopy)), 0);
  if (n > 0) return static_cast<off_t>(n);
  // A zero before the end: some file systems answer so where they cannot copy. The buffer copy
  // then tells whether the source really ended early.
  if (n == 0 || KernelCannotCopy(errno)) {
    inKernel_ = false;
    return 0;
  }
  StopOnOsError(true, targetName_, FileOp::kWrite);
  return 0;
}

off_t Copier::CopyThroughBuffer(int in, off_t from, int out, off_t to, off_t length) {
  buffer_.resize(static_cast<std::size_t>(bufferBytes_));
  const off_t toBufferEdge = bufferBytes_ - to % bufferBytes_;  // a page edge of the target
  const auto size = static_cast<std::size_t>(std::min(length, toBufferEdge));
  ReadExactly(in, buffer_.data(), size, from, sourceName_);
  WriteExactly(out, buffer_.data(), size, to, targetName_);
  return static_cast<off_t>(size);
}

}  // namespace cheatfolio
