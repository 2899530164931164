/*
 * Computes which byte runs of the old collection, and where the new record, make up the new one,
 * and reads the old file's length and attributes. PlanPieces is arithmetic alone and touches no
 * file.
 */
#include "db/rewrite_plan.h"

#include <sys/stat.h>

#include <algorithm>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

constexpr off_t kRecordBytes = static_cast<off_t>(kRecordSize);

}  // namespace

// With 5 records, 1 removed and the new one before 4, the cuts are 0, 1, 2, 4, 5 and the pieces
// are record 0, records 2 to 3, the new record, record 4.
std::vector<Piece> PlanPieces(RecordNumber count, const Change& change) {
  std::vector<RecordNumber> cuts = {0, count};
  if (change.removed != kNoRecord) {
    cuts.push_back(change.removed);
    cuts.push_back(change.removed + 1);
  }
  if (change.inserted != nullptr) cuts.push_back(change.insertBefore);
  std::sort(cuts.begin(), cuts.end());
  // Cuts coincide when, for instance, the insertion is at 0; left in, the new record would be
  // given twice.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const RecordNumber at = cuts[i];
    // Tested before the end and the removed record are, so that an insertion at either is still
    // given.
    if (change.inserted != nullptr && at == change.insertBefore) pieces.push_back({true, 0, kRecordBytes});
    if (i + 1 == cuts.size()) break;
    if (change.removed == at) continue;
    pieces.push_back({false, at * kRecordBytes, (cuts[i + 1] - at) * kRecordBytes});
  }
  return pieces;
}

OldFile OldFileOf(const RecordFile& gameFile) {
  struct stat info {};
  StopOnOsError(Sys().fstat(gameFile.Descriptor(), &info) != 0, gameFile.Name(), FileOp::kRead);
  // The mask keeps the permission, set-id and sticky bits and drops the file type.
  return {info.st_size, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid, info.st_nlink};
}

OldFile Inspect(const RecordFile& gameFile) {
  const OldFile old = OldFileOf(gameFile);
  if (old.size % kRecordBytes != 0) StopOnFileError(failure::kDamagedFile, gameFile.Name(), FileOp::kRead);
  return old;
}

}  // namespace cheatfolio
