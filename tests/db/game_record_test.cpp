/*
 * Pins down the record's byte layout and the text rules built on it. A Line78 is a length byte
 * with a fixed run of characters, and bytes behind the length may hold old text. The tests
 * therefore set lengths and characters directly as well as through Assign and MakeLine, to show
 * which operations clamp the length, leave the hidden bytes alone or ignore them.
 */
#include "db/game_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace cheatfolio {
namespace {

// Each fixture line is a hex offset followed by hex bytes for consecutive places: "1A 05 41" sets
// byte 26 to 5 and byte 27 to 0x41. Places not listed stay zero, blank lines and those starting
// with # are skipped, and at() throws for an offset past the record.
std::vector<unsigned char> BytesFromHexFixture(const std::string& path) {
  std::vector<unsigned char> bytes(kRecordSize, 0);
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string offsetText;
    fields >> offsetText;
    std::size_t offset = std::stoul(offsetText, nullptr, 16);
    std::string byte;
    while (fields >> byte) bytes.at(offset++) = static_cast<unsigned char>(std::stoul(byte, nullptr, 16));
  }
  return bytes;
}

TEST(GameRecordLayout, MatchesHandWrittenBytes) {
  // Zeroed first, so that bytes no Assign touches match the fixture's unlisted zeros.
  GameRecord record{};
  record.Name.Assign("ALPHA");
  record.Company.Assign("ACME");
  record.GameType.Assign("Puzzle");
  record.Systems.Assign("PC");
  record.Codes.Line(1).Assign("UP");
  record.Codes.Line(25).Assign("Z");
  record.Description.Line(1).Assign("Fun");
  record.Description.Line(25).Assign("\x82");
  const auto expected = BytesFromHexFixture(std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/db/fixtures/layout.hex");
  // Stops here on a size mismatch, since memcmp would read past the shorter side.
  ASSERT_EQ(expected.size(), sizeof record);
  EXPECT_EQ(0, std::memcmp(expected.data(), &record, sizeof record));
}

TEST(Line78, StoringALongerTextKeepsItsFirst78Characters) {
  Line78 line{};
  // 77 x's and then "ABC" make 80 characters, so the cut at 78 must fall right after the A.
  line.Assign(std::string(80, 'x').replace(77, 3, "ABC"));
  EXPECT_EQ(78, line.length);
  EXPECT_EQ(std::string(77, 'x') + "A", line.Text());
}

TEST(Line78, ADamagedLengthAbove78ReadsAs78) {
  Line78 line{};
  std::memset(line.chars, 'Q', sizeof line.chars);
  // Only the stored length is damaged; Length() and Text() must limit it themselves to stay inside
  // chars.
  line.length = 200;
  EXPECT_EQ(78u, line.Length());
  EXPECT_EQ(std::string(78, 'Q'), line.Text());
}

TEST(ClearRecord, ZeroesAllLengthsAndKeepsTheCharacters) {
  GameRecord record{};
  record.Name.Assign("ZORK");
  record.Systems.Assign("DOS");
  record.Codes.Line(7).Assign("XYZZY");
  record.Description.Line(25).Assign("END");
  ClearRecord(record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  // Walks the record as an unbroken array of Line78, whose first byte is the length.
  for (std::size_t line = 0; line < kRecordSize / sizeof(Line78); ++line) {
    EXPECT_EQ(0, bytes[line * sizeof(Line78)]) << "line " << line;
  }
  EXPECT_EQ(0, std::memcmp(record.Name.chars, "ZORK", 4));
  EXPECT_EQ(0, std::memcmp(record.Codes.Line(7).chars, "XYZZY", 5));
  EXPECT_EQ(0, std::memcmp(record.Description.Line(25).chars, "END", 3));
}

TEST(UpcaseText, ChangesOnlyAToZ) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"space race 2", "SPACE RACE 2"},
      {"caf\x82 z{}`@", "CAF\x82 Z{}`@"},  // 130 stays; the neighbours of a and z stay
      {"", ""},
      {"MiXeD", "MIXED"},
  };
  for (const Case& c : cases) {
    Line78 line = MakeLine(c.in);
    UpcaseText(line);
    EXPECT_EQ(c.out, line.Text()) << c.in;
  }
}

TEST(UpcaseText, LeavesBytesBehindTheLengthAlone) {
  Line78 line = MakeLine("abc");
  // Shortens the line to "a" while "bc" stays in the array.
  line.length = 1;
  UpcaseText(line);
  EXPECT_EQ('A', line.chars[0]);
  EXPECT_EQ('b', line.chars[1]);
}

TEST(CompareNames, OrdersByUnsignedBytesWithPrefixFirst) {
  struct Case {
    std::string a, b;
    Order expected;
  };
  // Byte 128 would be negative as a signed char and sort before 'Z' (90). Its literal is split
  // because B and C would otherwise be read as more hex digits.
  const Case cases[] = {
      {"ALPHA", "ALPHA II", Order::kLess},
      {"ALPHA", "ALPHA", Order::kEqual},
      {"ALPHA", "ALIEN", Order::kGreater},
      {"3D CHESS", "ALPHA", Order::kLess},
      {"ZAXXON", "\x80" "BC", Order::kLess},  // above 127 sorts after plain ASCII
      {"ABC", "ABCD", Order::kLess},
      {"ABC ", "ABC", Order::kGreater},  // no trimming
      {"abc", "ABC", Order::kGreater},   // no case folding
      {"", "A", Order::kLess},
      {"", "", Order::kEqual},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, CompareNames(MakeLine(c.a), MakeLine(c.b))) << c.a << " vs " << c.b;
  }
}

TEST(CompareNames, IgnoresBytesBehindTheLength) {
  Line78 a = MakeLine("ABCX");
  Line78 b = MakeLine("ABCY");
  // Cuts both lines to "ABC", leaving the differing X and Y out of the comparison.
  a.length = b.length = 3;
  EXPECT_EQ(Order::kEqual, CompareNames(a, b));
}

}  // namespace
}  // namespace cheatfolio
