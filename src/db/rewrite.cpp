/*
 * Carries out changes to the collection by building the new content in the scratch file first and
 * only then touching the collection. Insertion, removal and the moving replacement all go through
 * Rewrite and differ only in the Change they pass; ReplaceCollection takes its records from a
 * source instead, and ReplaceRecordInPlace copies a single record under a mark. What is left open
 * at the end is settled by each function after the new content is in place.
 */
#include "db/rewrite.h"

#include "db/copy_mark.h"
#include "db/durable_io.h"
#include "db/rewrite_plan.h"

namespace cheatfolio {

namespace {

constexpr off_t kRecordBytes = static_cast<off_t>(kRecordSize);

// Leaves gameFile closed or open (on the collection unchanged when there is nothing to do, on
// the new one when it was copied in place) and the scratch file closed.
void Rewrite(RecordFile& gameFile, RecordFile& scratchFile, Change change, const Rewriting& how) {
  OpenRecordFile(gameFile);
  // RemoveRecordAt leaves the scratch file open, so a following rewrite can find it so;
  // BuildScratch creates it afresh.
  if (scratchFile.IsOpen()) CloseRecordFile(scratchFile);
  // Measuring comes before the scratch file is built: a length that is not whole records ends the
  // run here, with nothing written.
  const OldFile old = Inspect(gameFile);
  const RecordNumber count = old.size / kRecordBytes;
  // With 3 records, positions -1 and 3 both become kNoRecord, so PlanPieces never cuts outside the
  // old file. A replacement then goes on as a plain insertion, and a removal returns on the next
  // line.
  if (change.removed < 0 || change.removed >= count) change.removed = kNoRecord;
  if (change.removed == kNoRecord && change.inserted == nullptr) return;
  const off_t newSize = BuildScratch(gameFile, scratchFile, old, change, how.destination.copyBufferBytes);
  PutInPlace(gameFile, scratchFile, old, newSize, how.destination, how.closer, how.saved);
}

void CloseBothWithScratchEmpty(RecordFile& gameFile, RecordFile& scratchFile) {
  if (gameFile.IsOpen()) CloseRecordFile(gameFile);
  CreateRecordFile(scratchFile);
  CloseRecordFile(scratchFile);
}

}  // namespace

void InsertInOrder(RecordFile& gameFile, RecordFile& scratchFile, const GameRecord& record, const Rewriting& how) {
  Rewrite(gameFile, scratchFile, {.removed = kNoRecord, .inserted = &record}, how);
  CloseBothWithScratchEmpty(gameFile, scratchFile);
}

void RemoveRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position, const Rewriting& how) {
  Rewrite(gameFile, scratchFile, {.removed = position, .inserted = nullptr}, how);
  // Rewrite may have left the collection closed, and the seek and the count need it open.
  OpenRecordFile(gameFile);
  SeekRecord(gameFile, RecordCount(gameFile));
  CreateRecordFile(scratchFile);
}

void ReplaceCollection(RecordFile& gameFile, RecordFile& scratchFile, const RecordSource& next,
                       const Rewriting& how) {
  OpenRecordFile(gameFile);
  if (scratchFile.IsOpen()) CloseRecordFile(scratchFile);
  // OldFileOf is used and not Inspect, because no old record has to be kept and a partial last one
  // does not matter.
  const OldFile old = OldFileOf(gameFile);
  const off_t newSize = BuildScratchFrom(gameFile, scratchFile, old, next, how.destination.copyBufferBytes);
  PutInPlace(gameFile, scratchFile, old, newSize, how.destination, how.closer, how.saved);
  CloseBothWithScratchEmpty(gameFile, scratchFile);
}

void ReplaceRecordAt(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position,
                     const GameRecord& record, const Rewriting& how) {
  Rewrite(gameFile, scratchFile, {.removed = position, .inserted = &record}, how);
  CloseBothWithScratchEmpty(gameFile, scratchFile);
}

void ReplaceRecordInPlace(RecordFile& gameFile, RecordFile& scratchFile, RecordNumber position,
                          const GameRecord& record, const Rewriting& how) {
  OpenRecordFile(gameFile);
  Inspect(gameFile);  // a damaged collection is not changed, in this way or another
  CreateRecordFile(scratchFile);
  WriteExactly(scratchFile.Descriptor(), &record, kRecordSize, 0, scratchFile.Name());
  // The record has to be durable before the mark is: a run that finds the mark copies from these
  // bytes.
  Flush(scratchFile.Descriptor(), scratchFile.Name());
  // The next run finishes the copy from the scratch file: its name must be on disk too.
  FlushFolderOf(scratchFile.NameOnDisk(), scratchFile.Name());
  CopyMark mark;
  mark.what = CopyMark::What::kOneRecord;
  // The position is taken as given, without the range check of Rewrite, so it must name an
  // existing record.
  mark.record = position;
  CopyUnderMark(gameFile.Descriptor(), scratchFile, mark, how.destination, how.saved);
  CloseBothWithScratchEmpty(gameFile, scratchFile);
}

}  // namespace cheatfolio
