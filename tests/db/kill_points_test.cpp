// A rewrite stopped at each of its system calls in turn. A forked child runs the rewrite and
// kills itself (SIGKILL) just before its call N, for every N from the first call to one past
// the last (where it finishes), in every way the new collection can be put in place. After each
// kill the next run opens the collection as a run of cheatfolio does, which finishes a copy the
// kill left marked: "Game.dat" must then be byte for byte the old or the new collection, and the
// next rewrite, run over whatever the kill left behind, must give exactly what it should and
// leave no file but the collection and its empty scratch file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/fork_server.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

using testing::CollectionFiles;
using testing::FaultyCalls;
using testing::Kind;
using testing::PlanWay;
using testing::ReadBytes;
using testing::Way;

// A collection that a copy through the buffer moves in eight reads and as many writes, that the
// scan for a new record's place reads in five (15 records each) and the pass over the names in
// two: every loop of a rewrite goes round more than once.
constexpr int kRecords = 120;
constexpr std::size_t kCopyBuffer = std::size_t{64} << 10;
constexpr RecordNumber kChanged = 48;  // the game removed or edited
constexpr const char* kInsertedName = "GAME 0121";  // goes in at 61

constexpr Way kWays[] = {Way::kSharedBlocks, Way::kBufferCopy, Way::kThroughNeighbour, Way::kCopyBack,
                         Way::kCopyBackMarkBeside};

// Runs the rewrite in this process and gives the number of calls it made, the opening of the
// collection and the closing of the files that a removal leaves open included.
int CallsOfRewrite(Kind kind, RecordNumber position, const GameRecord& record, Way way) {
  FaultyCalls calls;
  PlanWay(calls, way);
  {
    CollectionFiles files(kCopyBuffer);
    files.Apply(kind, position, record);
  }
  return calls.Total();
}

// A child's request: which way to copy and at which call to die.
constexpr int kWaysApart = 100000;

int KilledRewrite(Kind kind, RecordNumber position, const GameRecord& record, int request) {
  ::alarm(30);  // never outlives a parent that stopped waiting
  FaultyCalls calls;
  PlanWay(calls, static_cast<Way>(request / kWaysApart));
  calls.KillAt(request % kWaysApart);
  CollectionFiles files(kCopyBuffer);
  return testing::FailureCode([&] { files.Apply(kind, position, record); });
}

// Whether the child died at its kill point, or finished (when the kill point lies past its last
// call).
::testing::AssertionResult EndedAsPlanned(int status, bool expectFinish) {
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (expectFinish ? finished : killed) return ::testing::AssertionSuccess();
  if (status == -1) return ::testing::AssertionFailure() << "no child could be run";
  return ::testing::AssertionFailure() << "the child " << (WIFEXITED(status) ? "ended with code " : "died of signal ")
                                       << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
}

// Whatever the kill left: the next run's opening, and what the collection holds after it.
testing::Holds Recovered(const std::string& oldBytes, const std::string& newBytes, bool& recoveryFailed) {
  const testing::Ending opened = testing::EndingOf([] {
    CollectionFiles next(kCopyBuffer);
    next.Open();
  });
  recoveryFailed = opened.code != 0;
  EXPECT_EQ(0, opened.code) << "the next run could not open the collection: " << opened.line;
  return testing::WhichCollection("Game.dat", oldBytes, newBytes);
}

void KillAtEveryCall(Kind kind, RecordNumber position) {
  testing::ScratchFolder folder;
  const std::vector<GameRecord> old = testing::ManyGames(kRecords);
  // Goes in at 251, or, for the edit in place, back at `position`.
  const GameRecord record =
      kind == Kind::kEditInPlace ? testing::KeepingItsPlace(old, position) : testing::Filled(kInsertedName, 5);
  testing::ForkServer children([&](int request) { return KilledRewrite(kind, position, record, request); });
  const std::vector<GameRecord> rewritten = testing::Rewritten(kind, old, position, record);
  const std::string oldBytes = testing::CollectionBytes(old);
  const std::string newBytes = testing::CollectionBytes(rewritten);
  // What the next rewrite gives after a kill that came too late to keep the old collection.
  const std::string twiceBytes = testing::CollectionBytes(testing::Rewritten(kind, rewritten, position, record));
  // Each run starts from a fresh copy of one unchanging file: one way of putting the new
  // collection in place writes over the old file's own bytes, and a second name of it (a hard
  // link) would make every way do so.
  testing::WriteBytes("old.dat", oldBytes);
  const auto restoreOld = [] {
    std::filesystem::remove("Game.dat");
    std::filesystem::copy_file("old.dat", "Game.dat");
  };
  int points = 0;
  int damaged = 0;
  for (const Way way : kWays) {
    restoreOld();
    testing::WriteBytes("Deter.pee", "");
    const int calls = CallsOfRewrite(kind, position, record, way);
    for (int killAt = 1; killAt <= calls + 1; ++killAt) {
      SCOPED_TRACE(::testing::Message() << testing::WayName(way) << ", killed at call " << killAt
                                        << " of " << calls);
      restoreOld();
      ++points;
      const bool finish = killAt == calls + 1;
      ASSERT_TRUE(EndedAsPlanned(children.Run(static_cast<int>(way) * kWaysApart + killAt), finish));
      bool recoveryFailed = false;
      const testing::Holds left = Recovered(oldBytes, newBytes, recoveryFailed);
      const bool whole = left != testing::Holds::kNeither;
      if (!whole) {
        EXPECT_TRUE(testing::OldOrNew("Game.dat", oldBytes, newBytes));
      }
      const bool keptOld = left == testing::Holds::kOld;
      if (finish) {
        EXPECT_FALSE(keptOld) << "the rewrite finished without changing the collection";
      }
      bool harmed = recoveryFailed || !whole || (finish && keptOld);
      if (whole && !recoveryFailed) {
        testing::Ending next;
        {
          FaultyCalls again;
          PlanWay(again, way);
          CollectionFiles files(kCopyBuffer);
          next = testing::EndingOf([&] { files.Apply(kind, position, record); });
        }
        EXPECT_EQ(0, next.code) << "the next rewrite ended with " << next.line;
        const std::string& expected = keptOld ? newBytes : twiceBytes;
        const bool nextRight = next.code == 0 && testing::FileHolds("Game.dat", expected);
        EXPECT_TRUE(nextRight) << "the next rewrite gave " << testing::Describe(ReadBytes("Game.dat"))
                               << "\n  instead of " << testing::Describe(expected);
        EXPECT_EQ(0u, ReadBytes("Deter.pee").size());
        const std::set<std::string> names = testing::NamesHere();
        const bool tidy = names == std::set<std::string>{"Deter.pee", "Game.dat", "old.dat"};
        EXPECT_TRUE(tidy) << "files left: " << ::testing::PrintToString(names);
        harmed = harmed || !nextRight || !tidy;
      }
      if (harmed) ++damaged;
    }
  }
  std::printf("%s: %d kill points, %d damaged\n", testing::KindName(kind), points, damaged);
  ::testing::Test::RecordProperty("kill_points", points);
  ::testing::Test::RecordProperty("damaged", damaged);
  EXPECT_EQ(0, damaged);
}

TEST(KillPoints, Insert) { KillAtEveryCall(Kind::kInsert, 0); }

TEST(KillPoints, Removal) { KillAtEveryCall(Kind::kRemove, kChanged); }

TEST(KillPoints, EditReplace) { KillAtEveryCall(Kind::kReplace, kChanged); }

TEST(KillPoints, EditInPlace) { KillAtEveryCall(Kind::kEditInPlace, kChanged); }

TEST(KillPoints, WholeCollection) { KillAtEveryCall(Kind::kWhole, 0); }

}  // namespace
}  // namespace cheatfolio
