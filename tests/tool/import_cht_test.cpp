// import-cht as a command: the files it reads, the games it adds, what it reports and its exit
// code. How a cheat file is read and laid out is tested with the reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "db/collection_lock.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::FileExists;
using testing::NamedGames;
using testing::ReadBytes;
using testing::ReadGameFile;
using testing::RunTool;
using testing::ScratchFolder;
using testing::ToolRun;
using testing::WriteBytes;
using testing::WriteGameFile;

// A cheat file of the given (description, code) pairs.
std::string ChtText(const std::vector<std::pair<std::string, std::string>>& cheats) {
  // Keys count from 0 while the first line gives the number of pairs: one pair gives "cheats = 1",
  // then cheat0_desc, cheat0_code and cheat0_enable. The texts go in unescaped, so a pair must not
  // hold a double quote.
  std::string text = "cheats = " + std::to_string(cheats.size()) + "\n\n";
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    const std::string key = "cheat" + std::to_string(i);
    text += key + "_desc = \"" + cheats[i].first + "\"\n";
    text += key + "_code = \"" + cheats[i].second + "\"\n";
    text += key + "_enable = false\n\n";
  }
  return text;
}

// The folder is part of the test data: without --system its name becomes the game's systems, so
// "PC/big.cht" gives a game for "PC".
void WriteCht(const std::string& path, const std::vector<std::pair<std::string, std::string>>& cheats) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare name such as "contra.cht" has an empty parent path, and then there is no folder to
  // make.
  if (!folder.empty()) std::filesystem::create_directories(folder);
  WriteBytes(path, ChtText(cheats));
}

// The parts of a game that these tests compare. The texts are the stored bytes, in code page 437
// and not UTF-8.
struct Stored {
  std::string name;
  std::string systems;
  std::string firstCode;
};

// Keeps the order of the file, so an expected list also checks where the import put each game.
// Lines count from 1, and just the first code line is kept; a cheat lost further down has to show
// in the reports or in an export.
std::vector<Stored> GamesIn(const std::string& path) {
  std::vector<Stored> games;
  for (const GameRecord& game : ReadGameFile(path)) {
    games.push_back({std::string(game.Name.Text()), std::string(game.Systems.Text()),
                     std::string(game.Codes.Line(1).Text())});
  }
  return games;
}

// EXPECT_EQ on a Stored, or on a vector of them, needs this.
bool operator==(const Stored& a, const Stored& b) {
  return a.name == b.name && a.systems == b.systems && a.firstCode == b.firstCode;
}

// Lets GoogleTest print a game as text when a comparison fails. It is found through the namespace
// of Stored, so it has to stay in the same one.
std::ostream& operator<<(std::ostream& out, const Stored& game) {
  return out << "{" << game.name << " | " << game.systems << " | " << game.firstCode << "}";
}

// Names with blanks, brackets and letters beyond ASCII; Systems from the folder or --system;
// entities decoded; the collection created when missing.
TEST(ToolImportCht, OneGameFromEachFile) {
  ScratchFolder folder;
  // The path starts from the source folder because the current folder is the scratch one. The
  // file's name is test data too: it holds blanks, brackets and an accented letter.
  const std::string fixture = std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/tool/fixtures/Ys L\u00e9gende (Japan) [T+Eng].cht";
  std::filesystem::create_directories("Super Nintendo");
  std::filesystem::copy_file(fixture, "Super Nintendo/Ys L\u00e9gende (Japan) [T+Eng].cht");
  // The extension is in capitals and the name in small letters. The extension is still taken off,
  // and the game is stored as "MARIO [!]".
  WriteCht("Super Nintendo/mario [!].CHT", {{"Lives &amp; stars", "00C-7E8"}});
  ToolRun run = RunTool({"import-cht", "Super Nintendo/mario [!].CHT", "Super Nintendo/Ys L\u00e9gende (Japan) [T+Eng].cht"});
  EXPECT_EQ(run.err, "Imported 2 games into \"Game.dat\".\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.code, 0);
  // The accented letter is stored as the single byte 82 hex and is not made a capital like the
  // letters around it. In the literal the G ends the escape, since it is no hexadecimal digit.
  EXPECT_EQ(GamesIn(kGameFileName),
            (std::vector<Stored>{{"MARIO [!]", "Super Nintendo", "Lives & stars: 00C-7E8"},
                                 {"YS L\x82GENDE (JAPAN) [T+ENG]", "Super Nintendo",
                                  "Infinite HP & MP: 7E0DBE:09+7E0DBF:09 {0=00 8-bit}"}}));
  // No scratch file is left beside the new collection.
  EXPECT_EQ(testing::FolderEntries(), (std::vector<std::string>{"Game.dat", "Super Nintendo"}));

  // --system, a bare file name (the current folder's name would be its systems), the collection
  // named after the cheat files.
  WriteCht("contra.cht", {{"30 lives", "UUDDLRLRBA"}});
  // Game.dat comes last among the names and is taken as the collection, not as another cheat file.
  // The option may follow it.
  run = RunTool({"import-cht", "contra.cht", kGameFileName, "--system", "NES"});
  EXPECT_EQ(run.code, 0) << run.err;
  // The games are kept in the order of their names, so CONTRA comes before MARIO and YS although
  // it was added later.
  EXPECT_EQ(GamesIn(kGameFileName)[0], (Stored{"CONTRA", "NES", "30 lives: UUDDLRLRBA"}));
  // The scratch folder's own name, which a cheat file given without a folder gets as its systems.
  const std::string here = std::filesystem::current_path().filename().string();
  WriteCht("gradius.cht", {{"Options", "1"}});
  ASSERT_EQ(RunTool({"import-cht", "gradius.cht"}).code, 0);
  // GRADIUS falls between CONTRA and MARIO, hence place 1. The folder's name is cut here to what a
  // line can hold, as the import does; a shorter name passes through substr whole.
  EXPECT_EQ(GamesIn(kGameFileName)[1].systems, here.substr(0, kLineCapacity));
}

TEST(ToolImportCht, ReportsWhatDidNotFitAndWhatBecameAQuestionMark) {
  ScratchFolder folder;
  std::vector<std::pair<std::string, std::string>> many;
  // Ten more than one game takes of these short cheats, which is 50. The texts count from 1 while
  // the keys in the file count from 0, so the first one left over is "Cheat number 51".
  for (int i = 1; i <= 60; ++i) many.emplace_back("Cheat number " + std::to_string(i), "CODE" + std::to_string(i));
  WriteCht("PC/big.cht", many);
  // One character of each kind: the accented letter has a form in code page 437 and is kept, while
  // the star has none and becomes "?".
  WriteCht("PC/Pok\u00e9mon \u2605.cht", {{"Shiny", "1"}});
  const ToolRun run = RunTool({"import-cht", "PC/big.cht", "PC/Pok\u00e9mon \u2605.cht"});
  // Shared by the short and the verbose report, which differ just in how they list the cheats that
  // did not fit.
  const std::string replaced =
      "cheatfolio-tool: \"PC/Pok\u00e9mon \u2605.cht\" (game \"POK\u00e9MON ?\"): Characters that code page 437 has no form for "
      "are stored as \"?\" in the name.\n"
      "Imported 2 games into \"Game.dat\".\n";
  // The short report names three of the ten cheats and ends with an ellipsis.
  EXPECT_EQ(run.err,
            "cheatfolio-tool: \"PC/big.cht\" (game \"BIG\"): 10 of 60 cheats did not fit: \"Cheat number 51\"; "
            "\"Cheat number 52\"; \"Cheat number 53\"; \u2026\n" + replaced);
  // Both games were written, yet the code is 1 because something in the files did not make it into
  // the collection.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(GamesIn(kGameFileName).size(), 2u);

  // --verbose names them all.
  std::filesystem::remove(kGameFileName);
  const ToolRun verbose = RunTool({"import-cht", "--verbose", "PC/big.cht", "PC/Pok\u00e9mon \u2605.cht"});
  EXPECT_EQ(verbose.err,
            "cheatfolio-tool: \"PC/big.cht\" (game \"BIG\"): 10 of 60 cheats did not fit: \"Cheat number 51\"; "
            "\"Cheat number 52\"; \"Cheat number 53\"; \"Cheat number 54\"; \"Cheat number 55\"; \"Cheat number 56\"; "
            "\"Cheat number 57\"; \"Cheat number 58\"; \"Cheat number 59\"; \"Cheat number 60\".\n" + replaced);

  // --split: nothing is lost, and only what the pages cannot take is told. A game that is not
  // written is told no overflow; a continuation game's name that is taken keeps its whole file
  // out, with its cheats counted.
  std::filesystem::remove(kGameFileName);
  // With --split the 60 cheats need two games, "BIG" and "BIG (2/2)". The second name is the one
  // taken, so the free first name alone must not let half of the file in.
  WriteGameFile(kGameFileName, NamedGames({"BIG (2/2)"}));
  const ToolRun split = RunTool({"import-cht", "--split", "PC/big.cht"});
  EXPECT_EQ(split.err,
            "cheatfolio-tool: \"PC/big.cht\": a game named \"BIG (2/2)\" is in the collection already; not imported "
            "(60 cheats).\n");
  // The one game is that of NamedGames, which has the systems "PC" and no codes. The import added
  // no "BIG" of its own.
  EXPECT_EQ(GamesIn(kGameFileName), (std::vector<Stored>{{"BIG (2/2)", "PC", ""}}));
  std::filesystem::remove(kGameFileName);
  // With both names free the split loses nothing, so the code is 0 where the same file without
  // --split gave 1.
  EXPECT_EQ(RunTool({"import-cht", "--split", "PC/big.cht"}).code, 0);
  // The second game starts with cheat 51, right after the 50 that the first one holds.
  EXPECT_EQ(GamesIn(kGameFileName), (std::vector<Stored>{{"BIG", "PC", "Cheat number 1: CODE1"},
                                                         {"BIG (2/2)", "PC", "Cheat number 51: CODE51"}}));
  // Now the first name is the one taken, and the file stays out just the same.
  WriteGameFile(kGameFileName, NamedGames({"BIG"}));
  EXPECT_EQ(RunTool({"import-cht", "--split", "PC/big.cht"}).err,
            "cheatfolio-tool: \"PC/big.cht\": a game named \"BIG\" is in the collection already; not imported "
            "(60 cheats).\n");
  // --rename keeps the part numbers, and the report names the game by its new name.
  const ToolRun renamed = RunTool({"import-cht", "--split", "--rename", "PC/big.cht"});
  EXPECT_EQ(renamed.err, "cheatfolio-tool: \"PC/big.cht\": a game named \"BIG\" is in the collection already; imported as "
                         "\"BIG (PC)\".\nImported 2 games into \"Game.dat\".\n");
  // The systems go in before the part number, giving "BIG (PC) (2/2)", so the two parts still
  // share the name "BIG (PC)".
  EXPECT_EQ(GamesIn(kGameFileName), (std::vector<Stored>{{"BIG", "PC", ""},
                                                         {"BIG (PC)", "PC", "Cheat number 1: CODE1"},
                                                         {"BIG (PC) (2/2)", "PC", "Cheat number 51: CODE51"}}));
  WriteGameFile(kGameFileName, NamedGames({"BIG"}));
  // Without --split there are leftover cheats again. The new name is told first, and the line
  // about the cheats that did not fit already uses it.
  EXPECT_EQ(RunTool({"import-cht", "--rename", "PC/big.cht"}).err,
            "cheatfolio-tool: \"PC/big.cht\": a game named \"BIG\" is in the collection already; imported as "
            "\"BIG (PC)\".\n"
            "cheatfolio-tool: \"PC/big.cht\" (game \"BIG (PC)\"): 10 of 60 cheats did not fit: \"Cheat number 51\"; "
            "\"Cheat number 52\"; \"Cheat number 53\"; \u2026\nImported 1 game into \"Game.dat\".\n");
}

// A file that cannot be read is told and left out, and so is a game whose name is taken; the
// others go in. --strict writes nothing then.
TEST(ToolImportCht, FilesLeftOut) {
  ScratchFolder folder;
  WriteGameFile(kGameFileName, NamedGames({"DOOM"}));
  WriteCht("a/doom.cht", {{"God", "IDDQD"}});
  WriteCht("a/quake.cht", {{"God", "god"}});
  // Names are stored in capitals, so this file and a/quake.cht both ask for "QUAKE". The one given
  // first gets it.
  WriteCht("b/Quake.cht", {{"God", "god"}});
  WriteBytes("a/bad.cht", "<cheats>\n  <cheat/>\n</cheats>\n");
  WriteCht("a/heretic.cht", {{"God", "quicken"}});
  const std::string collection = ReadBytes(kGameFileName);
  const std::vector<std::string> args = {"import-cht", "a/doom.cht", "a/quake.cht", "b/Quake.cht", "a/bad.cht",
                                         "a/heretic.cht"};
  // The two runs below must tell the same about the files. Only their last lines differ.
  const std::string told =
      "cheatfolio-tool: \"a/doom.cht\": a game named \"DOOM\" is in the collection already; not imported (1 cheat).\n"
      "cheatfolio-tool: \"b/Quake.cht\": a game named \"QUAKE\" comes from another file of this import too; not imported (1 cheat).\n"
      "cheatfolio-tool: \"a/bad.cht\", line 1: the line is neither a comment nor \"key = value\", and the file holds no "
      "cheat; the file is not imported.\n";

  // The strict run goes first because it must leave the collection untouched for the run after it.
  // In the other order the good files' names would be taken by then.
  std::vector<std::string> strict = args;
  strict.push_back("--strict");
  ToolRun run = RunTool(strict);
  EXPECT_EQ(run.err, told + "cheatfolio-tool: nothing was imported, as --strict asks when a file is not imported.\n");
  EXPECT_EQ(run.code, 1);
  // Compared inside EXPECT_TRUE so that a failure does not print the binary contents of both
  // files.
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
  EXPECT_FALSE(FileExists(kScratchFileName));

  run = RunTool(args);
  EXPECT_EQ(run.err, told + "Imported 2 games into \"Game.dat\".\n");
  EXPECT_EQ(run.code, 1);
  // The systems "a" of QUAKE show that a/quake.cht was the file that went in, not the one from
  // "b".
  EXPECT_EQ(GamesIn(kGameFileName), (std::vector<Stored>{{"DOOM", "PC", ""},
                                                         {"HERETIC", "a", "God: quicken"},
                                                         {"QUAKE", "a", "God: god"}}));
  // The old collection was a single record, and DOOM still sorts first, so the first record must
  // equal the whole old file: an import leaves the bytes of the games already there alone.
  EXPECT_TRUE(ReadBytes(kGameFileName).substr(0, kRecordSize) == collection);
}

// A list of files read with CR LF line ends; a line holding a NUL, a file that cannot be
// opened, and a FIFO, a folder or a device among the files (refused at once, never waited on)
// are told and skipped, the good files imported, with exit status 1; --strict writes nothing.
TEST(ToolImportCht, ListsAndFilesThatCannotBeRead) {
  ScratchFolder folder;
  WriteGameFile(kGameFileName, NamedGames({"DOOM"}));
  const std::string collection = ReadBytes(kGameFileName);
  WriteCht("a/quake.cht", {{"God", "god"}});
  WriteCht("a/heretic.cht", {{"God", "quicken"}});
  ASSERT_EQ(::mkfifo("a/pipe.cht", 0600), 0);
  std::filesystem::create_directories("a/folder.cht");
  // The target is relative to the link's own folder "a". A link is judged by what it leads to, so
  // this one is refused as a FIFO, and the next one is read as an ordinary file.
  std::filesystem::create_symlink("pipe.cht", "a/to-pipe.cht");
  std::filesystem::create_symlink("heretic.cht", "a/to-heretic.cht");
  // The length has to be given because the text holds a NUL, at which a plain C string would end.
  // It counts all ten lines with their CR LF, so a change to any of them must change 131 too. The
  // empty seventh line is passed over without a message.
  WriteBytes("list", std::string("a/quake.cht\r\na/pipe.cht\r\na/folder.cht\r\n/dev/null\r\na/mis\0sing.cht\r\n"
                                 "a/missing.cht\r\n\r\na/to-pipe.cht\r\na/heretic.cht\r\na/to-heretic.cht\r\n", 131));
  const std::string told =
      "cheatfolio-tool: line 5 of \"list\" holds a NUL byte, which no file name can hold, and is skipped (-0 reads a "
      "list whose names end in NUL, as find -print0 writes it).\n"
      "cheatfolio-tool: \"a/pipe.cht\" is a FIFO, not a cheat file; it is not imported.\n"
      "cheatfolio-tool: \"a/folder.cht\" is a folder, not a cheat file; it is not imported.\n"
      "cheatfolio-tool: \"/dev/null\" is a device, not a cheat file; it is not imported.\n"
      "cheatfolio-tool: \"a/missing.cht\" cannot be opened (No such file or directory); it is not imported.\n"
      "cheatfolio-tool: \"a/to-pipe.cht\" is a FIFO, not a cheat file; it is not imported.\n";
  ToolRun run = RunTool({"import-cht", "--strict", "--files-from", "list"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, told + "cheatfolio-tool: nothing was imported, as --strict asks when a file is not imported.\n");
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
  // The same list through standard input. This comes after the strict run, which left the names
  // free.
  run = RunTool({"import-cht", "--files-from", "-"}, ReadBytes("list"));
  EXPECT_EQ(run.code, 1);
  // Works on a copy of the expected text. The 6 is the length of "list" with its two quotes, and
  // just the name of the list changes.
  EXPECT_EQ(run.err, std::string(told).replace(told.find("\"list\""), 6, "\"standard input\"") +
                         "Imported 3 games into \"Game.dat\".\n");
  // A link to a good file gives a game named after the link, TO-HERETIC, beside the one from the
  // file itself.
  EXPECT_EQ(GamesIn(kGameFileName), (std::vector<Stored>{{"DOOM", "PC", ""},
                                                         {"HERETIC", "a", "God: quicken"},
                                                         {"QUAKE", "a", "God: god"},
                                                         {"TO-HERETIC", "a", "God: quicken"}}));
  // A line longer than any path is quoted by its first 80 characters.
  run = RunTool({"import-cht", "--files-from", "-"}, std::string(100000, 'x') + ".cht\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "cheatfolio-tool: \"" + std::string(80, 'x') +
                         "\u2026\" cannot be opened (File name too long); it is not imported.\n");
}

TEST(ToolImportCht, FailuresWriteNothing) {
  ScratchFolder folder;
  WriteGameFile(kGameFileName, NamedGames({"DOOM"}));
  const std::string collection = ReadBytes(kGameFileName);
  WriteCht("a/quake.cht", {{"God", "god"}});
  ToolRun run;
  {
    // Held for the length of this block, so the import meets a collection in use and ends with
    // code 3.
    CollectionLock lock;
    LockCollection(lock, ".");
    run = RunTool({"import-cht", "a/quake.cht"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "cheatfolio-tool: another cheatfolio is using this collection.\n");
  }
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
  // The refused run left neither a scratch file nor any other new entry in the folder.
  EXPECT_EQ(testing::FolderEntries(), (std::vector<std::string>{"Game.dat", "a"}));
}

// Names that the cut to 78 characters makes the same, or whose continuation games' names it makes
// the same ("NAME (2/3)"), are told apart within 78 characters, each file's games together, and
// every cheat comes back whole from export-cht, one file each.
TEST(ToolImportCht, NamesCutToTheSameTextAreToldApart) {
  ScratchFolder folder;
  std::vector<std::pair<std::string, std::string>> cheats;
  // At 50 cheats to a game, 110 make three games of 50, 50 and 10, so the four files give the 12
  // games of the report.
  for (int i = 0; i < 110; ++i) {
    // Built by appending: GCC 12 misreads a literal added to a string as an overlapping copy.
    std::string code = "C";
    code += std::to_string(i);
    cheats.emplace_back("Cheat " + std::to_string(i), code);
  }
  // The files add "A" or "B" as a 79th character, which the cut takes off again, so both names
  // come out as the same 78 letters.
  const std::string sharing = std::string(78, 'L');          // two names longer than a line
  // These 76 characters and "45" or "99" make 78, so neither name is cut and the two differ. "
  // (2/3)" takes 6 characters, though, which leaves 72 of the name: 70 times M and "XY" for both
  // files, and there they clash.
  const std::string nearly = std::string(70, 'M') + "XYZ123";  // two of 78, differing at the end
  const std::vector<std::string> files = {"PC/" + sharing + "A.cht", "PC/" + sharing + "B.cht", "PC/" + nearly + "45.cht",
                                          "PC/" + nearly + "99.cht"};
  for (const std::string& file : files) WriteCht(file, cheats);
  const ToolRun run = RunTool({"import-cht", "--split", files[0], files[1], files[2], files[3]});
  const std::string cut = "The name is cut to the 78 characters that a name holds.\n";
  const std::string within = " cannot be told from another game's within 78 characters, continuation games' names "
                             "included; imported as ";
  // The first file of each pair keeps its name. The second gets 70 characters and "~2", since 70 +
  // 2 + 6 for " (2/3)" is exactly 78, so its continuation games fit without another cut. The last
  // two files are not reported as cut, because they fit.
  EXPECT_EQ(run.err, "cheatfolio-tool: \"" + files[0] + "\" (game \"" + sharing + "\"): " + cut +
                         "cheatfolio-tool: \"" + files[1] + "\" (game \"" + std::string(70, 'L') + "~2\"): " + cut +
                         "cheatfolio-tool: \"" + files[1] + "\": the name \"" + sharing + "\"" + within + "\"" +
                         std::string(70, 'L') + "~2\".\n"
                         "cheatfolio-tool: \"" + files[3] + "\": the name \"" + nearly + "99\"" + within + "\"" +
                         std::string(70, 'M') + "~2\".\n"
                         "Imported 12 games into \"Game.dat\".\n");
  EXPECT_EQ(run.code, 1);
  std::set<std::string> names;
  for (const GameRecord& game : ReadGameFile(kGameFileName)) names.emplace(game.Name.Text());
  // A set, so the order does not matter. It would hide a name stored twice, but it holds twelve
  // names, the same number as the games imported.
  EXPECT_EQ(names, (std::set<std::string>{
                       sharing, std::string(72, 'L') + " (2/3)", std::string(72, 'L') + " (3/3)",
                       std::string(70, 'L') + "~2", std::string(70, 'L') + "~2 (2/3)", std::string(70, 'L') + "~2 (3/3)",
                       nearly + "45", nearly.substr(0, 72) + " (2/3)", nearly.substr(0, 72) + " (3/3)",
                       std::string(70, 'M') + "~2", std::string(70, 'M') + "~2 (2/3)", std::string(70, 'M') + "~2 (3/3)"}));
  // Exporting joins the parts again: the 12 games come out as 4 files, each named after its first
  // game.
  const ToolRun exported = RunTool({"export-cht", "--all", "back"});
  EXPECT_EQ(exported.err, "Exported 4 games into \"back\".\n");
  for (const std::string& name : {sharing, std::string(70, 'L') + "~2", nearly + "45", std::string(70, 'M') + "~2"}) {
    const std::string text = ReadBytes("back/" + name + ".cht");
    // The count of 110 and the first cheat show that the parts were put together under one
    // heading. The last cheat, number 109, comes from the third game of the set.
    EXPECT_TRUE(text.starts_with("cheats = 110\n\ncheat0_desc = \"Cheat 0\"\ncheat0_code = \"C0\"\n")) << name;
    EXPECT_NE(text.find("\ncheat109_desc = \"Cheat 109\"\ncheat109_code = \"C109\"\n"), std::string::npos) << name;
  }
}

// One title on several systems: without --rename the second is left out; with it each name
// that is taken gets its systems, then a number, inside the name's 78 characters.
TEST(ToolImportCht, RenameOverTwoSystemsOfOneTitle) {
  ScratchFolder folder;
  WriteCht("Sega - Game Gear/Sonic.cht", {{"Level select", "00A-B2C"}});
  WriteCht("Sega - Mega Drive - Genesis/Sonic.cht", {{"Debug mode", "AFLA-AA6J"}});
  // Exactly as long as a name can be, so it is stored uncut while it is free but has no room for
  // an addition.
  const std::string longName(78, 'L');
  WriteCht("Sega - Game Gear/" + longName + ".cht", {{"A", "1"}});
  WriteCht("Sega - Mega Drive - Genesis/" + longName + ".cht", {{"B", "2"}});
  const std::vector<std::string> files = {"Sega - Game Gear/Sonic.cht", "Sega - Mega Drive - Genesis/Sonic.cht"};

  // Both files ask for "SONIC", and without --rename the first one given keeps it.
  ToolRun run = RunTool({"import-cht", files[0], files[1]});
  EXPECT_EQ(run.err,
            "cheatfolio-tool: \"Sega - Mega Drive - Genesis/Sonic.cht\": a game named \"SONIC\" comes from another file of "
            "this import too; not imported (1 cheat).\n"
            "Imported 1 game into \"Game.dat\".\n");
  // Starts the runs with --rename from an empty collection.
  std::filesystem::remove(kGameFileName);

  run = RunTool({"import-cht", "--rename", files[0], files[1]});
  // Code 1 although both games went in, since one of them did not get its own name.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "cheatfolio-tool: \"Sega - Mega Drive - Genesis/Sonic.cht\": a game named \"SONIC\" comes from another file of "
            "this import too; imported as \"SONIC (SEGA - MEGA DRIVE - GENESIS)\".\n"
            "Imported 2 games into \"Game.dat\".\n");
  // The Mega Drive file goes first this time. "SONIC" and "SONIC (SEGA - MEGA DRIVE - GENESIS)"
  // are both taken by the run before, so it needs the number as well. The Game Gear file had
  // "SONIC" itself then, so its name with the systems is still free. Of the two long names, the
  // second is cut to make room: its addition takes 30 characters, which leaves 48 of the 78.
  run = RunTool({"import-cht", "--rename", files[1], files[0], "Sega - Game Gear/" + longName + ".cht",
                 "Sega - Mega Drive - Genesis/" + longName + ".cht"});
  EXPECT_EQ(run.err,
            "cheatfolio-tool: \"Sega - Mega Drive - Genesis/Sonic.cht\": a game named \"SONIC\" is in the collection already; "
            "imported as \"SONIC (SEGA - MEGA DRIVE - GENESIS) (2)\".\n"
            "cheatfolio-tool: \"Sega - Game Gear/Sonic.cht\": a game named \"SONIC\" is in the collection already; imported as "
            "\"SONIC (SEGA - GAME GEAR)\".\n"
            "cheatfolio-tool: \"Sega - Mega Drive - Genesis/" + longName + ".cht\": a game named \"" + longName +
                "\" comes from another file of this import too; imported as \"" + std::string(48, 'L') +
                " (SEGA - MEGA DRIVE - GENESIS)\", its name cut to 78 characters.\n"
                "Imported 4 games into \"Game.dat\".\n");
  // Six games, two from the run before and four from this one. The cut name comes first because a
  // blank sorts before L. The systems are in capitals inside a name, but the systems line keeps
  // them as the folder has them.
  EXPECT_EQ(GamesIn(kGameFileName),
            (std::vector<Stored>{{std::string(48, 'L') + " (SEGA - MEGA DRIVE - GENESIS)", "Sega - Mega Drive - Genesis", "B: 2"},
                                 {longName, "Sega - Game Gear", "A: 1"},
                                 {"SONIC", "Sega - Game Gear", "Level select: 00A-B2C"},
                                 {"SONIC (SEGA - GAME GEAR)", "Sega - Game Gear", "Level select: 00A-B2C"},
                                 {"SONIC (SEGA - MEGA DRIVE - GENESIS)", "Sega - Mega Drive - Genesis", "Debug mode: AFLA-AA6J"},
                                 {"SONIC (SEGA - MEGA DRIVE - GENESIS) (2)", "Sega - Mega Drive - Genesis", "Debug mode: AFLA-AA6J"}}));
}

// An import that would pass 32767 games is refused whole, and says how many games it would make.
TEST(ToolImportCht, MoreThanACollectionHoldsIsRefusedWhole) {
  ScratchFolder folder;
  // One game short of a full collection. The names may all be the same, since the test is about
  // the number of games.
  WriteGameFile(kGameFileName, NamedGames(std::vector<std::string>(kMostGames - 1, "A")));
  const std::string collection = ReadBytes(kGameFileName);
  std::vector<std::pair<std::string, std::string>> many;
  // Sixty cheats make two games with --split, and 32766 + 2 is 32768, one too many. One of the two
  // would still fit, so this shows that the import does not stop halfway.
  for (int i = 1; i <= 60; ++i) many.emplace_back("Cheat " + std::to_string(i), "C");
  WriteCht("PC/big.cht", many);
  const ToolRun run = RunTool({"import-cht", "--split", "PC/big.cht"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "cheatfolio-tool: the collection would hold 32768 games, more than the 32767 it can hold (this import would "
            "make 2 games); nothing was imported.\n");
  // The first of the two games must not have been added either.
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
}

}  // namespace
}  // namespace cheatfolio
