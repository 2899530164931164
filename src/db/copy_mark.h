// The mark of a copy into the collection's own bytes that has begun. Where a new file cannot
// take the collection's place (no file can be made beside it, or other names share it), the new
// content is copied from the flushed scratch file over the old bytes. Before that copy begins
// the mark is made durable: from then on the change is made, and a run that finds the mark
// finishes the copy from the scratch file (rolls it forward) before it does anything else. Only
// once the copy is on disk is the mark taken away, and only after that is the scratch emptied.
//
// The mark is an extended attribute of the collection's real file, so that every run that opens
// the file, through any path, finds it. Where the file system keeps no extended attributes it is
// a file beside the scratch file, found only by a run whose scratch file is that one.
//
// Its form, text of one line per item:
//
//   cheatfolio copy 1
//   whole BYTES                  (the scratch file holds the whole new collection, BYTES long)
//   record NUMBER                (or: it holds one record, which goes at record NUMBER)
//   from LENGTH:PATH             (the scratch file, by its absolute path of LENGTH bytes)
//   into LENGTH:PATH             (the collection's real file)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/file_attributes.h"
#include "db/file_names.h"

namespace cheatfolio {

// Beside the scratch file, where the file system keeps no extended attributes: "Deter.pee.copy".
// It is written whole under a name of its own ("Deter.pee.copy.new") and then renamed, so that
// it is either whole or not there.
inline constexpr const char* kCopyMarkFileSuffix = ".copy";
inline constexpr const char* kPartialMarkSuffix = ".new";

struct CopyMark {
  enum class What { kWholeFile, kOneRecord };
  What what = What::kWholeFile;
  std::int64_t bytes = 0;     // kWholeFile: the collection's new length
  std::int64_t record = 0;    // kOneRecord: where the record goes
  std::string from;           // the scratch file
  std::string into;           // the collection's real file
  // Where the mark was found or put: empty for the attribute, else the path of the mark's file.
  std::string markFile;

  // The bytes the scratch file must hold for the copy.
  std::int64_t ScratchBytes() const;
};

std::string MarkText(const CopyMark& mark);
// Nothing for a text that is no mark of this form.
std::optional<CopyMark> ParseMark(std::string_view text);

// Makes the mark durable on the collection's real file (open as `intoFd`), or where its file
// system keeps no attributes, in `markFile` beside the scratch file. `mark.markFile` tells
// afterwards which was done. `placed` turns true as soon as the mark is there for the next run
// to find, before it is flushed: from then on a failure cannot take it back for certain.
void SetMark(int intoFd, CopyMark& mark, const std::string& markFile, const std::string& name, bool& placed);
// Takes the mark away, durably.
void ClearMark(int intoFd, const CopyMark& mark, const std::string& name);

// The marks of copies under way: the one on the file at `realPath` (none when it does not
// exist), and the one in `markFile`. A mark that cannot be read ends the program.
std::vector<CopyMark> FindMarks(const std::string& realPath, const std::string& markFile, const std::string& name);

// Copies what the mark says from its scratch file into the real file (open for writing as
// `intoFd`), puts it on disk, and takes the mark away. The scratch file is left as it is.
void CarryOut(int intoFd, const CopyMark& mark, const std::string& name, const std::string& scratchName,
              std::size_t copyBufferBytes);

}  // namespace cheatfolio
