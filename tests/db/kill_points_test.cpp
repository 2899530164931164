// A rewrite stopped at each of its system calls in turn. A forked child runs the rewrite and
// kills itself (SIGKILL) just before its call N, for every N from the first call to one past
// the last (where it finishes); every time "Game.dat" must be byte for byte the old or the new
// collection, and the next rewrite, run over whatever the kill left behind (a half-built
// "Deter.pee", a file beside the collection), must give exactly what it should.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/fork_server.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

using testing::Collection;
using testing::FaultyCalls;
using testing::Kind;
using testing::PlanWay;
using testing::ReadBytes;
using testing::Way;

constexpr int kRecords = 3000;

// Copying back in place is left out: a stop during that copy damages the collection by design
// (the scratch file then holds the new one).
constexpr Way kWays[] = {Way::kKernelCopy, Way::kBufferCopy, Way::kThroughNeighbour};

// Runs the rewrite in this process and gives the number of calls it made, the closing of the
// files that a removal leaves open included.
int CallsOfRewrite(Kind kind, RecordNumber position, const GameRecord& record, Way way) {
  FaultyCalls calls;
  PlanWay(calls, way);
  {
    Collection files;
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
  Collection files;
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

void KillAtEveryCall(Kind kind, RecordNumber position) {
  testing::ScratchFolder folder;
  const GameRecord record = testing::Filled("GAME 3001", 5);  // goes in at 1501
  testing::ForkServer children([&](int request) { return KilledRewrite(kind, position, record, request); });
  const std::vector<GameRecord> old = testing::ManyGames(kRecords);
  const std::vector<GameRecord> rewritten = testing::Rewritten(kind, old, position, record);
  const std::string oldBytes = testing::CollectionBytes(old);
  const std::string newBytes = testing::CollectionBytes(rewritten);
  // What the next rewrite gives after a kill that came too late to keep the old collection.
  const std::string twiceBytes = testing::CollectionBytes(testing::Rewritten(kind, rewritten, position, record));
  // Each run starts from a second name of one unchanging copy: a rewrite puts a new file in
  // place of the collection and leaves the old file as it was (copying back in place is not run
  // here), so setting the old collection up again costs nothing however large it is.
  testing::WriteBytes("old.dat", oldBytes);
  const auto restoreOld = [] {
    std::filesystem::remove("Game.dat");
    std::filesystem::create_hard_link("old.dat", "Game.dat");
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
      const testing::Holds left = testing::WhichCollection("Game.dat", oldBytes, newBytes);
      const bool whole = left != testing::Holds::kNeither;
      if (!whole) {
        EXPECT_TRUE(testing::OldOrNew("Game.dat", oldBytes, newBytes));
      }
      const bool keptOld = left == testing::Holds::kOld;
      if (finish) {
        EXPECT_FALSE(keptOld) << "the rewrite finished without changing the collection";
      }
      bool harmed = !whole || (finish && keptOld);
      if (whole) {
        testing::Ending next;
        {
          FaultyCalls again;
          PlanWay(again, way);
          Collection files;
          next = testing::EndingOf([&] { files.Apply(kind, position, record); });
        }
        EXPECT_EQ(0, next.code) << "the next rewrite ended with " << next.line;
        const std::string& expected = keptOld ? newBytes : twiceBytes;
        const bool nextRight = next.code == 0 && testing::FileHolds("Game.dat", expected);
        EXPECT_TRUE(nextRight) << "the next rewrite gave " << testing::Describe(ReadBytes("Game.dat"))
                               << "\n  instead of " << testing::Describe(expected);
        EXPECT_EQ("", ReadBytes("Deter.pee"));
        EXPECT_FALSE(testing::FileExists("Game.dat.cheatfolio-new"));
        harmed = harmed || !nextRight;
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

TEST(KillPoints, Removal) { KillAtEveryCall(Kind::kRemove, 1200); }

TEST(KillPoints, EditReplace) { KillAtEveryCall(Kind::kReplace, 1200); }

TEST(KillPoints, WholeCollection) { KillAtEveryCall(Kind::kWhole, 0); }

}  // namespace
}  // namespace cheatfolio
