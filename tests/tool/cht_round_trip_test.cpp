// import-cht --split, then export-cht --all (and export-cht of the game alone, which writes the
// same file): every cheat of a file comes back as the front-end reads it. The files are read here
// by a reader of the format of the test's own, as the front-end reads an exported file (a quoted
// value ends at the first quote; numbers as C's strtoul reads them, into 32 bits; a missing key
// is 0, repeat_count and repeat_add_to_address 1), and the original by the rules the import
// documents (a value whose line ends in a quote runs to that quote; the first of a key given
// twice stands). The import's documented changes are made to the original's texts before they
// are compared: entities decoded, blanks tidied, a character code page 437 has no form for made
// "?".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/cp437.h"
#include "codepage/utf8.h"
#include "tool_run.h"

namespace cheatfolio {
namespace {

using testing::ReadBytes;
using testing::ReadGameFile;
using testing::RunTool;
using testing::ScratchFolder;
using testing::ToolRun;
using testing::WriteBytes;

const std::string kRealFiles = std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/tool/fixtures/cht-real";

// The number keys of a cheat, with what a missing one is.
const std::map<std::string, std::uint32_t> kNumberKeys = {
    {"address", 0},
    {"address_bit_position", 0},
    {"cheat_type", 0},
    {"handler", 0},
    {"memory_search_size", 0},
    {"repeat_add_to_address", 1},
    {"repeat_add_to_value", 0},
    {"repeat_count", 1},
    {"rumble_port", 0},
    {"rumble_primary_duration", 0},
    {"rumble_primary_strength", 0},
    {"rumble_secondary_duration", 0},
    {"rumble_secondary_strength", 0},
    {"rumble_type", 0},
    {"rumble_value", 0},
    {"value", 0},
};

// A cheat as the front-end holds it.
struct Cheat {
  std::string desc;
  std::string code;
  std::map<std::string, std::uint32_t> numbers = kNumberKeys;
  bool bigEndian = false;
  bool operator==(const Cheat&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cheat& cheat) {
  out << "{" << cheat.desc << " | " << cheat.code << " |";
  for (const auto& [key, value] : cheat.numbers) {
    if (value != kNumberKeys.at(key)) out << " " << key << "=" << value;
  }
  return out << (cheat.bigEndian ? " big-endian}" : "}");
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> Lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

enum class Reading { kFrontEnd, kDocumented };

// The value of a line after its "=", unquoted.
std::string ValueOf(std::string_view rest, Reading reading) {
  rest = Trim(rest);
  if (!rest.starts_with('"')) {
    const std::size_t hash = rest.find('#');
    return std::string(Trim(rest.substr(0, hash == std::string_view::npos ? rest.size() : hash)));
  }
  rest.remove_prefix(1);
  if (reading == Reading::kFrontEnd) return std::string(rest.substr(0, rest.find('"')));
  if (rest.ends_with('"')) return std::string(rest.substr(0, rest.size() - 1));
  for (std::size_t quote = rest.find('"'); quote != std::string_view::npos; quote = rest.find('"', quote + 1)) {
    const std::string_view after = Trim(rest.substr(quote + 1));
    if (after.empty() || after.front() == '#') return std::string(rest.substr(0, quote));
  }
  const std::size_t last = rest.rfind('"');
  return std::string(last == std::string_view::npos ? rest : rest.substr(0, last));
}

std::uint32_t Number(const std::string& text) {
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

// The cheats of a file by number: as the front-end reads them, or by the documented rules (keys in
// any case, every number the keys name, the first of a key given twice).
std::map<std::uint64_t, Cheat> ReadCheats(std::string_view text, Reading reading) {
  std::map<std::uint64_t, Cheat> cheats;
  std::map<std::string, bool> given;
  std::optional<std::uint64_t> count;
  for (const std::string_view raw : Lines(text)) {
    const std::string_view line = Trim(raw);
    const std::size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    std::string key(Trim(line.substr(0, equals)));
    if (reading == Reading::kDocumented) {
      std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
      if (given[key]) continue;
      given[key] = true;
    }
    const std::string value = ValueOf(line.substr(equals + 1), reading);
    if (key == "cheats") count = Number(value);
    const std::size_t underscore = key.find('_');
    if (!key.starts_with("cheat") || underscore == std::string::npos || underscore == 5) continue;
    const std::string digits = key.substr(5, underscore - 5);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    Cheat& cheat = cheats[std::stoull(digits)];
    const std::string name = key.substr(underscore + 1);
    if (name == "desc") cheat.desc = value;
    if (name == "code") cheat.code = value;
    if (name == "big_endian") cheat.bigEndian = value == "true" || value == "1";
    if (kNumberKeys.contains(name)) cheat.numbers[name] = Number(value);
  }
  // The front-end takes the cheats below its count.
  if (reading == Reading::kFrontEnd) {
    EXPECT_TRUE(count.has_value());
    std::erase_if(cheats, [&](const auto& entry) { return entry.first >= count.value_or(0); });
    EXPECT_EQ(cheats.size(), count.value_or(0));
  }
  return cheats;
}

// `text` with its entities decoded (those the real files use, and the numbered ones).
std::string Decoded(std::string_view text) {
  static const std::map<std::string, char32_t> kNamed = {
      {"quot", U'"'}, {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"apos", U'\''}, {"copy", U'\u00a9'},
      {"Atilde", U'\u00c3'}, {"acirc", U'\u00e2'}, {"eacute", U'\u00e9'}, {"nbsp", U'\u00a0'},
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (end != std::string_view::npos && end - i <= 12) {
      const std::string body(text.substr(i + 1, end - i - 1));
      std::optional<char32_t> character;
      if (kNamed.contains(body)) character = kNamed.at(body);
      if (body.size() > 1 && body[0] == '#') {
        character = static_cast<char32_t>(body[1] == 'x' ? std::stoul(body.substr(2), nullptr, 16) : std::stoul(body.substr(1)));
      }
      const bool named = !body.empty() && std::all_of(body.begin(), body.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
      EXPECT_TRUE(character || !named) << "an entity the test does not know: " << body;
      if (character) {
        AppendUtf8(out, *character);
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A text after the import's documented changes: blanks tidied, each character without a code
// page 437 form as "?".
std::string AsImported(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const Utf8Character read = DecodeUtf8InWholeText(text);
    text.remove_prefix(read.length);
    const char32_t character = read.character == U'\t' ? U' ' : read.character;
    if (read.kind != Utf8Character::Kind::kCharacter || !UnicodeToCp437(character)) {
      out += '?';
    } else if (character != U' ' || (!out.empty() && out.back() != ' ')) {
      AppendUtf8(out, Cp437ToUnicode(*UnicodeToCp437(character)));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The cheats of an original file as they should come back, in order: its texts as imported, and
// none of those that hold nothing (no text, every number missing).
std::vector<Cheat> Expected(std::string_view original) {
  std::vector<Cheat> cheats;
  for (auto& [number, cheat] : ReadCheats(original, Reading::kDocumented)) {
    cheat.desc = AsImported(Decoded(cheat.desc));
    cheat.code = AsImported(Decoded(cheat.code));
    if (cheat.desc.empty() && cheat.code.empty() && cheat.numbers == kNumberKeys && !cheat.bigEndian) continue;
    cheats.push_back(cheat);
  }
  return cheats;
}

std::vector<Cheat> AsFrontEndReads(std::string_view exported) {
  std::vector<Cheat> cheats;
  for (auto& [number, cheat] : ReadCheats(exported, Reading::kFrontEnd)) {
    cheat.desc = Decoded(cheat.desc);
    cheat.code = Decoded(cheat.code);
    cheats.push_back(cheat);
  }
  return cheats;
}

// The cheat file at `path` imported with --split into a new collection and exported with --all:
// the one file written. `leftOut` is what the import told did not fit, "" for nothing.
std::string ThereAndBack(const std::string& path, std::string* leftOut = nullptr) {
  std::filesystem::remove("Game.dat");
  std::filesystem::remove_all("back");
  const ToolRun imported = RunTool({"import-cht", "--split", "--verbose", path, "Game.dat"});
  EXPECT_NE(imported.code, 3) << imported.err;
  const std::size_t told = imported.err.find(" did not fit: ");
  if (leftOut != nullptr) *leftOut = told == std::string::npos ? "" : imported.err.substr(told);
  EXPECT_TRUE(leftOut != nullptr || told == std::string::npos) << imported.err;
  EXPECT_EQ(imported.err.find("told apart"), std::string::npos) << imported.err;
  const ToolRun exported = RunTool({"export-cht", "--all", "back", "Game.dat"});
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.err, "Exported 1 game into \"back\".\n");
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator("back")) written.push_back(entry.path().string());
  EXPECT_EQ(written.size(), 1u);
  const std::string file = written.empty() ? "" : ReadBytes(written.front());
  // The game alone, named (the shortest name, which its continuation games lengthen), is the same
  // file on standard output.
  std::string name;
  for (const GameRecord& game : ReadGameFile("Game.dat")) {
    if (name.empty() || game.Name.Text().size() < name.size()) name = game.Name.Text();
  }
  const ToolRun alone = RunTool({"export-cht", Cp437ToUtf8(name), "Game.dat"});
  EXPECT_EQ(alone.code, 0) << alone.err;
  EXPECT_TRUE(alone.out == file) << name;
  return file;
}

// `expected` without the cheats longer than a page, which a split import names in `leftOut`;
// how many there were.
std::size_t EraseLongerThanAPage(std::vector<Cheat>& expected, const std::string& leftOut) {
  return static_cast<std::size_t>(std::erase_if(expected, [&](const Cheat& cheat) {
    return !leftOut.empty() && leftOut.find("\"" + cheat.desc + "\"") != std::string::npos &&
           cheat.desc.size() + cheat.code.size() > kPageLines * kLineCapacity / 2;
  }));
}

// A game's cheats in one text, which sorts.
std::string Shown(const std::vector<Cheat>& cheats) {
  std::ostringstream shown;
  for (const Cheat& cheat : cheats) shown << cheat << "\n";
  return shown.str();
}

TEST(ChtRoundTrip, EveryCheatOfEveryRealFileComesBack) {
  ScratchFolder folder;
  std::size_t files = 0;
  std::size_t cheats = 0;
  std::size_t addressCheats = 0;
  std::size_t longerThanAPage = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kRealFiles)) {
    if (entry.path().extension() != ".cht") continue;
    const std::string original = ReadBytes(entry.path().string());
    std::vector<Cheat> expected = Expected(original);
    std::string leftOut;
    const std::vector<Cheat> back = AsFrontEndReads(ThereAndBack(entry.path().string(), &leftOut));
    // Split, only a cheat longer than a page does not fit; the import names it.
    longerThanAPage += EraseLongerThanAPage(expected, leftOut);
    EXPECT_EQ(back, expected) << entry.path();
    ++files;
    cheats += expected.size();
    addressCheats += static_cast<std::size_t>(std::count_if(expected.begin(), expected.end(), [](const Cheat& c) {
      return c.numbers != kNumberKeys || c.bigEndian;
    }));
  }
  EXPECT_EQ(files, 120u);
  EXPECT_GT(addressCheats, 80u);
  EXPECT_EQ(longerThanAPage, 1u);
  std::printf("round trip: %zu files, %zu cheats back, %zu of them with address keys; %zu longer than a page, told\n",
              files, cheats, addressCheats, longerThanAPage);
}

// The real files in one collection, sent back into one folder: a file for each game, holding
// its cheats (and its continuation games') as the front-end reads them.
TEST(ChtRoundTrip, EveryGameOfACollectionComesBackIntoAFolder) {
  ScratchFolder folder;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kRealFiles)) {
    if (entry.path().extension() == ".cht") files.push_back(entry.path().string());
  }
  std::vector<std::string> import = {"import-cht", "--split"};
  import.insert(import.end(), files.begin(), files.end());
  const ToolRun imported = RunTool(import);
  EXPECT_NE(imported.code, 3) << imported.err;
  const ToolRun exported = RunTool({"export-cht", "--all", "back"});
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.err, "Exported " + std::to_string(files.size()) + " games into \"back\".\n");
  std::vector<std::string> expected;
  std::size_t longerThanAPage = 0;
  for (const std::string& file : files) {
    std::vector<Cheat> cheats = Expected(ReadBytes(file));
    longerThanAPage += EraseLongerThanAPage(cheats, imported.err);
    expected.push_back(Shown(cheats));
  }
  EXPECT_EQ(longerThanAPage, 1u);
  std::vector<std::string> back;
  for (const auto& entry : std::filesystem::directory_iterator("back")) {
    back.push_back(Shown(AsFrontEndReads(ReadBytes(entry.path().string()))));
  }
  std::sort(expected.begin(), expected.end());
  std::sort(back.begin(), back.end());
  EXPECT_EQ(back, expected);
}

// The forms a cheat can take, each written as a file, brought in and sent back.
TEST(ChtRoundTrip, EachFormComesBack) {
  ScratchFolder folder;
  std::string split = "cheats = 70\n";
  for (int i = 0; i < 70; ++i) {
    split += "cheat" + std::to_string(i) + "_desc = \"Cheat " + std::to_string(i) + "\"\ncheat" + std::to_string(i) +
             "_code = \"C" + std::to_string(i) + "\"\n";
  }
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"every address key",
       "cheats = 1\ncheat0_desc = \"Lives\"\ncheat0_address = \"115555\"\ncheat0_value = \"3\"\n"
       "cheat0_address_bit_position = \"255\"\ncheat0_big_endian = \"true\"\ncheat0_cheat_type = \"6\"\n"
       "cheat0_handler = \"1\"\ncheat0_memory_search_size = \"4\"\ncheat0_repeat_count = \"3\"\n"
       "cheat0_repeat_add_to_address = \"2\"\ncheat0_repeat_add_to_value = \"7\"\ncheat0_rumble_port = \"1\"\n"
       "cheat0_rumble_type = \"2\"\ncheat0_rumble_value = \"9\"\ncheat0_rumble_primary_strength = \"38550\"\n"
       "cheat0_rumble_primary_duration = \"150\"\ncheat0_rumble_secondary_strength = \"20560\"\n"
       "cheat0_rumble_secondary_duration = \"100\"\n"},
      {"keys as written by hand", "cheat0_desc = \"Bare\"\ncheat0_address = 0x40\ncheat0_value = -1\n"},
      {"keys beside a code",
       "cheat0_desc = \"Credits\"\ncheat0_code = \"802D9DDF 0009\"\ncheat0_memory_search_size = \"3\"\n"
       "cheat0_cheat_type = \"1\"\ncheat0_handler = \"1\"\n"},
      {"quotes", "cheat0_desc = \"Max \"L\" &quot;Lives&quot; & more\"\ncheat0_code = \"1 \"2\"\"\n"},
      {"a description alone", "cheat0_desc = \"-- Player 1 --\"\ncheat1_desc = \"Acceleration Mod: Extreme\"\n"
                              "cheat2_desc = \"Ends in (no code)\"\n"},
      {"a code alone", "cheat0_code = \"023-218-E6E\"\ncheat1_desc = \"\"\ncheat1_code = \"7E0DBE:09 + 7E0DBF:09\"\n"},
      {"a code that reads like an address text", "cheat0_desc = \"Odd\"\ncheat0_code = \"C8=3C 8-bit\"\n"},
      {"a split game", split},
      {"a \"+\" at a line break", "cheat0_desc = \"" + std::string(60, 'A') + " Unlocks New Game+ mode\"\ncheat0_code = \"1\"\n"},
  };
  for (const auto& c : cases) {
    WriteBytes("form.cht", c.file);
    EXPECT_EQ(AsFrontEndReads(ThereAndBack("form.cht")), Expected(c.file)) << c.name;
  }
}

}  // namespace
}  // namespace cheatfolio
