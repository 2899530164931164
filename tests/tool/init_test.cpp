// init: a new collection from nothing, which cheatfolio then opens, and the folders it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/collection_lock.h"
#include "support/pty_process.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::FileExists;
using testing::FolderEntries;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchFolder;
using testing::ToolRun;
using testing::WriteBytes;

TEST(ToolInit, AnEmptyFolderBecomesACollectionThatCheatfolioOpens) {
  ScratchFolder folder;
  const ToolRun run = RunTool({"init"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out + run.err, "");
  // FolderEntries sorts by byte value, which puts "CONFIG.GAM" before "Game.dat". Comparing the
  // whole listing also catches any extra file that init might leave behind.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"CONFIG.GAM", "Game.dat"}));
  EXPECT_EQ(ReadBytes("Game.dat"), "");
  EXPECT_EQ(ReadBytes("CONFIG.GAM"), "printout.txt\r\n");

  // The title, a key, the empty list (its key help shows over it), and Esc leaves with 0.
  testing::PtyProcess cheatfolio(CHEATFOLIO_PROGRAM, folder.Path());
  ASSERT_TRUE(cheatfolio.WaitForText(" Cheatfolio v1.0"));
  cheatfolio.Type("x");
  // No text is waited for after this key, so a fixed 200 ms of reading gives the program time to
  // act on it before the next key is typed.
  cheatfolio.ReadFor(std::chrono::milliseconds(200));
  cheatfolio.Type("?");
  ASSERT_TRUE(cheatfolio.WaitForText("Alt- A: Add a game"));
  cheatfolio.Type("x");
  cheatfolio.ReadFor(std::chrono::milliseconds(200));
  cheatfolio.Type("\x1b");
  EXPECT_EQ(cheatfolio.WaitForEnd(), 0);
  EXPECT_EQ(cheatfolio.StandardError(), "");
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"CONFIG.GAM", "Game.dat"}));
  EXPECT_EQ(ReadBytes("Game.dat"), "");
}

TEST(ToolInit, AFolderNamedIsMadeWhenItIsNotThere) {
  ScratchFolder folder;
  EXPECT_EQ(RunTool({"init", "cheats"}).code, 0);
  EXPECT_EQ(ReadBytes("cheats/Game.dat"), "");
  EXPECT_EQ(ReadBytes("cheats/CONFIG.GAM"), "printout.txt\r\n");
  // The scratch folder holds the new folder and nothing else, so no collection file was written
  // beside it.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"cheats"});
}

// Either file, in any case, keeps init from changing anything; so does a running cheatfolio.
TEST(ToolInit, RefusedWhereEitherFileIsThere) {
  const std::string record(4266, 'g');
  // Within a case, files stand in byte order, because the names are later compared with a sorted
  // listing, and the file init should name stands last. With both files there, CONFIG.GAM comes
  // first and the message must name Game.dat.
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"Game.dat", record}},
      {{"GAME.DAT", ""}},
      {{"CONFIG.GAM", "LPT1\r\n"}},
      {{"config.gam", ""}},
      {{"CONFIG.GAM", "LPT1\r\n"}, {"Game.dat", record}},
  };
  for (const auto& files : cases) {
    const std::string& named = files.back().first;  // Game.dat is looked for first
    SCOPED_TRACE(named);
    ScratchFolder folder;
    std::vector<std::string> names;
    for (const auto& [file, bytes] : files) {
      WriteBytes(file, bytes);
      names.push_back(file);
    }
    // Both calls run in the same folder, so the second also relies on the first having changed
    // nothing. With "." as an argument the message shows "./GAME.DAT" instead of "GAME.DAT",
    // spelled as on disk in both.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"init"}, {"init", "."}}) {
      const ToolRun run = RunTool(args);
      EXPECT_EQ(run.code, 1);
      const std::string shown = args.size() == 1 ? named : "./" + named;
      EXPECT_EQ(run.err, "cheatfolio-tool: \"" + shown +
                             "\" is there already; init makes a collection only where there is neither a "
                             "Game.dat nor a CONFIG.GAM, and has changed nothing.\n");
      EXPECT_EQ(FolderEntries(), names);
      // Comparing inside EXPECT_TRUE keeps the 4266 bytes of a record out of a failure message;
      // the file name is enough.
      for (const auto& [file, bytes] : files) EXPECT_TRUE(ReadBytes(file) == bytes) << file;
    }
  }
  ScratchFolder folder;
  // The folder is empty, so the lock alone can cause the refusal, and it gives code 3 where a file
  // in the way gives 1. RunTool works in this same process, so the lock has to hold against its
  // own process too. Being declared after the folder, it is destroyed before it.
  CollectionLock cheatfolioRuns;
  LockCollection(cheatfolioRuns, ".");
  const ToolRun run = RunTool({"init"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err, "cheatfolio-tool: another cheatfolio is using this collection.\n");
  EXPECT_FALSE(FileExists("Game.dat"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace cheatfolio
