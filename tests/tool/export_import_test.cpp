// export and import: the JSON form, the round trip, and imports that are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "codepage/cp437.h"
#include "db/collection_lock.h"
#include "support/faulty_calls.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::CollectionBytes;
using testing::FileExists;
using testing::FolderEntries;
using testing::MakeGame;
using testing::NamedGames;
using testing::ReadBytes;
using testing::ReadGameFile;
using testing::RunTool;
using testing::ScratchFolder;
using testing::ToolRun;
using testing::WriteBytes;
using testing::WriteGameFile;

std::vector<std::string> NamesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const GameRecord& game : ReadGameFile(path)) names.emplace_back(game.Name.Text());
  return names;
}

TEST(ToolExport, WritesEachGameAsAnObject) {
  ScratchFolder folder;
  std::vector<std::string> codes(3);
  codes[1] = "IDDQD \x01";
  // A code page 437 e acute and a byte 0, which is a character of the text like any other.
  WriteGameFile(kGameFileName, {MakeGame({"CAF\x90", "Co\x00", "T", "S", codes, {}}),
                                MakeGame({"Z", "", "", "", {}, {"", "\"quoted\" \\"}})});
  const ToolRun run = RunTool({"export"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "[\n"
            "  {\n"
            "    \"name\": \"CAF\u00c9\",\n"
            "    \"company\": \"Co\",\n"
            "    \"type\": \"T\",\n"
            "    \"systems\": \"S\",\n"
            "    \"codes\": [\n"
            "      \"\",\n"
            "      \"IDDQD \u263a\"\n"
            "    ],\n"
            "    \"description\": []\n"
            "  },\n"
            "  {\n"
            "    \"name\": \"Z\",\n"
            "    \"company\": \"\",\n"
            "    \"type\": \"\",\n"
            "    \"systems\": \"\",\n"
            "    \"codes\": [],\n"
            "    \"description\": [\n"
            "      \"\",\n"
            "      \"\\\"quoted\\\" \\\\\"\n"
            "    ]\n"
            "  }\n"
            "]\n");
  WriteGameFile(kGameFileName, {});
  EXPECT_EQ(RunTool({"export"}).out, "[]\n");
  // A damaged collection is not exported in part.
  WriteBytes(kGameFileName, std::string(100, 'x'));
  const ToolRun damaged = RunTool({"export"});
  EXPECT_EQ(damaged.code, 3);
  EXPECT_EQ(damaged.out, "");
  EXPECT_EQ(damaged.err,
            "cheatfolio-tool: could not read \"Game.dat\": the file ends in the middle of a game record, so it is "
            "damaged or is not a game file.\n");
}

// Every record of the sample, and a game holding every code page 437 byte, come back byte for
// byte: their bytes behind the lengths are zero, which is what an import leaves there.
TEST(ToolExport, ImportGivesBackTheSameGames) {
  ScratchFolder folder;
  std::string high;
  for (int code = 1; code < 256; ++code) high += static_cast<char>(code);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < high.size(); at += 64) lines.push_back(high.substr(at, 64));
  const GameRecord every = MakeGame({"\x80\x9A\xE1 \xFE", "\xB0\xB1\xB2", "\x01\x02", "PC\x7F", lines, lines});
  const std::string sample = ReadBytes(std::string(CHEATFOLIO_SAMPLE_DIR) + "/Game.dat");
  ASSERT_GT(sample.size(), 20 * kRecordSize);
  for (const std::string& collection : {sample, CollectionBytes({every})}) {
    WriteBytes(kGameFileName, collection);
    const ToolRun exported = RunTool({"export"});
    ASSERT_EQ(exported.code, 0);
    WriteBytes("games.json", exported.out);
    WriteBytes(kGameFileName, "");
    const ToolRun imported = RunTool({"import", "games.json"});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Game.dat", "games.json"}));
  }
}

// The lines of a page up to its last used one, as UTF-8.
std::vector<std::string> PageLines(const TextPage& page) {
  std::vector<std::string> lines;
  for (const Line78& line : page.lines) lines.push_back(Cp437ToUtf8(line.Text()));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The export as another JSON library reads it: an array holding, for each record in file order,
// an object of exactly the six members in the record's order, each text the field's characters.
TEST(ToolExport, AnotherJsonLibraryReadsEveryGame) {
  ScratchFolder folder;
  std::string high;
  for (int code = 1; code < 256; ++code) high += static_cast<char>(code);
  const GameRecord every = MakeGame({high.substr(0, 78), high.substr(78, 78), high.substr(156, 78), high.substr(234),
                                     {high.substr(0, 64), "", high.substr(64, 64)}, {"", "", "\\\"\"/"}});
  const std::string sample = ReadBytes(std::string(CHEATFOLIO_SAMPLE_DIR) + "/Game.dat");
  for (const std::string& collection : {sample, CollectionBytes({every})}) {
    WriteBytes(kGameFileName, collection);
    const ToolRun exported = RunTool({"export"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const nlohmann::ordered_json listing = nlohmann::ordered_json::parse(exported.out, nullptr, false);
    ASSERT_TRUE(listing.is_array()) << exported.out.substr(0, 200);
    const std::vector<GameRecord> games = ReadGameFile(kGameFileName);
    ASSERT_EQ(listing.size(), games.size());
    for (std::size_t i = 0; i < games.size(); ++i) {
      const GameRecord& game = games[i];
      const nlohmann::ordered_json expected = {
          {"name", Cp437ToUtf8(game.Name.Text())},       {"company", Cp437ToUtf8(game.Company.Text())},
          {"type", Cp437ToUtf8(game.GameType.Text())},   {"systems", Cp437ToUtf8(game.Systems.Text())},
          {"codes", PageLines(game.Codes)},              {"description", PageLines(game.Description)},
      };
      EXPECT_EQ(listing[i].dump(), expected.dump()) << i;  // members compared in their order
    }
  }
}

// A full collection comes back byte for byte, its games put aside on the disk while they are
// read and sorted by an index of their names: from its own export, and from a listing in the
// reverse order.
TEST(ToolExport, AFullCollectionComesBackWhole) {
  ScratchFolder folder;
  std::vector<GameRecord> games;
  std::string reversed = "[";
  for (int i = kMostGames - 1; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "GAME %05d", i);
    reversed += std::string(reversed.size() == 1 ? "" : ",") + R"({"name": ")" + name +
                R"(", "company": "Company", "type": "Type", "systems": "PC", "codes": ["Code", ")" +
                std::string(78, 'c') + R"("], "description": ["Description"]})";
  }
  for (int i = 0; i < kMostGames; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "GAME %05d", i);
    games.push_back(MakeGame({name, "Company", "Type", "PC", {"Code", std::string(78, 'c')}, {"Description"}}));
  }
  const std::string collection = CollectionBytes(games);
  WriteBytes(kGameFileName, collection);
  const ToolRun exported = RunTool({"export"});
  ASSERT_EQ(exported.code, 0);
  WriteBytes("games.json", exported.out);
  WriteBytes("reversed.json", reversed + "]");
  for (const char* listing : {"games.json", "reversed.json"}) {
    WriteBytes(kGameFileName, "");
    const ToolRun imported = RunTool({"import", "--replace", listing});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_TRUE(ReadBytes(kGameFileName) == collection) << listing;
  }
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Game.dat", "games.json", "reversed.json"}));
}

TEST(ToolExport, TheBytesBehindTheLengthsAreNotCarried) {
  ScratchFolder folder;
  GameRecord game = MakeGame({"LONG NAME", "Company", "", "", {"a long first line"}, {}});
  game.Name.Assign("DOOM");
  game.Codes.Line(1).Assign("IDDQD");
  WriteGameFile(kGameFileName, {game});
  WriteBytes("games.json", RunTool({"export"}).out);
  ASSERT_EQ(RunTool({"import", "--replace", "games.json"}).code, 0);
  EXPECT_TRUE(ReadBytes(kGameFileName) == CollectionBytes({MakeGame({"DOOM", "Company", "", "", {"IDDQD"}, {}})}));
}

TEST(ToolImport, UpperCasesSortsAndReplaces) {
  ScratchFolder folder;
  WriteGameFile(kGameFileName, NamedGames({"OLD"}));
  // Missing members are empty fields; games of one name keep the listing's order.
  const ToolRun run = RunTool({"import", "--replace", "-"},
                              R"([{"name": "zeta \u00e9"}, {"name": "Alpha", "company": "first"},
                                  {"name": "ALPHA", "company": "second", "codes": ["", "x"]}])");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_TRUE(ReadBytes(kGameFileName) == CollectionBytes({MakeGame({"ALPHA", "first", "", "", {}, {}}),
                                                   MakeGame({"ALPHA", "second", "", "", {"", "x"}, {}}),
                                                   MakeGame({"ZETA \x82", "", "", "", {}, {}})}));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Game.dat"});
}

TEST(ToolImport, MergeAddsInNameOrderAndKeepsTheCollectionsBytes) {
  ScratchFolder folder;
  std::vector<GameRecord> existing = NamedGames({"B", "D", "D"});
  // Bytes behind a length are data too, and stay.
  existing[1].Company.Assign("x");
  WriteGameFile(kGameFileName, existing);
  const ToolRun run = RunTool({"import", "--merge", "-"},
                              R"([{"name": "e"}, {"name": "d2"}, {"name": "a"}, {"name": "c"}])");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(NamesIn(kGameFileName), (std::vector<std::string>{"A", "B", "C", "D", "D", "D2", "E"}));
  const std::string bytes = ReadBytes(kGameFileName);
  EXPECT_TRUE(bytes.substr(kRecordSize, kRecordSize) == CollectionBytes({existing[0]}));
  EXPECT_TRUE(bytes.substr(3 * kRecordSize, 2 * kRecordSize) == CollectionBytes({existing[1], existing[2]}));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Game.dat"});
}

TEST(ToolImport, AMissingCollectionIsCreated) {
  ScratchFolder folder;
  WriteBytes("games.json", R"([{"name": "doom"}])");
  for (const bool merge : {false, true}) {
    ::unlink(kGameFileName);
    const ToolRun run = merge ? RunTool({"import", "--merge", "games.json", "new.dat"})
                              : RunTool({"import", "games.json", "new.dat"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(NamesIn("new.dat"), std::vector<std::string>{"DOOM"});
    ::unlink("new.dat");
  }
}

// A plain import makes a collection only where none is, or an empty one: one that holds
// games (or any bytes) is changed only when --merge or --replace says how.
TEST(ToolImport, APlainImportIntoGamesIsRefused) {
  ScratchFolder folder;
  const std::string json = R"([{"name": "quake"}])";
  for (const std::string& collection : {CollectionBytes(NamedGames({"DOOM"})), std::string("x")}) {
    WriteBytes("GAME.DAT", collection);
    const ToolRun run = RunTool({"import", "-"}, json);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "cheatfolio-tool: \"GAME.DAT\" is not empty: add --merge to add the listing's games to those "
              "it holds, or --replace to replace them; nothing was imported.\n");
    EXPECT_TRUE(ReadBytes("GAME.DAT") == collection);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"GAME.DAT"});
  }
  EXPECT_EQ(RunTool({"import", "--replace", "-"}, json).code, 0);
  EXPECT_EQ(NamesIn("GAME.DAT"), std::vector<std::string>{"QUAKE"});
  WriteBytes("GAME.DAT", "");
  EXPECT_EQ(RunTool({"import", "-"}, json).code, 0);
  EXPECT_EQ(NamesIn("GAME.DAT"), std::vector<std::string>{"QUAKE"});
}

// The lock and the scratch file are those of the folder that holds the collection.
TEST(ToolImport, ACollectionInAnotherFolder) {
  ScratchFolder folder;
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  WriteGameFile("sub/GAME.DAT", NamedGames({"DOOM"}));
  const std::string json = R"([{"name": "quake"}])";
  {
    CollectionLock here;
    LockCollection(here, ".");
    EXPECT_EQ(RunTool({"import", "--merge", "-", "sub/Game.dat"}, json).code, 0);
    CollectionLock there;
    LockCollection(there, "sub");
    EXPECT_EQ(RunTool({"import", "-", "sub/Game.dat"}, json).code, 3);
  }
  EXPECT_EQ(NamesIn("sub/GAME.DAT"), (std::vector<std::string>{"DOOM", "QUAKE"}));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"sub"});
  EXPECT_FALSE(FileExists("sub/Deter.pee"));
}

// A refused import names the game and the field, writes nothing and leaves no file behind.
TEST(ToolImport, RefusalsLeaveTheCollectionUntouched) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string json;
    std::string problems;  // the lines before "nothing was imported"
  };
  const std::string long79(79, 'x');
  std::string lines26 = "[";
  for (int i = 0; i < 26; ++i) lines26 += i == 0 ? "\"\"" : ", \"\"";
  lines26 += "]";
  // A string longer than any field is refused where it is read, told by where it stopped.
  const std::string long469(469, 'x');
  const std::string inPage = R"([{"name": "A", "codes": ["ok", ")" + long469 + "\"]}])";
  const std::string at = std::to_string(inPage.find(long469) + 469);
  std::string deep = R"([{"codes": [)" + std::string(200, '[');
  std::string manyProblems = "[1";
  std::string toldProblems = "cheatfolio-tool: game 1: is not a JSON object.\n";
  for (int i = 2; i <= 1003; ++i) {
    manyProblems += ",1";
    if (i <= 1000) toldProblems += "cheatfolio-tool: game " + std::to_string(i) + ": is not a JSON object.\n";
  }
  manyProblems += "]";
  const std::string a80(80, 'a');
  const std::vector<Case> cases = {
      {"a character without a form", {"import", "-"},
       R"([{"name": "ok"}, {"name": "Euro", "company": "5 \u20ac"}])",
       "cheatfolio-tool: game 2 (\"Euro\"): company holds a character that code page 437 has no form for.\n"},
      {"a field of 79 characters", {"import", "-"}, R"([{"name": "A", "systems": ")" + long79 + "\"}]",
       "cheatfolio-tool: game 1 (\"A\"): systems has 79 characters, more than 78.\n"},
      {"a line of 79 characters", {"import", "-"}, R"([{"name": "A", "description": ["", ")" + long79 + "\"]}]",
       "cheatfolio-tool: game 1 (\"A\"): description line 2 has 79 characters, more than 78.\n"},
      {"a name of 200 characters, quoted as far as its 80th", {"import", "-"},
       R"([{"name": ")" + a80 + std::string(120, 'b') + "\"}]",
       "cheatfolio-tool: game 1 (\"" + a80 + "\"...): name has 200 characters, more than 78.\n"},
      {"a member name of 81 characters", {"import", "-"}, R"([{"name": "A", ")" + a80 + "b\": 1}]",
       "cheatfolio-tool: game 1 (\"A\"): has a member \"" + a80 + "\"..., which a game does not have.\n"},
      {"a line longer than any field", {"import", "-"}, inPage,
       "cheatfolio-tool: game 1 (\"A\"): codes line 2 has more than 78 characters (line 1, column " + at + ").\n"},
      {"a string longer than any field where no field is", {"import", "-"}, "[\n\"" + long469 + "\"]",
       "cheatfolio-tool: game 1: a string has more than 78 characters (line 2, column 470), longer than any field "
       "can hold.\n"},
      {"values nested too deep", {"import", "-"}, deep,
       "cheatfolio-tool: the listing nests its values more than 100 deep (line 1, column 110), where a listing of "
       "games nests them 3 deep.\n"},
      {"more problems than are told", {"import", "-"}, manyProblems,
       toldProblems + "cheatfolio-tool: 3 more problems are not told.\n"},
      {"a page of 26 lines", {"import", "-"}, R"([{"name": "A", "codes": )" + lines26 + "}]",
       "cheatfolio-tool: game 1 (\"A\"): codes has 26 lines, more than the 25 of a page.\n"},
      {"wrong types and members", {"import", "-"},
       R"([{"name": 5, "type": ["x"], "codes": "x", "extra": 1, "description": [1]}, "game"])",
       "cheatfolio-tool: game 1: has a member \"extra\", which a game does not have.\n"
       "cheatfolio-tool: game 1: name is not a string.\n"
       "cheatfolio-tool: game 1: type is not a string.\n"
       "cheatfolio-tool: game 1: codes is not an array of lines.\n"
       "cheatfolio-tool: game 1: description line 1 is not a string.\n"
       "cheatfolio-tool: game 2: is not a JSON object.\n"},
      {"not an array", {"import", "-"}, R"({"name": "A"})",
       "cheatfolio-tool: the listing is not a JSON array of games.\n"},
      // The parser's own words follow, with the control bytes of the text it read escaped.
      {"not JSON", {"import", "-"}, "[{\"name\": \x1b]", "cheatfolio-tool: the listing is not valid JSON: "},
      {"half of a surrogate pair", {"import", "-"}, R"([{"name": "\udc00"}])",
       "cheatfolio-tool: the listing is not valid JSON: half of a surrogate pair in a string at line 1, column 19.\n"},
      // The parser refuses a number past the range of a double.
      {"a number too large", {"import", "--merge", "-"}, R"([{"name": "A", "codes": [1e999]}])",
       "cheatfolio-tool: the listing is not valid JSON: "},
      {"a name the collection holds", {"import", "--merge", "-"}, R"([{"name": "new"}, {"name": "doom"}])",
       "cheatfolio-tool: a game named \"DOOM\" is in the collection already.\n"},
      {"a name twice", {"import", "--merge", "-"}, R"([{"name": "new"}, {"name": "New"}])",
       "cheatfolio-tool: a game named \"NEW\" is in the listing twice.\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchFolder folder;
    const std::string collection = CollectionBytes(NamedGames({"DOOM", "QUAKE"}));
    WriteBytes(kGameFileName, collection);
    const ToolRun run = RunTool(test.args, test.json);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    const std::string last = "cheatfolio-tool: nothing was imported; the collection is unchanged.\n";
    if (test.problems.ends_with(": ")) {
      EXPECT_TRUE(run.err.starts_with(test.problems)) << run.err;
      EXPECT_TRUE(run.err.ends_with(".\n" + last)) << run.err;
      EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    } else {
      EXPECT_EQ(run.err, test.problems + last);
    }
    EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Game.dat"});
  }
}

// A name of 50 MB is refused once it has passed what a field can hold: one short line, the rest of
// the listing never read (the import benchmark shows the memory this takes).
TEST(ToolImport, AHugeNameIsRefusedWhereItIsRead) {
  ScratchFolder folder;
  WriteBytes("games.json", R"([{"name": ")" + std::string(50 << 20, 'N') + "\"}]");
  const ToolRun run = RunTool({"import", "games.json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "cheatfolio-tool: game 1: name has more than 78 characters (line 1, column 480).\n"
            "cheatfolio-tool: nothing was imported; the collection is unchanged.\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"games.json"});
}

TEST(ToolImport, FailuresLeaveTheCollectionUntouched) {
  ScratchFolder folder;
  const std::string collection = CollectionBytes(NamedGames({"DOOM"}));
  WriteBytes(kGameFileName, collection);
  const std::string json = R"([{"name": "quake"}])";

  {
    // cheatfolio runs on the collection.
    CollectionLock lock;
    LockCollection(lock, ".");
    const ToolRun run = RunTool({"import", "-"}, json);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "cheatfolio-tool: another cheatfolio is using this collection.\n");
  }
  const ToolRun missing = RunTool({"import", "nowhere.json"});
  EXPECT_EQ(missing.code, 3);
  EXPECT_EQ(missing.err, "cheatfolio-tool: could not open \"nowhere.json\": No such file or directory.\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Game.dat"});
  // A full disk while the listing's games are put aside (in a file without a name) or while the
  // new collection is built: as after cheatfolio's own failed changes, Deter.pee stays behind
  // and the next start of cheatfolio empties it.
  for (const auto& [write, file] : {std::pair{1, ".cheatfolio-tool-games"}, std::pair{2, "Deter.pee"}}) {
    testing::FaultyCalls calls;
    calls.FailNth(testing::Call::kPwrite, write, ENOSPC);
    const ToolRun run = RunTool({"import", "--merge", "-"}, json);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, std::string("cheatfolio-tool: could not write \"") + file + "\": No space left on device.\n");
  }
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection);

  // A merge into a damaged collection would lose its partial record.
  WriteBytes(kGameFileName, collection + "xyz");
  EXPECT_EQ(RunTool({"import", "--merge", "-"}, json).code, 3);
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection + "xyz");
}

}  // namespace
}  // namespace cheatfolio
