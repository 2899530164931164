// The collection a command works on: where its files are, its records read in file order (by
// the record layer's reader, read only, so that a read-only collection can be checked, exported
// and printed), and the one way a command changes it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "collection/collection.h"
#include "collection/name_index.h"
#include "db/game_record.h"
#include "db/record_reader.h"
#include "db/rewrite_build.h"

namespace cheatfolio {

// The collection's file and the folder whose lock and scratch file go with it.
struct CollectionPlace {
  std::string gameFile;     // as found on disk (a "GAME.DAT" for "Game.dat")
  std::string folder;       // "." for a file named without a folder
  std::string scratchFile;  // "Deter.pee" in that folder
};

// `file` as the programs find it: "Game.dat" of the current folder when empty, and matched
// without regard to case when no file has exactly that name.
CollectionPlace PlaceOf(const std::string& file);

bool CollectionExists(const CollectionPlace& place);

// `name` (UTF-8) as a stored name is looked up: upper-cased, as cheatfolio finds it; nothing when
// it is a name that code page 437 cannot write or longer than a name can be, which no game bears.
// A command asks this before it reads the collection, so that such a name reads nothing.
std::optional<Line78> NameToFind(const std::string& name);

// The record number of the first game, in file order, named `wanted` (from NameToFind); nothing
// when there is none.
std::optional<RecordNumber> FindNamedGame(const NameIndex& names, const Line78& wanted);

// Tells that no game of the collection is named `name`, and gives the exit code for it.
int NoGameNamed(const CollectionPlace& place, const std::string& name, std::ostream& err);

// The whole content of a file other than the collection (a JSON listing, a cheat file). A failure
// ends the command through the failure rule.
std::string ReadWholeFile(const std::string& path);
// The rest of the open file `fd` (named `path` in a failure).
std::string ReadToEnd(int fd, const std::string& path);

// What the opening of a collection tells besides a failure (a mark of another user left alone),
// a line each.
void TellNotices(const Collection& collection, std::ostream& err);

// The collection held for a command that reads it: opened (collection.h) at construction, so
// that cheatfolio refuses to start on it meanwhile, a running cheatfolio makes the construction
// fail, and a copy an earlier run left unfinished is finished before anything is read. What the
// opening tells goes to `err`. Its game file is then open for reading (a failure to open it ends
// through the failure rule).
class CollectionRead {
 public:
  CollectionRead(const CollectionPlace& place, std::ostream& err);

  // The file the command reads the records from, as the collection opened it.
  const RecordFile& Records() const { return collection_.GameFile(); }
  // The index of their names (collection/name_index.h), made in one pass over them. A failure
  // ends the command through the failure rule.
  const NameIndex& Names() { return collection_.Names(); }

 private:
  Collection collection_;
};

// The same for a command that changes the collection, so that what the command reads of it is
// still so when it writes.
class CollectionChange {
 public:
  CollectionChange(const CollectionPlace& place, std::ostream& err);

  // Makes `next` the whole collection, crash-safely, through the scratch file, which is gone
  // afterwards. A missing collection file is created, and removed again when the change fails.
  void Write(const RecordSource& next);
  // The collection's records as they are before the change, read from the real file the opening
  // resolved and locked, named as the command names it, through a descriptor of their own that
  // stays open while Write replaces the file; a missing collection reads as one without games.
  RecordReader Records() const;

 private:
  CollectionPlace place_;
  Collection collection_;
};

}  // namespace cheatfolio
