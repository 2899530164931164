// A JSON listing of any bytes, imported by the import command on standard input, run in-process
// as the program runs it.
//
// The first byte of the input chooses the run (bit 0: --merge, else --replace where there is a
// collection; bit 1: a collection of three games is there before, else there is none; bit 2: that collection ends in part of a record, which a
// merge must refuse to read); the rest is the JSON. The command ends with 0, 1 or 3 and
// never by an exception. When it does not succeed, Game.dat is as it was, byte for byte (or still
// missing), and a listing that is not JSON is refused with that one sentence. When it does,
// Game.dat is whole records sorted by name, every length at most 78, every
// name upper-case, and it holds one game for each element of the listing (and, merged, the games
// it held before, unchanged and in their order). The scratch file is gone either way, and what
// the command tells the user shows no control byte.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "db/file_names.h"
#include "db/game_record.h"
#include "support/fuzz_support.h"
#include "tool/commands.h"
#include "tool/tool.h"

namespace cheatfolio::fuzz {
namespace {

constexpr std::uint8_t kMerge = 1;
constexpr std::uint8_t kCollectionFirst = 2;
constexpr std::uint8_t kPartialRecord = 4;

bool Exists(const char* file) {
  struct stat info {};
  return ::stat(file, &info) == 0;
}

GameRecord Game(std::string_view name, std::string_view code) {
  GameRecord record{};
  record.Name = MakeLine(name);
  record.Systems = MakeLine("PC");
  record.Codes.lines[0] = MakeLine(code);
  return record;
}

// The collection there before: three games, sorted, as the programs write them.
const std::string& FirstCollection() {
  static const std::string bytes = [] {
    std::string all;
    for (const GameRecord& game : {Game("ALPHA", "IDDQD"), Game("MIDDLE \x82", "+10 lives"), Game("ZETA", "")}) {
      all.append(reinterpret_cast<const char*>(&game), kRecordSize);
    }
    return all;
  }();
  return bytes;
}

std::vector<GameRecord> RecordsOf(const std::string& bytes) {
  Check(bytes.size() % kRecordSize == 0, "Game.dat is whole records");
  std::vector<GameRecord> records(bytes.size() / kRecordSize);
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
  return records;
}

void CheckRecord(const GameRecord& record) {
  std::vector<const Line78*> lines{&record.Name, &record.Company, &record.GameType, &record.Systems};
  for (const TextPage* page : {&record.Codes, &record.Description}) {
    for (const Line78& line : page->lines) lines.push_back(&line);
  }
  for (const Line78* line : lines) Check(line->length <= kLineCapacity, "every length is at most 78");
  for (const char c : record.Name.Text()) Check(c < 'a' || c > 'z', "every name is upper-case");
}

// How many games the listing holds, as the JSON library reads it; -1 when it is no array.
std::int64_t GamesInListing(std::string_view json) {
  const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
  return root.is_array() ? static_cast<std::int64_t>(root.size()) : -1;
}

void CheckImported(const std::string& before, const std::string& after, bool merge, std::string_view json) {
  const std::vector<GameRecord> records = RecordsOf(after);
  for (std::size_t i = 0; i < records.size(); ++i) {
    CheckRecord(records[i]);
    if (i > 0) Check(CompareNames(records[i - 1].Name, records[i].Name) != Order::kGreater, "sorted by name");
  }
  const std::vector<GameRecord> kept = merge ? RecordsOf(before) : std::vector<GameRecord>{};
  Check(static_cast<std::int64_t>(records.size()) == static_cast<std::int64_t>(kept.size()) + GamesInListing(json),
        "one game for each of the listing's, beside those kept");
  std::size_t next = 0;
  for (const GameRecord& record : records) {
    if (next < kept.size() && std::memcmp(&record, &kept[next], kRecordSize) == 0) ++next;
  }
  Check(next == kept.size(), "a merge keeps the collection's games as they were, in their order");
}

}  // namespace

void TestOneInput(std::string_view input) {
  const std::uint8_t mode = input.empty() ? 0 : static_cast<std::uint8_t>(input.front());
  const std::string_view json = input.substr(input.empty() ? 0 : 1);
  std::remove(kGameFileName);
  std::string before;
  if (mode & kCollectionFirst) {
    before = FirstCollection();
    if (mode & kPartialRecord) before += FirstCollection().substr(0, 100);
    WriteFile(kGameFileName, before);
  }

  std::vector<std::string> args{"import", "-"};
  if (mode & kMerge) {
    args.emplace_back("--merge");
  } else if (mode & kCollectionFirst) {
    args.emplace_back("--replace");
  }
  std::istringstream in{std::string(json)};
  std::ostringstream out;
  std::ostringstream err;
  int code = -1;
  try {
    code = RunCheatfolioTool(args, in, out, err);
  } catch (...) {
    Check(false, "the command ends with an exit code, never by an exception");
  }
  Check(code == tool_exit::kSuccess || code == tool_exit::kProblems || code == tool_exit::kFileFailed,
        "the exit code is 0, 1 or 3");
  Check(out.str().empty(), "import writes nothing to standard output");
  std::istringstream lines(err.str());
  for (std::string line; std::getline(lines, line);) CheckPrintable(line, "what import tells shows no control byte");
  Check(!Exists(kScratchFileName), "the scratch file is gone");
  Check(!Exists(".cheatfolio-tool-games"), "the games put aside while the listing is read leave no file");
  // The listing is read as a stream of parser events: it must be JSON exactly when another JSON
  // library's reading of it says so, and then be told by that alone, unless the reading stopped
  // before the fault, at a string longer than any field or a nesting deeper than any listing.
  const std::string told = err.str();
  const bool stoppedEarly = told.find(" has more than 78 characters (line ") != std::string::npos ||
                            told.find("the listing nests its values more than ") != std::string::npos;
  if (!nlohmann::json::accept(json)) {
    Check(code == tool_exit::kProblems, "a listing that is not JSON is refused");
    Check(stoppedEarly || (told.starts_with("cheatfolio-tool: the listing is not valid JSON: ") &&
                           told.find('\n') == told.rfind("cheatfolio-tool: nothing was imported") - 1),
          "a listing that is not JSON is told by that alone");
  }
  const bool exists = Exists(kGameFileName);
  const bool damaged = (mode & kCollectionFirst) && (mode & kPartialRecord);
  if ((mode & kMerge) && damaged) Check(code != tool_exit::kSuccess, "nothing is merged into a damaged collection");
  if (code != tool_exit::kSuccess) {
    Check(exists == ((mode & kCollectionFirst) != 0), "a refused import creates no collection");
    if (exists) Check(ReadFile(kGameFileName) == before, "a refused import keeps Game.dat byte for byte");
    return;
  }
  Check(exists, "an import makes the collection");
  CheckImported(before, ReadFile(kGameFileName), (mode & kMerge) != 0, json);
}

}  // namespace cheatfolio::fuzz
