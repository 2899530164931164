// Putting a built and flushed scratch file in the collection's place, in the first of three
// ways that this file system and folder allow:
//
// 1. The scratch file is renamed over the collection's real file: one atomic step, the commit
//    point. The next, empty scratch file is made under a name of its own before it, so that a
//    file system with no room for one more file ends the rewrite while the collection is still
//    the old one.
// 2. Where the scratch file cannot be renamed there (the collection is a link into another file
//    system, or into a folder this user may not write), its content is copied to a file beside
//    the real file, flushed and renamed over it: just as atomic.
// 3. Where no file can be made or renamed there either (also when the collection is a mount
//    point), and always when the collection has other names too (hard links, which a new file
//    would leave on the old content), the flushed scratch file is copied over the collection's
//    own bytes under the mark of copy_mark.h, whose setting is the commit point.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>

#include "db/collection_lock.h"
#include "db/copy_mark.h"
#include "db/durable_io.h"
#include "db/file_attributes.h"
#include "db/record_file.h"

namespace cheatfolio {

// How far a change had come when a step of it failed: whether it had passed its commit point
// (the rename, or the setting of the mark), and whether the collection holds it yet.
enum class Saved {
  kNotCommitted,          // the collection is as it was
  kCommitted,             // the collection holds the change (its last steps, flushes among them, failed)
  kCommittedCopyPending,  // the mark is set, and the copy into the collection's own bytes waits in the
                          // scratch file for the next run to finish
};

// Where the new collection goes, worked out when the collection was opened.
struct Destination {
  std::string target;         // the collection's real file, absolute, links resolved
  std::string name;           // the collection as its user names it, for messages
  std::string scratchFolder;  // absolute
  std::string nextScratch;    // the name the next, empty scratch file is made under
  std::string markFile;       // the mark's file beside the scratch file, where attributes fail
  // The lock on the real file (collection_lock.h): a new file that takes its place is locked
  // before it does, and its lock then takes this one's place. None where nothing holds one.
  CollectionLock* fileLock = nullptr;
  std::size_t copyBufferBytes = kCopyBufferBytes;  // the buffer of a copy's bytes that are not shared
};

// The last close of a replaced collection file. Once the new collection has taken its place (and
// the folder is on disk), the old file has no name, and closing it gives its blocks back. Some
// file systems do that slowly and before close returns: ext4 without a journal and mounted with
// online discard discards every freed block there (60 to 90 ms for a full collection). Nothing
// depends on when that happens, so a helper thread makes that close away from the user's wait.
// It starts with every signal blocked, so that Ctrl-C, a resize or a stop still reach the
// program's own thread, and it is waited for before the next rewrite and at the end.
class ReplacedFileCloser {
 public:
  ReplacedFileCloser() = default;
  ~ReplacedFileCloser() { Wait(); }
  ReplacedFileCloser(const ReplacedFileCloser&) = delete;
  ReplacedFileCloser& operator=(const ReplacedFileCloser&) = delete;

  // `fd` and, where the old file was locked, `lockFd`: the lock's own descriptor of it, which
  // may be the last one.
  void CloseLater(int fd, int lockFd = -1);
  void Wait();

 private:
  std::thread thread_;
};

// The copy into the collection's own bytes (the open `intoFd`) from the scratch file, which holds
// what `mark` says, flushed with its name: the mark, which this fills in with both files, made
// durable (the commit point), the copy made and flushed, and the mark taken away. `saved` tells
// how far it came.
void CopyUnderMark(int intoFd, const RecordFile& scratchFile, CopyMark& mark, const Destination& destination,
                   Saved& saved);

// The scratch file is open on entry, built and flushed. Leaves gameFile closed when the new
// collection was renamed into place (the scratch file then open on the new collection under
// its new name), open on it when it was copied over the old bytes. Ends through the failure rule when a step fails; `saved` then
// says how far the change had come.
void PutInPlace(RecordFile& gameFile, RecordFile& scratchFile, const OldFile& old, off_t newSize,
                const Destination& destination, ReplacedFileCloser& closer, Saved& saved);

}  // namespace cheatfolio
