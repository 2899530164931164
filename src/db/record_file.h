// Files of game records: "Game.dat" and "Deter.pee". Every operation checks its own outcome and
// ends the program through StopOnFileError when it fails. A file makes its system calls through
// the seam it was opened under (system_calls.h) until it is closed: the collection's, where the
// collection opened it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>

#include "db/failure.h"
#include "db/game_record.h"
#include "db/record_reader.h"

namespace cheatfolio {

class SystemCallSeam;

// How a bound file is opened (BindResolvedFile).
enum class FileAccess { kReadWrite, kReadOnly };

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  const std::string& Name() const { return name_; }
  bool IsOpen() const { return fd_ >= 0; }
  // For the whole-file rewrites, which move runs of records between descriptors inside the
  // kernel: the open descriptor (-1 when closed) and the name the file was opened under.
  int Descriptor() const { return fd_; }
  const std::string& NameOnDisk() const { return openedAs_; }
  // Gives up the open descriptor unclosed, for the caller to close; the file is closed then.
  int Release();

 private:
  friend class RecordReader;
  friend void BindFile(RecordFile&, const std::string&);
  friend void BindResolvedFile(RecordFile&, const std::string&, const std::string&, FileAccess);
  friend void AcceptOwner(RecordFile&, uid_t);
  friend void OpenRecordFile(RecordFile&, std::source_location);
  friend void CreateRecordFile(RecordFile&, std::source_location);
  friend const GameRecord& ReadRecordInPlace(RecordFile&, std::source_location);
  friend void WriteRecord(RecordFile&, const GameRecord&, std::source_location);
  friend void SeekRecord(RecordFile&, RecordNumber, std::source_location);
  friend RecordNumber RecordPosition(const RecordFile&, std::source_location);
  friend RecordNumber RecordCount(const RecordFile&, std::source_location);
  friend bool AtEndOfFile(const RecordFile&, std::source_location);
  friend void CloseRecordFile(RecordFile&, std::source_location);
  friend void EraseRecordFile(RecordFile&, std::source_location);

  void CloseQuietly();
  void CloseChecked(std::source_location where);
  void RequireOpen(FileOp op, std::source_location where) const;
  const SystemCallSeam& Calls() const;

  std::string name_;
  std::string openedAs_;  // the name on disk, which may differ from the bound one in case
  bool resolved_ = false;  // openedAs_ was resolved once, when it was bound, and is not looked for again
  bool readOnly_ = false;
  // Besides the user running, whose file CreateRecordFile may empty: the owner of the collection
  // a scratch file serves.
  std::optional<uid_t> acceptedOwner_;
  int fd_ = -1;
  const SystemCallSeam* calls_ = nullptr;  // those it was opened under
  std::int64_t position_ = 0;  // in bytes
  // The file's length, taken when it is opened and kept up to date by its own writes: no other
  // program changes the record files while this one runs.
  std::int64_t size_ = 0;
  // Records read ahead of a sequential pass (the list refills 21 rows at every key; a lookup
  // reads the whole file). Writes go to the file at once and drop what was read ahead.
  static constexpr std::size_t kReadAheadRecords = 32;  // enough for a whole screen of the list
  RecordReader readAhead_{kReadAheadRecords};
};

void BindFile(RecordFile& file, const std::string& name);
// Binds the file to `path`, which its collection resolved and locked when it was opened
// (collection.h): it is opened and created there, never looked for again by `name`, which
// failures name. kReadOnly: it is opened for reading only, and a write fails.
void BindResolvedFile(RecordFile& file, const std::string& name, const std::string& path,
                      FileAccess access = FileAccess::kReadWrite);
// CreateRecordFile may empty a file of `owner` too, not only one of the user running.
void AcceptOwner(RecordFile& file, uid_t owner);
void OpenRecordFile(RecordFile& file, std::source_location where = std::source_location::current());
// Creates the file, or empties the one there, and opens it for reading and writing. It is the
// scratch file's operation: it never follows a link and never empties a file that has another
// name too, or is no regular file, so that no file a "Deter.pee" leads to can lose its content;
// such a "Deter.pee" is refused (access denied) before anything is written. Nor does it empty
// a file of another user (see AcceptOwner), which is refused in the same way, naming its owner.
void CreateRecordFile(RecordFile& file, std::source_location where = std::source_location::current());
// Reads through the file's read-ahead, by the record reader's rule (record_reader.h): no whole
// record at the position (the end of the file, or a partial record there) is a damaged file's read.
void ReadRecord(RecordFile& file, GameRecord& buffer,
                std::source_location where = std::source_location::current());
// The same record where it lies in the read-ahead, without a copy, for a pass that only looks at
// the records (the search); it stays there until the next operation on the file.
const GameRecord& ReadRecordInPlace(RecordFile& file, std::source_location where = std::source_location::current());
void WriteRecord(RecordFile& file, const GameRecord& buffer,
                 std::source_location where = std::source_location::current());
void SeekRecord(RecordFile& file, RecordNumber n,
                std::source_location where = std::source_location::current());
RecordNumber RecordPosition(const RecordFile& file,
                            std::source_location where = std::source_location::current());
RecordNumber RecordCount(const RecordFile& file,
                         std::source_location where = std::source_location::current());
bool AtEndOfFile(const RecordFile& file, std::source_location where = std::source_location::current());
void CloseRecordFile(RecordFile& file, std::source_location where = std::source_location::current());
void EraseRecordFile(RecordFile& file, std::source_location where = std::source_location::current());

// The name under which `name` exists in its folder: the name itself when it exists, otherwise
// the one entry that matches it without regard to case (a collection copied from a PC file
// system often reads "GAME.DAT"), otherwise `name` unchanged.
std::string ExistingNameFor(const std::string& name);

}  // namespace cheatfolio
