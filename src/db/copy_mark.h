// The mark of a copy into the collection's own bytes that has begun. Where a new file cannot
// take the collection's place (no file can be made beside it, or other names share it), the new
// content is copied from the flushed scratch file over the old bytes. Before that copy begins
// the mark is made durable: from then on the change is made, and a run that finds the mark
// finishes the copy (rolls it forward, recovery.h) before it does anything else. Only once the
// copy is on disk is the mark taken away, and only after that is the scratch emptied.
//
// The mark is an extended attribute of the collection's real file, so that every run that opens
// the file, through any path, finds it. Where the file system keeps no extended attributes it is
// a file beside the scratch file, found only by a run whose scratch file is that one.
//
// A mark is a claim, never an instruction: it says what the scratch file held when the copy
// began (its length and a hash of its bytes), and recovery only believes it where a scratch file
// proves it. It names no file to write. Its form, text of one line per item:
//
//   cheatfolio copy 2
//   whole BYTES                  (the scratch file holds the whole new collection, BYTES long)
//   record NUMBER                (or: it holds one record, which goes at record NUMBER)
//   hash HEX                     (XXH3's 128-bit hash of the scratch file's bytes, 32 digits)
//   for INODE                    (only in the file beside the scratch file: the real file's inode)
//   from LENGTH:PATH             (the scratch file, by its absolute path of LENGTH bytes)
//
// Numbers are decimal without a sign or leading zeros; a mark is exactly the text its fields
// give, nothing before, between or after. Version 1.1.0 wrote version 1: the same without the
// hash and the inode, and with "into LENGTH:PATH" (the real file) after "from".
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/file_attributes.h"
#include "db/file_names.h"

namespace cheatfolio {

// Beside the scratch file, where the file system keeps no extended attributes: "Deter.pee.copy".
// It is written whole under a name of its own ("Deter.pee.copy.new") and then renamed, so that
// it is either whole or not there.
inline constexpr const char* kCopyMarkFileSuffix = ".copy";
inline constexpr const char* kPartialMarkSuffix = ".new";

// XXH3's 128-bit hash of a scratch file's bytes.
struct ScratchHash {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const ScratchHash&) const = default;
};

struct CopyMark {
  enum class What { kWholeFile, kOneRecord };
  int version = 2;            // 1: a mark of version 1.1.0
  What what = What::kWholeFile;
  std::int64_t bytes = 0;     // kWholeFile: the collection's new length
  std::int64_t record = 0;    // kOneRecord: where the record goes
  ScratchHash hash;           // version 2
  // Version 2, in the file beside the scratch file: the inode of the real file it is for.
  std::optional<std::uint64_t> forInode;
  std::string from;           // the scratch file, absolute
  std::string into;           // version 1: the collection's real file
  // Where the mark was found or put: empty for the attribute, else the path of the mark's file.
  std::string markFile;

  // The bytes the scratch file must hold for the copy.
  std::int64_t ScratchBytes() const;
};

std::string MarkText(const CopyMark& mark);
// Nothing for a text that is no mark of either version, exactly as MarkText writes it.
std::optional<CopyMark> ParseMark(std::string_view text);

// The hash of the first `size` bytes of the file open as `fd`; fewer bytes than that ends the
// program through the failure rule, as a short read does.
ScratchHash HashOfFile(int fd, std::int64_t size, const std::string& name);

// Makes the mark durable on the collection's real file (open as `intoFd`), or where its file
// system keeps no attributes, in `markFile` beside the scratch file, naming the real file's
// inode there. `mark.markFile` tells afterwards which was done. `placed` turns true as soon as
// the mark is there for the next run to find, before it is flushed: from then on a failure
// cannot take it back for certain.
void SetMark(int intoFd, CopyMark& mark, const std::string& markFile, const std::string& name, bool& placed);
// Takes the mark away, durably: the attribute of the real file open as `intoFd`, or the mark's
// own file.
void ClearMark(int intoFd, const CopyMark& mark, const std::string& name);

// Copies what the mark says from the scratch file open as `scratchFd` (which holds it) into the
// real file open for writing as `intoFd`, puts it on disk, and takes the mark away. The scratch
// file is left as it is.
void CopyThenClearMark(int intoFd, int scratchFd, const CopyMark& mark, const std::string& name,
                       const std::string& scratchName, std::size_t copyBufferBytes);

}  // namespace cheatfolio
