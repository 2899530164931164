// import-cht and export-cht over the 120 real cheat files of fixtures/cht-real (see its README),
// one folder per system, all in one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::ReadBytes;
using testing::ReadGameFile;
using testing::RunTool;
using testing::ScratchFolder;
using testing::ToolRun;

const std::string kRealFiles = std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/tool/fixtures/cht-real";

// The real files, sorted, as absolute paths.
std::vector<std::string> RealFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kRealFiles)) {
    if (entry.path().extension() == ".cht") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// What one folder of files gave in one run.
struct Counts {
  int files = 0;
  int games = 0;     // first games written
  int notes = 0;     // kinds of notes told, over the folder's files
  int refused = 0;   // files not imported
  int placed = 0;    // cheats on the pages of first games
  int reported = 0;  // cheats told as not fitting
  int parts = 0;     // continuation games
  int split = 0;     // cheats on the pages of continuation games

  bool operator==(const Counts&) const = default;
};

// A folder's files imported plainly, then with --split.
struct Both {
  Counts plain;
  Counts split;
  bool operator==(const Both&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << "{" << c.files << ", " << c.games << ", " << c.notes << ", " << c.refused << ", " << c.placed << ", "
             << c.reported << ", " << c.parts << ", " << c.split << "}";
}

std::ostream& operator<<(std::ostream& out, const Both& both) { return out << "{" << both.plain << ", " << both.split << "}"; }

// The folder a report line or a path speaks of: the name of the folder holding the file.
std::string FolderOf(std::string_view path) {
  const std::size_t prefix = path.find(kRealFiles);
  path.remove_prefix(prefix + kRealFiles.size() + 1);
  return std::string(path.substr(0, path.find('/')));
}

// Each cheat starts a line of its own; its continuation lines start with two blanks.
int CheatsOn(const GameRecord& game) {
  int cheats = 0;
  for (const TextPage* page : {&game.Codes, &game.Description}) {
    for (const Line78& line : page->lines) cheats += !line.Empty() && !line.Text().starts_with("  ");
  }
  return cheats;
}

bool IsContinuation(std::string_view name) {
  const std::size_t open = name.rfind(" (");
  return open != std::string_view::npos && name.ends_with(")") && name.find('/', open) != std::string_view::npos;
}

std::map<std::string, Counts> CountsOf(const ToolRun& run, const std::vector<std::string>& files) {
  std::map<std::string, Counts> counts;
  for (const std::string& file : files) ++counts[FolderOf(file)].files;
  std::size_t start = 0;
  while (start < run.err.size()) {
    const std::size_t end = run.err.find('\n', start);
    const std::string line = run.err.substr(start, end - start);
    start = end + 1;
    if (line.find(kRealFiles) == std::string::npos) continue;
    Counts& folder = counts[FolderOf(line)];
    const std::size_t told = line.find("): ");
    const std::string sentence = told == std::string::npos ? line : line.substr(told + 3);
    if (sentence.starts_with("Line ")) ++folder.notes;
    if (line.ends_with("the file is not imported.")) ++folder.refused;
    if (sentence.find(" cheats did not fit: ") != std::string::npos || sentence.find(" cheat did not fit: ") != std::string::npos) {
      folder.reported += std::stoi(sentence);
    }
  }
  for (const GameRecord& game : ReadGameFile(kGameFileName)) {
    Counts& folder = counts[std::string(game.Systems.Text())];
    if (IsContinuation(game.Name.Text())) {
      ++folder.parts;
      folder.split += CheatsOn(game);
    } else {
      ++folder.games;
      folder.placed += CheatsOn(game);
    }
  }
  return counts;
}

// Every file with a cheat in it is imported, in one call; per folder, the games, the notes, the
// refusals and where every cheat went: on the pages, told as not fitting, or (split) on
// continuation games.
TEST(ToolImportChtReal, AllFilesInOneCall) {
  const std::vector<std::string> files = RealFiles();
  ASSERT_EQ(files.size(), 120u);
  // Plain, then split: {files, games, notes, refused, placed, reported, continuation games,
  // cheats on them}.
  const std::map<std::string, Both> expected = {
      {"Atari - 5200", {{1, 1, 0, 0, 2, 0, 0, 0}, {1, 1, 0, 0, 2, 0, 0, 0}}},
      {"Atari - 7800", {{1, 1, 0, 0, 2, 0, 0, 0}, {1, 1, 0, 0, 2, 0, 0, 0}}},
      {"DOS", {{1, 1, 0, 0, 4, 0, 0, 0}, {1, 1, 0, 0, 4, 0, 0, 0}}},
      {"Microsoft - MSX - MSX2 - MSX2P - MSX Turbo R", {{3, 3, 0, 0, 34, 0, 0, 0}, {3, 3, 0, 0, 34, 0, 0, 0}}},
      {"Microsoft - MSX - MSX2 - MSX2P - MSX Turbo R (fMSX core)", {{6, 6, 6, 0, 11, 0, 0, 0}, {6, 6, 6, 0, 11, 0, 0, 0}}},
      {"NEC - PC Engine - TurboGrafx 16", {{3, 3, 3, 0, 17, 0, 0, 0}, {3, 3, 3, 0, 17, 0, 0, 0}}},
      {"NEC - PC Engine CD - TurboGrafx-CD", {{1, 1, 0, 0, 1, 0, 0, 0}, {1, 1, 0, 0, 1, 0, 0, 0}}},
      {"Nintendo - Family Computer Disk System", {{2, 2, 0, 0, 8, 0, 0, 0}, {2, 2, 0, 0, 8, 0, 0, 0}}},
      {"Nintendo - Game Boy", {{9, 9, 2, 0, 78, 0, 0, 0}, {9, 9, 2, 0, 78, 0, 0, 0}}},
      {"Nintendo - Game Boy Color", {{4, 4, 0, 0, 39, 0, 0, 0}, {4, 4, 0, 0, 39, 0, 0, 0}}},
      {"Nintendo - Nintendo 64", {{7, 7, 0, 0, 265, 82, 0, 0}, {7, 7, 0, 0, 265, 0, 4, 82}}},
      {"Nintendo - Nintendo 64 (Aleck64)", {{1, 1, 0, 0, 3, 0, 0, 0}, {1, 1, 0, 0, 3, 0, 0, 0}}},
      {"Nintendo - Nintendo DS", {{15, 15, 0, 0, 73, 23, 0, 0}, {15, 15, 0, 0, 73, 0, 1, 23}}},
      {"Nintendo - Nintendo Entertainment System", {{5, 5, 0, 0, 62, 0, 0, 0}, {5, 5, 0, 0, 62, 0, 0, 0}}},
      {"Nintendo - Super Nintendo Entertainment System", {{7, 7, 1, 0, 77, 0, 0, 0}, {7, 7, 1, 0, 77, 0, 0, 0}}},
      {"Sega - Dreamcast", {{1, 1, 0, 0, 13, 0, 0, 0}, {1, 1, 0, 0, 13, 0, 0, 0}}},
      {"Sega - Game Gear", {{5, 5, 0, 0, 49, 0, 0, 0}, {5, 5, 0, 0, 49, 0, 0, 0}}},
      {"Sega - Mega Drive - Genesis", {{15, 15, 1, 0, 134, 90, 0, 0}, {15, 15, 1, 0, 134, 0, 2, 90}}},
      {"Sega - Saturn", {{1, 1, 0, 0, 9, 0, 0, 0}, {1, 1, 0, 0, 9, 0, 0, 0}}},
      {"Sinclair - ZX +3", {{9, 9, 0, 0, 30, 0, 0, 0}, {9, 9, 0, 0, 30, 0, 0, 0}}},
      {"Sony - PlayStation", {{10, 10, 2, 0, 112, 0, 0, 0}, {10, 10, 2, 0, 112, 0, 0, 0}}},
      {"Sony - PlayStation Portable", {{13, 13, 2, 0, 291, 92, 0, 0}, {13, 13, 2, 0, 289, 1, 5, 93}}},
  };
  std::map<std::string, Both> counts;
  for (const bool split : {false, true}) {
    ScratchFolder folder;
    std::vector<std::string> args = {"import-cht"};
    if (split) args.push_back("--split");
    args.insert(args.end(), files.begin(), files.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(run.err.ends_with(" games into \"Game.dat\".\n")) << run.err;
    for (const auto& [name, c] : CountsOf(run, files)) (split ? counts[name].split : counts[name].plain) = c;
  }
  for (const auto& [name, c] : counts) {
    // Nothing is lost that a page can hold: split, what did not fit is on continuation games,
    // but for cheats longer than a page.
    EXPECT_EQ(c.split.placed + c.split.split + c.split.reported, c.plain.placed + c.plain.reported) << name;
    EXPECT_EQ(c.split.refused, 0) << name;
  }
  EXPECT_EQ(counts, expected);
}

// The same files listed on standard input, one a line, or in a file, each ended by NUL, give the
// same collection and the same report as on the command line.
TEST(ToolImportChtReal, FilesFromAListGiveTheSameBytes) {
  const std::vector<std::string> files = RealFiles();
  std::string lines;
  std::string nulls;
  for (const std::string& file : files) {
    lines += file + "\n";
    nulls += file + '\0';
  }
  std::vector<std::string> args = {"import-cht"};
  args.insert(args.end(), files.begin(), files.end());
  ScratchFolder folder;
  const ToolRun byArguments = RunTool(args);
  const std::string collection = ReadBytes(kGameFileName);
  std::filesystem::remove(kGameFileName);
  const ToolRun byLines = RunTool({"import-cht", "--files-from", "-"}, lines);
  EXPECT_EQ(byLines.err, byArguments.err);
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
  std::filesystem::remove(kGameFileName);
  testing::WriteBytes("list", nulls);
  const ToolRun byNulls = RunTool({"import-cht", "-0", "--files-from", "list", kGameFileName});
  EXPECT_EQ(byNulls.err, byArguments.err);
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection);
  EXPECT_EQ(byArguments.code, 1);
  EXPECT_EQ(byLines.code, 1);
  EXPECT_EQ(byNulls.code, 1);
}

// import-cht, then export-cht --all, then import-cht of what it wrote gives the same games, byte
// for byte: split, each file's game and its continuation games come back as one file, which
// splits into the same games again.
TEST(ToolExportChtReal, RoundTripGivesTheSameGames) {
  const std::vector<std::string> files = RealFiles();
  ScratchFolder folder;
  for (const bool split : {false, true}) {
    std::vector<std::string> args = {"import-cht", "first.dat", "--system", "Mixed"};
    if (split) args.push_back("--split");
    args.insert(args.end(), files.begin(), files.end());
    ASSERT_NE(RunTool(args).code, 3);
    const std::string folderName = split ? "split" : "plain";
    const ToolRun exported = RunTool({"export-cht", "--all", folderName, "first.dat"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.err, "Exported " + std::to_string(files.size()) + " games into \"" + folderName + "\".\n");
    std::vector<std::string> again = {"import-cht", "second.dat", "--system", "Mixed"};
    if (split) again.push_back("--split");
    for (const auto& entry : std::filesystem::directory_iterator(folderName)) again.push_back(entry.path().string());
    const ToolRun imported = RunTool(again);
    EXPECT_EQ(imported.code, 0) << imported.err;
    const std::vector<GameRecord> first = ReadGameFile("first.dat");
    const std::vector<GameRecord> second = ReadGameFile("second.dat");
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_TRUE(std::memcmp(&first[i], &second[i], kRecordSize) == 0) << first[i].Name.Text();
    }
    std::filesystem::remove("first.dat");
    std::filesystem::remove("second.dat");
  }
}

}  // namespace
}  // namespace cheatfolio
