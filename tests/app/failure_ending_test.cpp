#include "app/failure_ending.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "db/failure_codes.h"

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
            "the folder that holds your collection, or begin a new one there with an empty Game.dat "
            "(touch Game.dat).");
  EXPECT_EQ(EndingOf(failure::kFileNotFound, "CONFIG.GAM", FileOp::kOpen, ENOENT).sentence,
            "cheatfolio: could not open \"CONFIG.GAM\": No such file or directory. Run prnsetup in "
            "this folder first to say where printouts go.");
  // A missing printer port is no file of the folder's: no advice.
  EXPECT_EQ(EndingOf(failure::kFileNotFound, "out/p.txt", FileOp::kOpen, ENOENT).sentence,
            "cheatfolio: could not open \"out/p.txt\": No such file or directory.");
  EXPECT_EQ(EndingOf(failure::kDiskFull, "Game.dat", FileOp::kWrite, ENOSPC).code, 101);
}

TEST(CheatfolioEnding, OtherExceptionsAreNotItsToExplain) {
  EXPECT_FALSE(ExplainCheatfolioEnd(std::make_exception_ptr(std::runtime_error("x"))).has_value());
}

}  // namespace
}  // namespace cheatfolio
