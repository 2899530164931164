// The steps every way of saving a collection is made of: descriptors that close themselves, the
// claim of disk space, whole writes, copies of runs of bytes from file to file, and flushes of
// files and folders. Each step checks its outcome and ends the program through the failure rule.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace cheatfolio {

// A descriptor opened here. An exception passing by closes it unchecked (the step has failed
// already); the normal path closes it with Close, which checks.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  // Gives the descriptor up, open, to the caller.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Close(const std::string& name, std::source_location where = std::source_location::current());

 private:
  int fd_;
};

// Removes a file made for a step that did not come to use it.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(std::string path) : path_(std::move(path)) {}
  ~RemoveUnlessKept();
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  void Keep() { kept_ = true; }
  // Removes it now, checked, where the rewrite goes on without it.
  void RemoveNow(const std::string& name, std::source_location where = std::source_location::current());

 private:
  std::string path_;
  bool kept_ = false;
};

// Reads exactly `size` bytes at `offset`. A file that ends sooner (it has become shorter than
// the reader was told) ends the program as a damaged file; an error, with its code.
void ReadExactly(int fd, void* buffer, std::size_t size, off_t offset, const std::string& name,
                 std::source_location where = std::source_location::current());

// Writes all `size` bytes at `offset`; a write that moves nothing is a full disk.
void WriteExactly(int fd, const void* buffer, std::size_t size, off_t offset, const std::string& name,
                  std::source_location where = std::source_location::current());

// Once fsync has reported an error the pages may be marked clean: a second fsync could succeed
// without the data being on disk, so an error is final.
void Flush(int fd, const std::string& name, std::source_location where = std::source_location::current());

// Claims the disk space for the first `size` bytes of the file open as `fd`, its length left as
// it is, so that a full disk stops a copy into it before a byte is changed. Where the file system
// claims no space ahead (EOPNOTSUPP, ENOSYS) the copy goes on without: its own writes then meet
// the full disk. An empty size claims nothing and makes no call.
void ClaimSpace(int fd, off_t size, const std::string& name,
                std::source_location where = std::source_location::current());

// "." for a name without a folder, "/" for a file in the root.
std::string FolderOf(const std::string& path);
// The last part of a path.
std::string BaseName(const std::string& path);

// A rename or a new name is atomic at once, but on disk only when the folder that holds the
// name is.
void FlushFolder(const std::string& folder, const std::string& name,
                 std::source_location where = std::source_location::current());
void FlushFolderOf(const std::string& path, const std::string& name,
                   std::source_location where = std::source_location::current());

// The copy's buffer unless the collection was opened with another: a whole number of pages.
inline constexpr std::size_t kCopyBufferBytes = std::size_t{1} << 20;
inline constexpr std::size_t kPageBytes = 4096;

// Copies runs of bytes from file to file inside the kernel where it can (on a file system that
// shares blocks this costs almost nothing), otherwise through one buffer of `bufferBytes`, a
// whole number of pages. Where the bytes
// move by a record, which is not a whole number of pages, no file system can share blocks, and
// a kernel copy then writes every page in two parts, which ext4 takes a quarter longer to write
// back (and to copy) than whole pages: such runs go through the buffer, whose writes end on page
// boundaries of the target.
class Copier {
 public:
  Copier(std::string sourceName, std::string targetName, std::size_t bufferBytes)
      : sourceName_(std::move(sourceName)), targetName_(std::move(targetName)), bufferBytes_(static_cast<off_t>(bufferBytes)) {}

  void Copy(int in, off_t from, int out, off_t to, off_t length);

 private:
  off_t CopyInKernel(int in, off_t from, int out, off_t to, off_t length);
  off_t CopyThroughBuffer(int in, off_t from, int out, off_t to, off_t length);

  std::string sourceName_;
  std::string targetName_;
  off_t bufferBytes_;
  bool inKernel_ = true;
  std::vector<unsigned char> buffer_;
};

}  // namespace cheatfolio
