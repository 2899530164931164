// How a change that fails is told: before its commit point the collection is as it was and the
// failure says nothing more; after it the collection holds the change, or a marked copy of it
// that the next run finishes, and the failure's sentence says so.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

using testing::Call;
using testing::CollectionFiles;
using testing::FaultyCalls;
using testing::Kind;
using testing::Way;

constexpr const char* kSavedNote = " \"Game.dat\" already holds the change, but it may not be on the disk yet.";
constexpr const char* kMarkedNote =
    " The change is kept in \"Deter.pee\", and the next run on \"Game.dat\" finishes copying it there: keep that "
    "file.";

struct Case {
  const char* what;
  Kind kind;  // an insert, or an edit in place
  Way way;
  Call call;
  int nth;
  int error;
  int code;
  bool madeAtOnce;  // Game.dat holds the change right after the failure
  const char* note;
};

// Opening the collection makes no flush, rename or claim of room, so the numbers count those of
// the change itself.
const Case kCases[] = {
    {"no room for the next scratch file", Kind::kInsert, Way::kSharedBlocks, Call::kOpen, 0, ENOSPC, failure::kDiskFull,
     false, ""},
    {"the folder's flush after the rename", Kind::kInsert, Way::kSharedBlocks, Call::kFsync, 2, EIO,
     failure::kWriteFault, true, kSavedNote},
    {"the rename that names the next scratch file", Kind::kInsert, Way::kSharedBlocks, Call::kRename, 2, EIO,
     failure::kWriteFault, true, kSavedNote},
    {"the folder's flush after the copy beside it is renamed", Kind::kInsert, Way::kThroughNeighbour, Call::kFsync, 3,
     EIO, failure::kWriteFault, true, kSavedNote},
    {"the flush of the copy back, once marked", Kind::kInsert, Way::kCopyBack, Call::kFsync, 4, EIO,
     failure::kWriteFault, false, kMarkedNote},
    {"the flush of the mark itself", Kind::kInsert, Way::kCopyBack, Call::kFsync, 3, EIO, failure::kWriteFault, false,
     kMarkedNote},
    {"the flush of the copy back, marked beside", Kind::kInsert, Way::kCopyBackMarkBeside, Call::kFsync, 5, EIO,
     failure::kWriteFault, false, kMarkedNote},
    {"the claim of room for the copy back", Kind::kInsert, Way::kCopyBack, Call::kFallocate, 1, ENOSPC,
     failure::kDiskFull, false, ""},
    // The edit in place flushes the record in the scratch file, the folder, the mark, the record
    // written over its own bytes, and the mark's removal.
    {"the flush of the edited record in the scratch file", Kind::kEditInPlace, Way::kSharedBlocks, Call::kFsync, 1, EIO,
     failure::kWriteFault, false, ""},
    {"the flush of the mark of the edit in place", Kind::kEditInPlace, Way::kSharedBlocks, Call::kFsync, 3, EIO,
     failure::kWriteFault, false, kMarkedNote},
    {"the flush of the record written in place", Kind::kEditInPlace, Way::kSharedBlocks, Call::kFsync, 4, EIO,
     failure::kWriteFault, false, kMarkedNote},
    {"the flush of the record written in place, marked beside", Kind::kEditInPlace, Way::kCopyBackMarkBeside,
     Call::kFsync, 5, EIO, failure::kWriteFault, false, kMarkedNote},
};

TEST(ChangeOutcome, AFailureSaysWhetherTheChangeWasMade) {
  const auto old = testing::ManyGames(30);
  const std::string oldBytes = testing::CollectionBytes(old);
  constexpr RecordNumber kEdited = 12;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const bool inPlace = c.kind == Kind::kEditInPlace;
    const GameRecord record = inPlace ? testing::KeepingItsPlace(old, kEdited) : testing::Filled("GAME 0031", 5);
    const RecordNumber position = inPlace ? kEdited : 0;
    const std::string newBytes = testing::CollectionBytes(testing::Rewritten(c.kind, old, position, record));
    // The copy the next run finishes from: the new collection, or the edited record alone.
    const std::string copied = inPlace ? testing::CollectionBytes({record}) : newBytes;
    testing::ScratchFolder folder;
    testing::WriteBytes("Game.dat", oldBytes);
    testing::WriteBytes("Deter.pee", "");
    FileFailure failure(0, "", "", FileOp::kOpen, 0);
    {
      FaultyCalls calls;
      CollectionFiles files;
      files.Open();
      PlanWay(calls, c.way);
      if (c.nth == 0) {
        calls.FailOpenOf("Deter.pee.next", c.error);
      } else {
        calls.FailNth(c.call, c.nth, c.error);
      }
      try {
        files.Apply(c.kind, position, record);
        ADD_FAILURE() << "the change did not fail";
      } catch (const FileFailure& thrown) {
        failure = thrown;
      }
    }
    EXPECT_EQ(c.code, failure.Code());
    EXPECT_EQ(c.note, failure.Note());
    const bool made = c.note[0] != '\0';
    if (c.madeAtOnce) {
      EXPECT_BYTES(newBytes, testing::ReadBytes("Game.dat"));
    } else if (made) {
      EXPECT_BYTES(copied, testing::ReadBytes("Deter.pee"));
    } else {
      EXPECT_BYTES(oldBytes, testing::ReadBytes("Game.dat"));
      EXPECT_EQ(0u, testing::ReadBytes("Deter.pee").size()) << "the unused copy takes room";
    }
    // What the next run finds: the change made whenever the failure said so.
    const testing::Ending opened = testing::EndingOf([] {
      CollectionFiles next;
      next.Open();
    });
    EXPECT_EQ(0, opened.code) << opened.line;
    EXPECT_BYTES(made ? newBytes : oldBytes, testing::ReadBytes("Game.dat"));
  }
}

}  // namespace
}  // namespace cheatfolio
