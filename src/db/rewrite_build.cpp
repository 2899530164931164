#include "db/rewrite_build.h"

#include <algorithm>
#include <cstring>

#include "db/durable_io.h"
#include "db/record_reader.h"

namespace cheatfolio {

namespace {

constexpr off_t kRecordBytes = static_cast<off_t>(kRecordSize);
// An insert reads the records in front of its place as many at a time as the copy buffer holds
// (245 in 1 MB); a source's records are written as many at a time.
std::size_t RecordsPerCopy(std::size_t copyBufferBytes) { return std::max<std::size_t>(1, copyBufferBytes / kRecordSize); }

// Copies the old file's records in front of the new record's place to the scratch file (at
// `at`, leaving out the removed one), looking at each name as it passes: the bytes that are
// read to find the place are the bytes written, so the records in front of it are read once.
// Gives the old record number of the place: the first record, in file order and leaving out the
// removed one, whose Name compares greater than `name`; the record count when there is none.
RecordNumber CopyUpToPlace(const RecordFile& gameFile, const RecordFile& scratchFile, RecordNumber count,
                           const Change& change, const Line78& name, std::size_t scanRecords, off_t& at) {
  RecordReader reader(gameFile.Descriptor(), count * static_cast<std::int64_t>(kRecordSize), gameFile.Name(),
                      scanRecords);
  std::span<const GameRecord> batch;
  const auto put = [&](RecordNumber from, RecordNumber to) {  // records of the batch, [from, to)
    if (to <= from) return;
    const auto bytes = static_cast<std::size_t>(to - from) * kRecordSize;
    WriteExactly(scratchFile.Descriptor(), batch.data() + from, bytes, at, scratchFile.Name());
    at += static_cast<off_t>(bytes);
  };
  while (!reader.AtEnd()) {
    const RecordNumber first = reader.Position();
    batch = reader.NextBatch();
    const auto records = static_cast<RecordNumber>(batch.size());
    RecordNumber place = records;
    for (RecordNumber i = 0; i < records && place == records; ++i) {
      if (change.removed == first + i) continue;
      if (CompareNames(batch[static_cast<std::size_t>(i)].Name, name) == Order::kGreater) place = i;
    }
    const RecordNumber removed = change.removed - first;
    if (removed >= 0 && removed < place) {
      put(0, removed);
      put(removed + 1, place);
    } else {
      put(0, place);
    }
    if (place < records) return first + place;
  }
  return count;
}

// Puts the built scratch file on disk with the old collection's attributes. It stays open: a
// way of putting it in place reads it from there, and a failure empties it through it.
void FinishScratch(const RecordFile& gameFile, const RecordFile& scratchFile, const OldFile& old) {
  TakeAttributes(gameFile.Descriptor(), scratchFile.Descriptor(), old, scratchFile.Name());
  Flush(scratchFile.Descriptor(), scratchFile.Name());
}

}  // namespace

// An insert finds its place by copying the records in front of it; of the rest, the records
// that stay in place share their blocks where the file system can.
off_t BuildScratch(RecordFile& gameFile, RecordFile& scratchFile, const OldFile& old, Change change,
                   std::size_t copyBufferBytes) {
  CreateRecordFile(scratchFile);
  const int out = scratchFile.Descriptor();
  const RecordNumber count = old.size / kRecordBytes;
  off_t at = 0;
  if (change.inserted != nullptr) {
    change.insertBefore = CopyUpToPlace(gameFile, scratchFile, count, change, change.inserted->Name,
                                        RecordsPerCopy(copyBufferBytes), at);
  }
  const off_t copiedUpTo = change.inserted != nullptr ? change.insertBefore * kRecordBytes : 0;
  Copier copier(gameFile.Name(), scratchFile.Name(), copyBufferBytes);
  for (const Piece& piece : PlanPieces(count, change)) {
    if (!piece.newRecord && piece.from < copiedUpTo) continue;
    if (piece.newRecord) {
      WriteExactly(out, change.inserted, kRecordSize, at, scratchFile.Name());
    } else {
      copier.Copy(gameFile.Descriptor(), piece.from, out, at, piece.length);
    }
    at += piece.length;
  }
  FinishScratch(gameFile, scratchFile, old);
  return at;
}

off_t BuildScratchFrom(const RecordFile& gameFile, RecordFile& scratchFile, const OldFile& old,
                       const RecordSource& next, std::size_t copyBufferBytes) {
  CreateRecordFile(scratchFile);
  std::vector<GameRecord> batch(RecordsPerCopy(copyBufferBytes));
  off_t at = 0;
  bool more = true;
  while (more) {
    std::size_t filled = 0;
    while (filled < batch.size() && (more = next(batch[filled]))) ++filled;
    WriteExactly(scratchFile.Descriptor(), batch.data(), filled * kRecordSize, at, scratchFile.Name());
    at += static_cast<off_t>(filled) * kRecordBytes;
  }
  FinishScratch(gameFile, scratchFile, old);
  return at;
}

}  // namespace cheatfolio
