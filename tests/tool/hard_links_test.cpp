// One collection under two names in two folders (a hard link), changed from both at once by the
// built tool, round after round: the lock on the real file keeps the two runs apart, so each
// round ends with both changes in, or one refused with the lock's sentence, never a change lost
// or the collection torn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db/game_record.h"
#include "support/fixtures.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::ToolRun;

constexpr int kRounds = 15;
const std::string kRefusal = "cheatfolio-tool: another cheatfolio is using this collection.\n";

std::set<std::string> NamesIn(const std::string& path) {
  std::set<std::string> names;
  for (const GameRecord& game : testing::ReadGameFile(path)) names.insert(std::string(game.Name.Text()));
  return names;
}

void WriteListing(const std::string& path, const std::vector<std::string>& names) {
  // Built by appending: GCC 12 misreads a literal added to a string as an overlapping copy.
  std::string json = "[";
  for (const std::string& name : names) {
    if (json.size() > 1) json += ',';
    json += "{\"name\": \"";
    json += name;
    json += "\"}";
  }
  json += ']';
  testing::WriteBytes(path, json);
}

TEST(HardLinks, TwoFoldersChangingOneCollectionAtOnceLoseNoChange) {
  testing::ScratchFolder folder;
  std::filesystem::create_directories("A");
  std::filesystem::create_directories("H");
  // Enough games that a merge takes a while, and the two runs meet.
  std::vector<std::string> start;
  for (int i = 0; i < 2000; ++i) start.push_back("GAME " + std::to_string(10000 + i));
  WriteListing("start.json", start);
  ASSERT_EQ(0, testing::RunToolProgram({"import", "start.json", "A/Game.dat"}).code);
  std::filesystem::create_hard_link("A/Game.dat", "H/Game.dat");
  std::set<std::string> expected(start.begin(), start.end());
  int refused = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Merges of different sizes, so that the one that goes first varies.
    std::vector<std::string> fromA = {"A ROUND " + std::to_string(round)};
    std::vector<std::string> fromH;
    for (int i = 0; i < round % 4 + 1; ++i) fromH.push_back("H ROUND " + std::to_string(round) + " " + std::to_string(i));
    WriteListing("a.json", fromA);
    WriteListing("h.json", fromH);
    std::latch gate(2);
    ToolRun a;
    ToolRun h;
    std::thread first([&] {
      gate.arrive_and_wait();
      a = testing::RunToolProgram({"import", "--merge", "a.json", "A/Game.dat"});
    });
    std::thread second([&] {
      gate.arrive_and_wait();
      h = testing::RunToolProgram({"import", "--merge", "h.json", "H/Game.dat"});
    });
    first.join();
    second.join();
    for (const auto& [run, names] : {std::pair{&a, &fromA}, std::pair{&h, &fromH}}) {
      if (run->code == 3) {
        EXPECT_EQ(kRefusal, run->err);
        ++refused;
        continue;
      }
      EXPECT_EQ(0, run->code) << run->err;
      expected.insert(names->begin(), names->end());
    }
    ASSERT_FALSE(a.code == 3 && h.code == 3) << "both were refused";
    ASSERT_EQ(expected, NamesIn("A/Game.dat"));
    ASSERT_EQ(testing::ReadBytes("A/Game.dat"), testing::ReadBytes("H/Game.dat"));
    struct stat info {};
    ASSERT_EQ(0, ::stat("A/Game.dat", &info));
    EXPECT_EQ(2u, info.st_nlink) << "the two names still share the one file";
  }
  std::printf("hard links: %d rounds, %d runs refused, no change lost\n", kRounds, refused);
}

}  // namespace
}  // namespace cheatfolio
