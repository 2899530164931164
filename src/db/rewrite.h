// The whole-file rewrites of the collection. Each builds the new collection in the scratch file,
// flushes it and puts it in place of the collection (put_in_place.h), so that the collection
// file holds either its complete old or its complete new content at every instant, also when
// the program is killed or the machine stops half-way, or, in the last way, a copy under way is
// marked and finished by the next run. A failure ends through the failure rule; `saved` then
// says whether the change was made.
//
// The collection object (collection.h) runs them on its own two files: it has resolved the
// collection and holds its lock, and bound the files to the real file and to the scratch file in
// its folder. They may be open or closed on entry. Records are moved as bytes, exactly.
#pragma once

#include "db/game_record.h"
#include "db/put_in_place.h"
#include "db/record_file.h"
#include "db/rewrite_build.h"

namespace cheatfolio {

struct Rewriting {
  const Destination& destination;
  ReplacedFileCloser& closer;
  Saved& saved;
};

// Rewrites the collection with `record` inserted in front of the first record, in file order,
// whose Name compares greater (CompareNames); last when none does. Equal names keep save order.
// On return both files are closed and the scratch file exists and is empty.
void InsertInOrder(RecordFile& gameFile, RecordFile& scratchFile, const GameRecord& record, const Rewriting& how);

// Rewrites the collection without the record at `position` (counted from 0); every other record
// keeps its order. A position that names no record changes nothing (no rewrite at all). On
// return gameFile is open on the new collection positioned after its last record, and the
// scratch file exists, empty (open).
void RemoveRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position, const Rewriting& how);

// One rewrite with exactly the result of RemoveRecordAt(position) followed by
// InsertInOrder(record): the edit flow uses it so that the game never exists in neither form.
// A position out of range: behaves as InsertInOrder alone. Files end as after InsertInOrder.
void ReplaceRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position,
                     const GameRecord& record, const Rewriting& how);

// The edit's change where the edited record comes back to its own place (NameIndex::KeepsPlace):
// what ReplaceRecordAt gives, byte for byte, written over the record's own 4266 bytes instead of
// the whole file. The record is made durable in the scratch file, then the mark of a copy of one
// record to `position` (copy_mark.h), the commit point; the record is written in place and
// flushed, and the mark taken away. A run stopped after the mark is finished by the next one.
// Files end as after InsertInOrder.
void ReplaceRecordInPlace(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position,
                          const GameRecord& record, const Rewriting& how);

// Rewrites the collection as exactly the records `next` gives, in that order, whatever it held
// before (a collection that ends in a partial record is replaced too). The records are written as
// they come, so the source may stream them, for instance from the old collection itself, which
// stays in place until the new one is complete. Files end as after InsertInOrder.
void ReplaceCollection(RecordFile& gameFile, RecordFile& scratchFile, const RecordSource& next,
                       const Rewriting& how);

}  // namespace cheatfolio
