// find: the games that hold a text, each with the first line that holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::MakeGame;
using testing::RunTool;
using testing::ToolRun;
using testing::WriteGameFile;

std::vector<GameRecord> Games() {
  return {
      MakeGame({"PAPER MARIO", "Intelligent Systems", "RPG", "N64", {"Mario's hammer: B"}, {}}),
      MakeGame({"SONIC", "Sega", "Platformer", "Mega Drive", {}, {"", "Not a MARIO game"}}),
      MakeGame({"SUPER MARIO BROS.", "Nintendo", "Platformer", "NES", {"World 1-2: warp"}, {}}),
      MakeGame({"YS", "Falcom", "RPG", "PC", {"Caf\x82\tlevel"}, {"Ys\\II"}}),
  };
}

TEST(ToolFind, EachGameThatHoldsTheTextWithItsFirstLine) {
  testing::ScratchFolder folder;
  WriteGameFile(kGameFileName, Games());
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"find", "mario"},
       "PAPER MARIO\tname\tPAPER MARIO\nSONIC\tdescription 2\tNot a MARIO game\n"
       "SUPER MARIO BROS.\tname\tSUPER MARIO BROS.\n"},
      {{"find", "platformer"}, "SONIC\ttype\tPlatformer\nSUPER MARIO BROS.\ttype\tPlatformer\n"},
      {{"find", "NES", "Game.dat"}, "SUPER MARIO BROS.\tsystems\tNES\n"},
      {{"find", "intelligent"}, "PAPER MARIO\tcompany\tIntelligent Systems\n"},
      {{"find", "WARP"}, "SUPER MARIO BROS.\tcodes 1\tWorld 1-2: warp\n"},
      // An accented letter typed in UTF-8 is code page 437's. A tab in a line comes out as the
      // screen draws it, and a backslash escaped, so that the columns stay three.
      {{"find", "caf\u00e9"}, "YS\tcodes 1\tCaf\u00e9\u25cblevel\n"},
      {{"find", "s\\i"}, "YS\tdescription 1\tYs\\\\II\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.code, 0) << c.args[1];
    EXPECT_EQ(run.out, c.out) << c.args[1];
    EXPECT_EQ(run.err, "") << c.args[1];
  }
}

TEST(ToolFind, NoGameHoldsIt) {
  testing::ScratchFolder folder;
  WriteGameFile(kGameFileName, Games());
  // Capital E acute is not e acute; the euro sign has no code page 437 form.
  for (const std::string& text : {std::string("zelda"), std::string("CAF\u00c9"), std::string("\u20ac")}) {
    const ToolRun run = RunTool({"find", text});
    EXPECT_EQ(run.code, 1) << text;
    EXPECT_EQ(run.out, "") << text;
    EXPECT_EQ(run.err, "cheatfolio-tool: no game in \"Game.dat\" holds \"" + text + "\".\n") << text;
  }
  const ToolRun empty = RunTool({"find", ""});
  EXPECT_EQ(empty.code, 2);
  EXPECT_EQ(empty.err, "cheatfolio-tool: TEXT: must not be empty\n"
                       "cheatfolio-tool: \"cheatfolio-tool find --help\" tells more.\n");
}

}  // namespace
}  // namespace cheatfolio
