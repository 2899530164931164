/*
 * Checks that a held lock on a collection's folder turns another process away, and how
 * LockCollection ends when the lock cannot be had. A forked child makes the rival attempt and
 * reports what it met as its exit status, which the parent compares with the outcome constants.
 * Failures of flock itself are produced with FaultyCalls.
 */
#include "db/collection_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/record_file.h"
#include "collection/collection.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using testing::NamedGames;
using testing::ScratchFolder;

constexpr int kLocked = 0;
constexpr int kRefusedAsExpected = 1;
constexpr int kRefusedOtherwise = 2;
constexpr int kOtherError = 3;

// Another process tries to take the lock: what it met.
int LockFromAnotherProcess(const std::string& folder) {
  const pid_t child = ::fork();
  // The child must end in _exit: returning would run the rest of the tests a second time, and a
  // plain exit would run the exit handlers inherited from the parent.
  if (child == 0) {
    int outcome = kLocked;
    try {
      CollectionLock lock;
      LockCollection(lock, folder);
    } catch (const FileFailure& failure) {
      // Code, operation and the sentence shown to the user must all match, so a change of wording
      // alone turns the outcome into kRefusedOtherwise.
      const bool expected = failure.Code() == failure::kAccessDenied && failure.Op() == FileOp::kLock &&
                            FailureSentence(failure, "cheatfolio") ==
                                "cheatfolio: another cheatfolio is using this collection.";
      outcome = expected ? kRefusedAsExpected : kRefusedOtherwise;
    } catch (...) {
      outcome = kOtherError;
    }
    ::_exit(outcome);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives -1, which equals none of the four outcomes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CollectionLock, KeepsASecondRunOutUntilReleased) {
  ScratchFolder folder;
  testing::WriteGameFile("Game.dat", NamedGames({"B"}));
  CollectionLock lock;
  LockCollection(lock);
  EXPECT_TRUE(lock.Held());
  EXPECT_EQ(kRefusedAsExpected, LockFromAnotherProcess("."));
  lock.Release();
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(kLocked, LockFromAnotherProcess("."));
}

TEST(CollectionLock, AnOpenCollectionHoldsItsFolderThroughItsRewrites) {
  ScratchFolder folder;
  testing::WriteGameFile("Game.dat", NamedGames({"B"}));
  {
    Collection collection;
    collection.Open("Game.dat", ".", Collection::Use::kChange);
    EXPECT_EQ(kRefusedAsExpected, LockFromAnotherProcess("."));
    // The lock is on the folder, so replacing "Game.dat" by a rename does not drop it.
    collection.InsertGame(NamedGames({"A"})[0]);
    // This time the folder is named by its path instead of ".", and the lock is met all the same.
    EXPECT_EQ(kRefusedAsExpected, LockFromAnotherProcess(folder.Path()));
  }
  EXPECT_EQ(kLocked, LockFromAnotherProcess("."));
}

TEST(CollectionLock, MissingFolderIsAPathFailure) {
  ScratchFolder folder;
  CollectionLock lock;
  try {
    LockCollection(lock, "nowhere");
    FAIL() << "locked a missing folder";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure::kFileNotFound, failure.Code());
    EXPECT_EQ(FileOp::kLock, failure.Op());
  }
}

TEST(CollectionLock, AFileSystemWithoutLocksRunsUnlockedButOtherErrorsStop) {
  ScratchFolder folder;
  // An NFS client refuses flock on a folder with EBADF; others answer ENOLCK or EOPNOTSUPP.
  for (const int error : {EBADF, ENOLCK, EOPNOTSUPP}) {
    // Made anew in each round, so that one error's plan is gone before the next is set.
    testing::FaultyCalls calls;
    calls.FailEvery(testing::Call::kFlock, error);
    CollectionLock lock;
    LockCollection(lock);
    EXPECT_FALSE(lock.Held()) << error;
  }
  testing::FaultyCalls calls;
  calls.FailEvery(testing::Call::kFlock, EIO);
  CollectionLock lock;
  EXPECT_THROW(LockCollection(lock), FileFailure);
}

}  // namespace
}  // namespace cheatfolio
