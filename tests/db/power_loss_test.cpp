// Power cuts at every flush point of a rewrite, on the disk model of PowerLossDisk, in every way
// the new collection can be put in place. Each state a cut could leave the disk in is laid out
// again in the folder once the rewrite is over, and the next run opens the collection there as a
// run of cheatfolio does: it finishes a copy the cut left marked and empties the scratch file.
// Then "Game.dat" must be the old or the new collection, only the new one once the rewrite had
// returned (the save was finished), and no file of the rewrite may be left.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/copy_mark.h"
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

const std::string kMarkName = std::string("Game.dat@") + kCopyMarkAttribute;
// Every file a rewrite makes or changes, and the collection's mark.
const std::vector<std::string> kNames = {"Game.dat",       "Deter.pee",      "Deter.pee.next",
                                         "Deter.pee.copy", "Deter.pee.copy.new", "Game.dat.cheatfolio-new",
                                         kMarkName};

// A state after a cut, kept past the moment of the cut: each name's content, none for no file.
// Contents repeat from state to state, so each is kept once.
struct KeptState {
  std::map<std::string, const std::string*> files;
  bool saved;
  int flush;
};

class StateKeeper {
 public:
  void Keep(const PowerLossDisk::State& state, bool saved, int flush) {
    KeptState kept{{}, saved, flush};
    for (const auto& [name, content] : state) kept.files[name] = content ? &*contents_.insert(*content).first : nullptr;
    states_.push_back(std::move(kept));
  }
  const std::vector<KeptState>& States() const { return states_; }

 private:
  std::set<std::string> contents_;
  std::vector<KeptState> states_;
};

// Lays the state out in the current folder. "Game.dat" keeps its inode where the state has one:
// a copy back writes over the real file's own bytes, and its mark beside the scratch file names
// that file by its inode.
void LayOut(const KeptState& state) {
  for (const std::string& name : kNames) {
    if (name != kMarkName && (name != "Game.dat" || state.files.at(name) == nullptr)) std::filesystem::remove(name);
  }
  ::removexattr("Game.dat", kCopyMarkAttribute);
  for (const auto& [name, content] : state.files) {
    if (name != kMarkName && content != nullptr) testing::WriteBytes(name, *content);
  }
  const std::string* mark = state.files.at(kMarkName);
  if (mark != nullptr && testing::FileExists("Game.dat")) {
    ASSERT_EQ(0, ::setxattr("Game.dat", kCopyMarkAttribute, mark->data(), mark->size(), 0));
  }
}

class PowerCut : public ::testing::TestWithParam<Way> {};

TEST_P(PowerCut, AtEveryFlushTheNextRunFindsAWholeCollection) {
  const Way way = GetParam();
  const auto old = testing::ManyGames(300);  // more than the copy buffer holds
  const GameRecord moving = testing::Filled("GAME 0301", 5);
  const std::string oldBytes = testing::CollectionBytes(old);
  int cuts = 0;
  int damaged = 0;
  std::size_t states = 0;
  struct Change {
    Kind kind;
    RecordNumber position;
    // Whether the scratch file's name is on disk before the change. Start-up makes a missing
    // one, whose name no flush has put on disk yet; the edit in place, which writes no new name,
    // must flush it before its mark.
    bool scratchOnDisk;
  };
  const Change changes[] = {{Kind::kInsert, 0, true},      {Kind::kRemove, 100, true},
                            {Kind::kReplace, 100, true},   {Kind::kEditInPlace, 100, true},
                            {Kind::kEditInPlace, 100, false}, {Kind::kWhole, 0, true}};
  for (const auto& [kind, position, scratchOnDisk] : changes) {
    SCOPED_TRACE(::testing::Message() << testing::KindName(kind) << (scratchOnDisk ? "" : ", a new scratch file"));
    const GameRecord record = kind == Kind::kEditInPlace ? testing::KeepingItsPlace(old, position) : moving;
    testing::ScratchFolder folder;
    testing::WriteBytes("Game.dat", oldBytes);
    if (scratchOnDisk) testing::WriteBytes("Deter.pee", "");
    const std::string newBytes = testing::CollectionBytes(testing::Rewritten(kind, old, position, record));
    StateKeeper keeper;
    bool saved = false;
    const auto check = [&](const PowerLossDisk& disk) {
      ++cuts;
      disk.ForEachStateAfterPowerCut(kNames, [&](const PowerLossDisk::State& state) {
        keeper.Keep(state, saved, disk.Flushes() + 1);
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
    for (const KeptState& state : keeper.States()) {
      LayOut(state);
      const testing::Ending opened = testing::EndingOf([] {
        testing::CollectionFiles next;
        next.Open();
        CreateRecordFile(next.scratchFile);
      });
      const std::string game = testing::ReadBytes("Game.dat");
      const bool whole = game == newBytes || (!state.saved && game == oldBytes);
      const std::set<std::string> left = testing::NamesHere();
      const bool tidy = left == std::set<std::string>{"Deter.pee", "Game.dat"} && testing::ReadBytes("Deter.pee").empty();
      if (opened.code == 0 && whole && tidy) continue;
      ++damaged;
      ADD_FAILURE() << "after a cut at flush " << state.flush << (state.saved ? ", after the save," : "")
                    << " the next run " << (opened.code == 0 ? "opened the collection" : "failed: " + opened.line)
                    << "; Game.dat holds " << testing::Describe(game) << "\n  and the folder "
                    << ::testing::PrintToString(left);
    }
    states += keeper.States().size();
  }
  std::printf("%s: %d power cuts, %zu disk states, %d damaged\n", testing::WayName(way), cuts, states, damaged);
}

INSTANTIATE_TEST_SUITE_P(Rewrite, PowerCut,
                         ::testing::Values(Way::kSharedBlocks, Way::kBufferCopy, Way::kThroughNeighbour, Way::kCopyBack,
                                           Way::kCopyBackMarkBeside),
                         testing::WayTestName);

}  // namespace
}  // namespace cheatfolio
