// The whole-file rewrites of the collection. Each builds the new collection in the scratch file,
// flushes it and puts it in place of the collection with one atomic rename, so the collection
// file holds either its complete old or its complete new content at every instant, also when
// the program is killed or the machine stops half-way. A failure ends through the failure rule
// with the collection unchanged.
//
// Where the scratch file cannot be renamed into the collection's place (a symbolic link that
// leads to another file system or to a folder this user may not write), the new collection is
// copied from the flushed scratch file to a file beside the link's target and that file is
// renamed over it: just as atomic. Where no file can be made or renamed there either (also
// when the collection is a mount point), the last resort copies the flushed scratch file over
// the collection in place: a stop during that copy leaves the collection damaged, but the
// scratch file then holds the complete new collection, and it is emptied only after the copy
// is on disk. A collection with a second hard link gets a new file under this name; the other
// name keeps the old collection.
//
// Both files are bound by the caller (the collection to "Game.dat", the scratch file to
// "Deter.pee") and may be open or closed on entry. Records are moved as bytes, exactly.
#pragma once

#include <functional>

#include "db/game_record.h"
#include "db/record_file.h"

namespace cheatfolio {

// Rewrites the collection with `record` inserted in front of the first record, in file order,
// whose Name compares greater (CompareNames); last when none does. Equal names keep save order.
// On return both files are closed and the scratch file exists and is empty.
void InsertInOrder(RecordFile& gameFile, RecordFile& scratchFile, const GameRecord& record);

// Rewrites the collection without the record at `position` (counted from 0); every other record
// keeps its order. A position that names no record changes nothing (no rewrite at all). On
// return gameFile is open on the new collection positioned after its last record, and the
// scratch file exists, empty (open).
void RemoveRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position);

// One rewrite with exactly the result of RemoveRecordAt(position) followed by
// InsertInOrder(record): the edit flow uses it so that the game never exists in neither form.
// A position out of range: behaves as InsertInOrder alone. Files end as after InsertInOrder.
void ReplaceRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position,
                     const GameRecord& record);

// Gives the next record of a new collection and returns true, or returns false when there are
// no more. It may end the program through the failure rule; the collection is then unchanged.
using RecordSource = std::function<bool(GameRecord& next)>;

// Rewrites the collection as exactly the records `next` gives, in that order, whatever it held
// before (a collection that ends in a partial record is replaced too). The records are written as
// they come, so the source may stream them, for instance from the old collection itself, which
// stays in place until the new one is complete. Files end as after InsertInOrder.
void ReplaceCollection(RecordFile& gameFile, RecordFile& scratchFile, const RecordSource& next);

}  // namespace cheatfolio
