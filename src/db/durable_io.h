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

// Copies runs of bytes from file to file. Where the file system can share blocks between files,
// the target shares the whole 64 KB units of a run that lies at the same place in a unit of either
// file, and nothing of them is written; the bytes in front of them and behind them, and every byte
// where the file system cannot share (asked once a copier), go through one buffer of
// `bufferBytes`, a whole number of pages, in writes that end on its edges in the target.
//
// The kernel's copy (copy_file_range) is not asked for. Where the file system cannot share, it
// is a copy through the page cache that fills the target 64 KB at a time, whatever size is asked:
// ext4 takes about twice as long for it as for the buffer's 1 MB writes, and longer to flush what
// it wrote. Where the file system can, it shares the same whole blocks as this copier and copies
// the rest in the same way. (A network file system that would copy on its server without sharing
// blocks gets the buffer's copy, as every insert's moved bytes do anyway.)
class Copier {
 public:
  Copier(std::string sourceName, std::string targetName, std::size_t bufferBytes)
      : sourceName_(std::move(sourceName)), targetName_(std::move(targetName)), bufferBytes_(static_cast<off_t>(bufferBytes)) {}

  void Copy(int in, off_t from, int out, off_t to, off_t length);

 private:
  // False, and shares no more, where the file system cannot share these blocks.
  bool Share(int in, off_t from, int out, off_t to, off_t length);
  void CopyThroughBuffer(int in, off_t from, int out, off_t to, off_t length);

  std::string sourceName_;
  std::string targetName_;
  off_t bufferBytes_;
  bool shares_ = true;
  std::vector<unsigned char> buffer_;
};

}  // namespace cheatfolio
