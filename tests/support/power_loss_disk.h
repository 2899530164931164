// A disk that can lose its power, for tests of the rewrites. It stands in for the calls of the
// record layer, passes each to the calls below it (which work on a real scratch folder), and
// keeps beside them a small model of what of their effects has reached the disk:
//
// - A file's content is on disk as of its last fsync. Its writes and truncations since then are
//   pending, in the order they were made.
// - The folder's names are on disk as of its last fsync. Names created, renamed or removed since
//   then are pending, in order. An fsync of a file does not put its name on disk.
//
// A power cut keeps of each file's pending changes a prefix, whose last write may be torn (only
// its first half on disk), and of the folder's pending changes a prefix: a journalling file
// system commits the changes to a folder in the order they were made, while it writes a file's
// pages back in an order the program cannot know, which a torn prefix stands for here.
//
// - A file's extended attributes are on disk as of its last fsync, like its content, but apart
//   from it: a power cut keeps a prefix of the attribute changes since, whatever it keeps of
//   the writes (a journal commits them while data is written back on its own).
//
// The model knows one folder, the current one, and the regular files in it when the disk is
// made; the tests name files without a path. A name "FILE@ATTRIBUTE" in a state stands for
// that attribute of FILE.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/system_calls.h"

namespace cheatfolio::testing {

class PowerLossDisk {
 public:
  // One state the disk could be found in after a power cut: the content of each name asked
  // for, null where no file of that name would exist.
  using State = std::map<std::string, const std::string*>;
  using FlushCheck = std::function<void(const PowerLossDisk&)>;

  // Installs itself over `below` for its lifetime. `atFlush` runs at every flush point, each
  // fsync, before the flush takes effect.
  PowerLossDisk(FlushCheck atFlush, const SystemCalls& below);
  ~PowerLossDisk();
  PowerLossDisk(const PowerLossDisk&) = delete;
  PowerLossDisk& operator=(const PowerLossDisk&) = delete;

  // Runs `check` on every state a power cut now could leave the named files in; gives their
  // number.
  int ForEachStateAfterPowerCut(const std::vector<std::string>& names,
                                const std::function<void(const State&)>& check) const;

  int Flushes() const { return flushes_; }

  // For the calls themselves.
  struct Change {
    bool truncate;
    off_t offset;  // where the bytes go, or the length to truncate to
    std::string bytes;
  };
  struct NameChange {
    enum Kind { kCreate, kRename, kRemove } kind;
    std::string name;
    std::string to;  // kRename
    int file;        // kCreate
  };
  struct AttributeChange {
    std::string name;
    std::optional<std::string> value;  // none: removed
  };
  void Opened(int fd, const char* path, int flags, bool existed);
  void Closed(int fd);
  void Changed(int fd, Change change);
  void AttributeChanged(int fd, AttributeChange change);
  void NameChanged(NameChange change);
  void Flushing(int fd);
  void Flushed(int fd);
  const SystemCalls& Below() const { return below_; }

 private:
  // Files are told apart by a number of the model's own: the file system gives the number of a
  // removed file to the next new one.
  using Names = std::map<std::string, int>;
  struct File {
    std::string durable;
    std::vector<Change> pending;
    std::map<std::string, std::string> durableAttributes;
    std::vector<AttributeChange> pendingAttributes;
  };
  // Every content a cut could leave the file with, and every set of attributes.
  static std::vector<std::string> PossibleContents(const File& file);
  static std::vector<std::map<std::string, std::string>> PossibleAttributes(const File& file);
  static constexpr int kFolder = -1;

  FlushCheck atFlush_;
  const SystemCalls& below_;
  std::vector<File> files_;
  std::map<ino_t, int> fileOfInode_;
  Names durableNames_;
  std::vector<NameChange> pendingNames_;
  std::map<int, int> descriptors_;
  int flushes_ = 0;
  // The helper thread of a rewrite closes files too.
  std::mutex mutex_;
  ScopedSystemCalls scope_;
};

}  // namespace cheatfolio::testing
