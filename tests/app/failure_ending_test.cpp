#include "app/failure_ending.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "app/config.h"
#include "db/failure_codes.h"
#include "setup/prnsetup.h"
#include "view/print_game.h"
#include "view/view_bench.h"

namespace cheatfolio {
namespace {

EarlyEnd EndingOf(int code, const std::string& file, FileOp op, int osError) {
  try {
    StopOnFileError(code, file, op, osError);
  } catch (...) {
    const std::optional<EarlyEnd> end = ExplainCheatfolioEnd(std::current_exception());
    if (end) return *end;
  }
  ADD_FAILURE() << "no ending";
  return {};
}

TEST(CheatfolioEnding, SaysWhatToDoAboutItsOwnMissingFiles) {
  const EarlyEnd noGames = EndingOf(failure::kFileNotFound, "Game.dat", FileOp::kOpen, ENOENT);
  EXPECT_EQ(noGames.code, 2);
  EXPECT_TRUE(noGames.line.starts_with("Runtime error 002 at ")) << noGames.line;
  EXPECT_EQ(noGames.sentence,
            "cheatfolio: could not open \"Game.dat\": No such file or directory. Start cheatfolio in "
            "the folder that holds your collection, or begin a new one in an empty folder with "
            "cheatfolio-tool init (here, touch Game.dat makes an empty one).");
  EXPECT_EQ(EndingOf(failure::kFileNotFound, "CONFIG.GAM", FileOp::kOpen, ENOENT).sentence,
            "cheatfolio: could not open \"CONFIG.GAM\": No such file or directory. Run prnsetup in "
            "this folder first to say where printouts go, or begin a new collection in an empty folder "
            "with cheatfolio-tool init.");
  // A missing printer port is no file of the folder's: no advice.
  EXPECT_EQ(EndingOf(failure::kFileNotFound, "out/p.txt", FileOp::kOpen, ENOENT).sentence,
            "cheatfolio: could not open \"out/p.txt\": No such file or directory.");
  EXPECT_EQ(EndingOf(failure::kDiskFull, "Game.dat", FileOp::kWrite, ENOSPC).code, 101);
  // A folder that may not be written, or is on a read-only file system: copy it first.
  EXPECT_EQ(EndingOf(failure::kAccessDenied, "Deter.pee", FileOp::kCreate, EACCES).sentence,
            "cheatfolio: could not create \"Deter.pee\": Permission denied. Cheatfolio writes beside Game.dat: "
            "copy this folder to one of your own first, and start cheatfolio there.");
  EXPECT_EQ(EndingOf(failure::kWriteProtected, "Deter.pee", FileOp::kCreate, EROFS).sentence,
            "cheatfolio: could not create \"Deter.pee\": Read-only file system. Cheatfolio writes beside "
            "Game.dat: copy this folder to one of your own first, and start cheatfolio there.");
  // A printer port that may not be created is no matter of the folder.
  EXPECT_EQ(EndingOf(failure::kAccessDenied, "/dev/lp0", FileOp::kCreate, EACCES).sentence,
            "cheatfolio: could not create \"/dev/lp0\": Permission denied.");
}

// A "CONFIG.GAM" that travels with a collection names the port; its bytes must not reach the
// user's terminal as escape codes through the sentence on standard error.
TEST(CheatfolioEnding, ANameIsQuotedWithItsControlBytesEscaped) {
  testing::ViewBench bench({});
  testing::WriteBytes("CONFIG.GAM", "/nonexistent/\033]0;PWNED\007\033[2J\r\n");
  ReadConfig(bench.state);
  try {
    PrintGame(bench.state);
    ADD_FAILURE() << "printing into a missing folder went through";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(CheatfolioEnding(failure).sentence,
              "cheatfolio: could not create \"/nonexistent/\\033]0;PWNED\\007\\033[2J\": No such file or "
              "directory.");
  }
  // Every kind of byte, in both programs: DEL, a C1 control in UTF-8 (CSI), a byte that is no
  // UTF-8, and a backslash are escaped; a UTF-8 letter stays.
  const std::string name = "a\\b\x7F\xC2\x9B" "2J\x82" "caf\xC3\xA9\t";
  const std::string quoted = "\"a\\\\b\\177\\302\\2332J\\202caf\xC3\xA9\\011\"";
  EXPECT_EQ(EndingOf(failure::kAccessDenied, name, FileOp::kCreate, EACCES).sentence,
            "cheatfolio: could not create " + quoted + ": Permission denied.");
  try {
    StopOnFileError(failure::kAccessDenied, name, FileOp::kCreate, EACCES);
  } catch (...) {
    const std::optional<EarlyEnd> end = ExplainPrnsetupEnd(std::current_exception());
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->sentence, "prnsetup: could not create " + quoted + ": Permission denied.");
  }
}

TEST(CheatfolioEnding, OtherExceptionsAreNotItsToExplain) {
  EXPECT_FALSE(ExplainCheatfolioEnd(std::make_exception_ptr(std::runtime_error("x"))).has_value());
}

}  // namespace
}  // namespace cheatfolio
