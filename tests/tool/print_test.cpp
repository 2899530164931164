// print: the printout of one game, the same bytes cheatfolio prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_run.h"
#include "view/print_game.h"
#include "view/view_bench.h"

namespace cheatfolio {
namespace {

using testing::MakeGame;
using testing::ReadBytes;
using testing::RunTool;
using testing::ToolRun;
using testing::WriteGameFile;

TEST(ToolPrint, TheBytesCheatfolioPrints) {
  // Full lines of 78 bytes above 127, with one empty line among them, show that neither path
  // alters high bytes or drops an empty row.
  std::vector<std::string> codes(25, std::string(78, '\xDB'));
  codes[3] = "";
  GameRecord doom = MakeGame({"DOOM", "id \x82", "Shooter", "PC", codes, {"", "Mars.  "}});
  doom.Company.length = 200;  // a damaged length reads as 78 in both
  testing::ViewBench bench({});
  // The damaged record goes both into the file and into the bench state, so the two paths start
  // from equal data. The later DOOM has another company, so choosing it would change the output.
  WriteGameFile(kGameFileName, {MakeGame({"DONKEY", "", "", "", {}, {}}), doom,
                                MakeGame({"DOOM", "the second", "", "", {}, {}})});
  bench.state.CurrentGame = doom;
  bench.state.PrinterPort = "printout.txt";
  PrintGame(bench.state);
  const std::string printed = ReadBytes("printout.txt");
  std::size_t lines = 0;
  // Each search resumes two bytes on, past the CR LF just found. The count of 65 makes sure that
  // the comparison below is not between two empty or cut printouts.
  for (std::size_t at = printed.find("\r\n"); at != std::string::npos; at = printed.find("\r\n", at + 2)) ++lines;
  ASSERT_EQ(lines, 65u);
  // Matched after upper-casing; of two games of one name, the first in the file.
  const ToolRun run = RunTool({"print", "doom"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out == printed);
}

TEST(ToolPrint, NoGameOfThatName) {
  testing::ScratchFolder folder;
  WriteGameFile(kGameFileName, {MakeGame({"DOOM", "", "", "", {}, {}}), MakeGame({"DOOM II", "", "", "", {}, {}})});
  // Near misses: a mere prefix, a trailing blank, a character outside ASCII, and 79 letters, one
  // more than a line holds. None may be shortened or trimmed into a match.
  for (const std::string& name : std::vector<std::string>{"DOO", "DOOM ", "DOOM \u20ac", std::string(79, 'D')}) {
    const ToolRun run = RunTool({"print", name});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    // This name checks that the message repeats the argument as typed, not in a converted form.
    if (name == "DOOM \u20ac") {
      EXPECT_EQ(run.err, "cheatfolio-tool: no game in \"Game.dat\" is named \"DOOM \u20ac\".\n");
    }
  }
}

}  // namespace
}  // namespace cheatfolio
