// A copy back that a killed run left marked, after what users do with folders: moved with mv,
// copied with cp -a (which takes the extended attribute along); a mark of version 1.1.0; another
// user's scratch file; a collection that is a link leading nowhere. Each run writes only its own
// folder's collection, from its own scratch file, and every other file keeps its bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/copy_mark.h"
#include "screen/pc_keys.h"
#include "support/fixtures.h"
#include "support/headless_run.h"
#include "support/pty_process.h"
#include "support/rewrite_checks.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::ReadBytes;
using testing::RunTool;
using testing::WriteBytes;
using testing::kAnotherUser;

const std::string kOld = testing::CollectionBytes(testing::NamedGames({"A", "B", "C"}));
const std::string kCopied = testing::CollectionBytes(testing::NamedGames({"A", "B", "D"}));
const std::string kTorn = kCopied.substr(0, kCopied.size() / 2) + kOld.substr(kCopied.size() / 2);

// "orig" as a killed run leaves it, the mark on the collection or beside the scratch file.
void LeaveOriginal(bool beside) {
  std::filesystem::create_directories("orig");
  std::filesystem::current_path("orig");
  testing::LeaveAMarkedCopy(kTorn, kCopied, beside);
  std::filesystem::current_path("..");
}

// Every file below the current folder but those of the folder "copy".
std::map<std::string, std::string> FilesOutsideCopy() {
  auto files = testing::FilesBelow();
  std::erase_if(files, [](const auto& file) { return file.first.starts_with("./copy/"); });
  return files;
}

TEST(MarkedCopies, AFolderCopiedWithCpFinishesFromItsOwnScratchFileOrRefusesAndNamesItsOwnFiles) {
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "the mark beside the scratch file" : "the mark on the collection");
    testing::ScratchFolder folder;
    LeaveOriginal(beside);
    ASSERT_EQ(0, std::system("cp -a orig copy"));
    const auto original = FilesOutsideCopy();
    const testing::ToolRun run = RunTool({"check", "copy/Game.dat"});
    if (!beside) {
      // The attribute went along with the copy, and the copy's own Deter.pee proves it.
      EXPECT_EQ("\"copy/Game.dat\": 3 games, no problems found.\n", run.err);
      EXPECT_EQ(0, run.code);
      EXPECT_EQ(kCopied, ReadBytes("copy/Game.dat"));
      EXPECT_FALSE(testing::HasCopyMark("copy/Game.dat"));
      EXPECT_FALSE(testing::FileExists("copy/Deter.pee"));
    } else {
      // Deter.pee.copy names the original's inode: the copy refuses, naming its own files.
      EXPECT_EQ(3, run.code);
      EXPECT_EQ(0u, run.err.find("cheatfolio-tool: will not use \"copy/Game.dat\": the mark of an unfinished copy in "
                                 "\"copy/Deter.pee.copy\" is for another file (inode "))
          << run.err;
      EXPECT_NE(std::string::npos, run.err.find("the change may be in \"copy/Deter.pee\"; keep it")) << run.err;
      EXPECT_EQ(kTorn, ReadBytes("copy/Game.dat"));
      EXPECT_EQ(kCopied, ReadBytes("copy/Deter.pee"));
    }
    EXPECT_EQ(original, FilesOutsideCopy()) << "the original folder is untouched";
  }
}

TEST(MarkedCopies, AMovedFolderFinishesItsCopy) {
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "the mark beside the scratch file" : "the mark on the collection");
    testing::ScratchFolder folder;
    LeaveOriginal(beside);
    std::filesystem::rename("orig", "moved");
    std::filesystem::current_path("moved");
    WriteBytes("CONFIG.GAM", "printout.txt\r\n");
    const testing::RunEnding run = testing::RunCheatfolioWith({keys::kEsc});
    EXPECT_EQ(0, run.code) << run.sentence;
    EXPECT_EQ(kCopied, ReadBytes("Game.dat"));
    EXPECT_FALSE(testing::HasCopyMark("Game.dat"));
    EXPECT_EQ((std::set<std::string>{"CONFIG.GAM", "Game.dat"}), testing::NamesHere());
    std::filesystem::current_path("..");
  }
}

TEST(MarkedCopies, AMarkOf110IsCarriedOutOnlyWhereItNamesThisCollectionAndItsScratchFile) {
  const auto old = [](std::size_t bytes, const std::string& from, const std::string& into) {
    return testing::MarkOf110("whole " + std::to_string(bytes), from, into);
  };
  testing::ScratchFolder folder;
  const std::string here = std::filesystem::current_path().string();
  const std::vector<std::pair<std::string, std::pair<bool, std::string>>> cases = {
      {"as 1.1.0 wrote it", {true, old(kCopied.size(), here + "/Deter.pee", here + "/Game.dat")}},
      {"another size", {false, old(kCopied.size() - 1, here + "/Deter.pee", here + "/Game.dat")}},
      {"another file to write", {false, old(kCopied.size(), here + "/Deter.pee", here + "/other.dat")}},
      {"another scratch file", {false, old(kCopied.size(), here + "/sub/Deter.pee", here + "/Game.dat")}},
      {"a path through ..", {false, old(kCopied.size(), here + "/sub/../Deter.pee", here + "/Game.dat")}},
  };
  for (const auto& [what, expected] : cases) {
    SCOPED_TRACE(what);
    const auto& [carriedOut, text] = expected;
    std::filesystem::create_directories("sub");
    WriteBytes("sub/Deter.pee", kCopied);
    WriteBytes("other.dat", kOld);
    WriteBytes("Game.dat", kTorn);
    WriteBytes("Deter.pee", kCopied);
    ASSERT_NO_FATAL_FAILURE(testing::SetCopyMarkAttribute("Game.dat", text));
    const testing::ToolRun run = RunTool({"export"});
    EXPECT_EQ(carriedOut ? 0 : 3, run.code) << run.err;
    EXPECT_EQ(carriedOut ? kCopied : kTorn, ReadBytes("Game.dat"));
    EXPECT_EQ(!carriedOut, testing::HasCopyMark("Game.dat"));
    EXPECT_EQ(kCopied, ReadBytes("sub/Deter.pee"));
    EXPECT_EQ(kOld, ReadBytes("other.dat"));
    if (!carriedOut) {
      EXPECT_EQ(0u, run.err.find("cheatfolio-tool: will not use \"Game.dat\": it carries the mark of an unfinished "
                                 "copy of version 1.1.0 (its attribute user.cheatfolio.copy) that names other files, "
                                 "or another size, than this collection's; nothing was written"))
          << run.err;
    }
    ::removexattr("Game.dat", kCopyMarkAttribute);
  }
}

TEST(MarkedCopies, AScratchFileOfAnotherUserIsRefusedAndGetsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  testing::ScratchFolder folder;
  WriteBytes("Game.dat", kOld);
  WriteBytes("CONFIG.GAM", "printout.txt\r\n");
  WriteBytes("Deter.pee", "");
  ASSERT_EQ(0, ::chown("Deter.pee", kAnotherUser, kAnotherUser));
  ::chmod("Deter.pee", 0666);
  WriteBytes("more.json", "[{\"name\": \"E\"}]");
  const testing::ToolRun merge = RunTool({"import", "--merge", "more.json"});
  EXPECT_EQ(3, merge.code);
  EXPECT_EQ("cheatfolio-tool: will not write the collection into \"Deter.pee\": it belongs to another user, uid "
            "54321; remove it, or ask its owner to.\n",
            merge.err);
  const testing::RunEnding run = testing::RunCheatfolioWith({keys::kEsc});
  EXPECT_EQ(5, run.code);
  EXPECT_EQ("", ReadBytes("Deter.pee"));
  EXPECT_EQ(kOld, ReadBytes("Game.dat"));
  // The owner of the collection is not another user: root works on a user's collection with
  // that user's scratch file.
  ASSERT_EQ(0, ::chown("Game.dat", kAnotherUser, kAnotherUser));
  EXPECT_EQ(0, RunTool({"import", "--merge", "more.json"}).code);
  EXPECT_EQ(4u, testing::ReadGameFile("Game.dat").size());
}

// The real cheatfolio says once, on standard error after the terminal is given back, that it
// left another user's mark file alone, and does its work.
TEST(MarkedCopies, TheRealCheatfolioLeavesAMarkOfAnotherUserAloneAndSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  testing::ScratchFolder folder;
  WriteBytes("Game.dat", kOld);
  WriteBytes("CONFIG.GAM", "printout.txt\r\n");
  WriteBytes("Deter.pee.copy", "cheatfolio copy 1\nwhole 1\nfrom 9:/Deter.pee\ninto 12:/etc/passwd\n");
  ASSERT_EQ(0, ::chown("Deter.pee.copy", kAnotherUser, kAnotherUser));
  testing::PtyProcess program(CHEATFOLIO_PROGRAM, folder.Path());
  ASSERT_TRUE(program.WaitForText("v1.0"));
  program.Type("x");
  ASSERT_TRUE(program.WaitForText("Maker of C"));
  program.ReadFor(std::chrono::milliseconds(300));
  program.Type("\x1b");
  EXPECT_EQ(0, program.WaitForEnd());
  EXPECT_EQ("cheatfolio: left \"Deter.pee.copy\" alone: it belongs to another user, uid 54321, so it is no mark of "
            "this collection.\n",
            program.StandardError());
  EXPECT_EQ(kOld, ReadBytes("Game.dat"));
}

TEST(MarkedCopies, ACollectionThatLeadsNowhereIsNamedSo) {
  testing::ScratchFolder folder;
  std::filesystem::create_symlink("../nowhere/Game.dat", "Game.dat");
  const testing::ToolRun run = RunTool({"check"});
  EXPECT_EQ(3, run.code);
  EXPECT_EQ("cheatfolio-tool: will not use \"Game.dat\": it is not a regular file but a symbolic link that leads "
            "nowhere, and a collection is a regular file of game records.\n",
            run.err);
  EXPECT_TRUE(std::filesystem::is_symlink("Game.dat"));
}

}  // namespace
}  // namespace cheatfolio
