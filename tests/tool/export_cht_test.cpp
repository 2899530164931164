// export-cht: a game as a cheat file on standard output, and every game into a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tool/cht_export.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::FolderEntries;
using testing::MakeGame;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchFolder;
using testing::ToolRun;
using testing::WriteBytes;
using testing::WriteGameFile;

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each "DESCRIPTION: CODE" line with its indented lines is a cheat, split at its last ": ", any
// other line a description; the lines are joined as the layout broke them; an "&" that would
// be read as an entity is written "&amp;".
TEST(ToolExportCht, WritesOneGameAsACheatFile) {
  ScratchFolder folder;
  const std::string run(76, 'F');
  WriteGameFile(kGameFileName,
                {MakeGame({"DOOM", "id", "Shooter", "PC",
                           {"-- Cheats --", "God mode: IDDQD", "Level: Warp: IDCLEV", "", "Ammo: 7E0DBE:09+",
                            "  7E0DBF:09", "Long: " + std::string(72, 'A'), "  " + run, "  BB",
                            "Words: one two three", "  four", "Caf\x82 &amp;copy;: 1"},
                           {"Tom & Jerry: 2"}})});
  const ToolRun exported = RunTool({"export-cht", "doom"});
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  EXPECT_EQ(exported.out,
            "cheats = 8\n"
            "\ncheat0_desc = \"-- Cheats --\"\ncheat0_enable = false\n"
            "\ncheat1_desc = \"God mode\"\ncheat1_code = \"IDDQD\"\ncheat1_enable = false\n"
            "\ncheat2_desc = \"Level: Warp\"\ncheat2_code = \"IDCLEV\"\ncheat2_enable = false\n"
            "\ncheat3_desc = \"Ammo\"\ncheat3_code = \"7E0DBE:09+7E0DBF:09\"\ncheat3_enable = false\n"
            "\ncheat4_desc = \"Long\"\ncheat4_code = \"" + std::string(72, 'A') + " " + run + "BB\"\ncheat4_enable = false\n"
            "\ncheat5_desc = \"Words\"\ncheat5_code = \"one two three four\"\ncheat5_enable = false\n"
            "\ncheat6_desc = \"Caf\u00e9 &amp;amp;copy;\"\ncheat6_code = \"1\"\ncheat6_enable = false\n"
            "\ncheat7_desc = \"Tom & Jerry\"\ncheat7_code = \"2\"\ncheat7_enable = false\n");
  const ToolRun missing = RunTool({"export-cht", "quake"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "cheatfolio-tool: no game in \"Game.dat\" is named \"quake\".\n");
}

std::string Repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The cheats of a game that import-cht laid out come back as the file gave them: at each break
// of a wrapped cheat the blank that the layout dropped, or none, whichever lays the cheat out
// again on the same lines.
TEST(ToolExportCht, CheatsComeBackAsTheyWereLaidOut) {
  const std::string newGame = "What the first run unlocked is still kept when it's replayed in New Game+ mode";
  const std::string codes = Repeated("7E0DBE09", 12);
  const std::vector<ChtCheat> cheats = {
      {"Ammo", std::string(69, 'A') + "+ BB CC"},      // a "+" before a blank where the line is full
      // A "+" and a blank where the line is full, and a short line after them: the line breaks
      // before the word of the "+", whose line could not tell whether the blank was there.
      {newGame, codes},
      {"Max", std::string(71, 'M') + "+BB+" + std::string(80, 'C')},
      {"", std::string(200, 'F')},                       // cut twice for want of a boundary
      {"Words", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen"},
      {"Colon: inside", "7E0DBE:09 + 7E0DBF:09"},
      {"Heading", ""},
  };
  const ChtGame game = MakeChtGame("x", "", cheats);
  ASSERT_EQ(game.parts.size(), 1u);
  // The layout never breaks between a "+" and the blank after it.
  ASSERT_EQ(game.parts.front().Codes.lines[0].Text(), "Ammo:");
  ASSERT_EQ(game.parts.front().Codes.lines[2].Text(), newGame.substr(0, newGame.size() - 11));
  ASSERT_EQ(game.parts.front().Codes.lines[3].Text(), "  Game+ mode:");
  ASSERT_EQ(game.parts.front().Codes.lines[4].Text(), "  " + codes.substr(0, 76));
  const std::vector<ChtCheat> back = CheatsOfGame(game.parts.front());
  ASSERT_EQ(back.size(), cheats.size());
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    EXPECT_EQ(back[i].description, cheats[i].description) << i;
    EXPECT_EQ(back[i].code, cheats[i].code) << i;
  }
}

TEST(ToolExportCht, FileNamesStayInTheFolder) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"DOOM", "DOOM"},
      {"../ETC/PASSWD", "_._ETC_PASSWD"},
      {".HIDDEN", "_HIDDEN"},
      {"A\x01" "B\x7f" "C\x1b", "A_B_C_"},
      {std::string("NUL\0IN", 6), "NUL_IN"},
      {"CAF\x90 \x9b", "CAF\u00c9 \u00a2"},
      {"", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChtFileNameOf(MakeLine(c.name)), c.file) << c.file;
}

// Every game to FOLDER/NAME.cht: " (2)" for a second game of the same file name, and a file
// that is there already is never written over, nor is anything outside the folder.
TEST(ToolExportCht, AllGamesIntoAFolder) {
  ScratchFolder folder;
  WriteGameFile(kGameFileName, {MakeGame({"../DOOM", "", "", "", {"God: IDDQD"}, {}}),
                                MakeGame({"../DOOM", "", "", "", {"Ammo: IDKFA"}, {}}),
                                MakeGame({".._DOOM", "", "", "", {"Keys"}, {}}), MakeGame({"QUAKE", "", "", "", {}, {}}),
                                MakeGame({"ZORK", "", "", "", {"Lamp: xyzzy"}, {}})});
  std::filesystem::create_directory("out");
  WriteBytes("out/ZORK.cht", "mine");
  std::filesystem::create_symlink("../elsewhere.cht", "out/QUAKE.cht");
  const ToolRun run = RunTool({"export-cht", "--all", "out"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "cheatfolio-tool: \"out/QUAKE.cht\" is there already, so the game \"QUAKE\" is not exported.\n"
            "cheatfolio-tool: \"out/ZORK.cht\" is there already, so the game \"ZORK\" is not exported.\n"
            "Exported 3 games into \"out\".\n");
  EXPECT_EQ(EntriesOf("out"), (std::vector<std::string>{"QUAKE.cht", "ZORK.cht", "_._DOOM (2).cht", "_._DOOM (3).cht",
                                                        "_._DOOM.cht"}));
  EXPECT_EQ(ReadBytes("out/_._DOOM.cht"), "cheats = 1\n\ncheat0_desc = \"God\"\ncheat0_code = \"IDDQD\"\ncheat0_enable = false\n");
  EXPECT_EQ(ReadBytes("out/_._DOOM (3).cht"), "cheats = 1\n\ncheat0_desc = \"Keys\"\ncheat0_enable = false\n");
  EXPECT_EQ(ReadBytes("out/ZORK.cht"), "mine");
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Game.dat", "out"}));

  // A folder that is not there is made.
  EXPECT_EQ(RunTool({"export-cht", "--all", "new/folder"}).code, 0);
  EXPECT_EQ(EntriesOf("new/folder").size(), 5u);
}

}  // namespace
}  // namespace cheatfolio
