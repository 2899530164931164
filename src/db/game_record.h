// The record of one game, byte for byte as it lies in "Game.dat" and "Deter.pee".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cheatfolio {

inline constexpr std::size_t kLineCapacity = 78;
inline constexpr std::size_t kPageLines = 25;
inline constexpr std::size_t kRecordSize = 4266;
// The most games a collection holds: record numbers are 16-bit signed numbers.
inline constexpr std::int64_t kMostGames = 32767;

// One length-prefixed line: byte 0 the length (0 to 78), bytes 1 to 78 the characters in code
// page 437. Bytes behind the length are data too: they hold what an earlier, longer text left
// there and go to the file as they stand.
struct Line78 {
  std::uint8_t length;
  std::uint8_t chars[kLineCapacity];

  // The number of characters that count. A damaged file may hold a length above 78; it is read
  // as 78.
  std::size_t Length() const { return length > kLineCapacity ? kLineCapacity : length; }
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(chars), Length()};
  }
  bool Empty() const { return length == 0; }
  // Stores a text, keeping its first 78 characters; the bytes behind it stay as they were.
  void Assign(std::string_view text);
};
static_assert(sizeof(Line78) == 79);

// 25 lines, numbered 1 to 25.
struct TextPage {
  Line78 lines[kPageLines];

  Line78& Line(std::size_t number) { return lines[number - 1]; }
  const Line78& Line(std::size_t number) const { return lines[number - 1]; }
};
static_assert(sizeof(TextPage) == 1975);

struct GameRecord {
  Line78 Name;
  Line78 Company;
  Line78 GameType;
  Line78 Systems;
  TextPage Codes;
  TextPage Description;
};
static_assert(sizeof(GameRecord) == kRecordSize);
static_assert(offsetof(GameRecord, Name) == 0);
static_assert(offsetof(GameRecord, Company) == 79);
static_assert(offsetof(GameRecord, GameType) == 158);
static_assert(offsetof(GameRecord, Systems) == 237);
static_assert(offsetof(GameRecord, Codes) == 316);
static_assert(offsetof(GameRecord, Description) == 2291);
static_assert(alignof(GameRecord) == 1, "the record is read and written as raw bytes");

enum class Order { kLess, kEqual, kGreater };

// Sets the length of all 54 lines to 0; the character bytes stay.
void ClearRecord(GameRecord& record);
// a to z become A to Z; every other byte, including those above 127, stays.
void UpcaseText(Line78& line);
// Byte by byte as unsigned codes over the shorter length; a prefix sorts first.
Order CompareNames(const Line78& a, const Line78& b);
// Same length and same bytes.
bool SameName(const Line78& a, const Line78& b);

// A line holding the given text (the bytes behind it zero).
Line78 MakeLine(std::string_view text);

}  // namespace cheatfolio
