// Power cuts at every flush point of a rewrite, on the disk model of PowerLossDisk: whatever
// state of the disk a cut could leave, "Game.dat" is the old or the new collection, and once the
// rewrite has returned (the save is finished) only the new one. Where the last resort copies
// the new collection over the old one in place, the collection may be torn during that copy;
// the scratch file must then hold the whole new collection on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/power_loss_disk.h"
#include "support/rewrite_checks.h"

namespace cheatfolio {
namespace {

using testing::FaultyCalls;
using testing::Kind;
using testing::PlanWay;
using testing::PowerLossDisk;
using testing::Way;


class PowerCut : public ::testing::TestWithParam<Way> {};

TEST_P(PowerCut, AtEveryFlushLeavesAWholeCollection) {
  const Way way = GetParam();
  const auto old = testing::ManyGames(300);  // more than the copy buffer holds
  const GameRecord record = testing::Filled("GAME 0301", 5);
  const std::string oldBytes = testing::CollectionBytes(old);
  int cuts = 0;
  int states = 0;
  int damaged = 0;
  for (const auto& [kind, position] : {std::pair{Kind::kInsert, 0}, {Kind::kRemove, 100}, {Kind::kReplace, 100}, {Kind::kWhole, 0}}) {
    SCOPED_TRACE(testing::KindName(kind));
    testing::ScratchFolder folder;
    testing::WriteBytes("Game.dat", oldBytes);
    testing::WriteBytes("Deter.pee", "");
    const std::string newBytes = testing::CollectionBytes(testing::Rewritten(kind, old, position, record));
    bool saved = false;
    // At a cut after the save only the new collection will do; before it, the old one too, and
    // while the collection is copied over in place, a scratch file that holds the new one.
    const auto check = [&](const PowerLossDisk& disk) {
      ++cuts;
      states += disk.ForEachStateAfterPowerCut({"Game.dat", "Deter.pee"}, [&](const PowerLossDisk::State& state) {
        const std::string* game = state.at("Game.dat");
        const std::string* scratch = state.at("Deter.pee");
        const bool whole = game != nullptr && (*game == newBytes || (!saved && *game == oldBytes));
        const bool recoverable = way == Way::kCopyBack && !saved && scratch != nullptr && *scratch == newBytes;
        if (whole || recoverable) return;
        ++damaged;
        ADD_FAILURE() << "after a cut at flush " << disk.Flushes() + 1 << (saved ? ", after the save," : "")
                      << " Game.dat holds " << (game ? testing::Describe(*game) : "nothing")
                      << "\n  and Deter.pee " << (scratch ? testing::Describe(*scratch) : "nothing");
      });
    };
    {
      FaultyCalls calls;
      PlanWay(calls, way);
      PowerLossDisk disk(check, calls.Table());
      {
        testing::CollectionFiles files;
        files.Apply(kind, position, record);
      }
      EXPECT_GE(disk.Flushes(), 2) << "the new collection and its name are flushed";
      saved = true;
      check(disk);
    }
    EXPECT_BYTES(newBytes, testing::ReadBytes("Game.dat"));
  }
  std::printf("%s: %d power cuts, %d disk states, %d damaged\n", testing::WayName(way), cuts, states, damaged);
}

INSTANTIATE_TEST_SUITE_P(Rewrite, PowerCut,
                         ::testing::Values(Way::kKernelCopy, Way::kBufferCopy, Way::kThroughNeighbour, Way::kCopyBack),
                         testing::WayTestName);

}  // namespace
}  // namespace cheatfolio
