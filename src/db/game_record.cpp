/*
 * Fills, clears, upcases and compares the fixed-size lines of a game record, leaving the bytes
 * behind a line's new or current length as they are.
 */
#include "db/game_record.h"

#include <algorithm>
#include <cstring>

namespace cheatfolio {

void Line78::Assign(std::string_view text) {
  const std::size_t kept = std::min(text.size(), kLineCapacity);
  // The text must not lie in this line's own chars, as memcpy allows no overlap.
  std::memcpy(chars, text.data(), kept);
  length = static_cast<std::uint8_t>(kept);
}

Line78 MakeLine(std::string_view text) {
  // Zeroed first, because Assign writes only the characters it keeps.
  Line78 line{};
  line.Assign(text);
  return line;
}

void ClearRecord(GameRecord& record) {
  record.Name.length = 0;
  record.Company.length = 0;
  record.GameType.length = 0;
  record.Systems.length = 0;
  for (Line78& line : record.Codes.lines) line.length = 0;
  for (Line78& line : record.Description.lines) line.length = 0;
}

void UpcaseText(Line78& line) {
  // Length() stops at 78, so a damaged length cannot lead past the array.
  for (std::size_t i = 0; i < line.Length(); ++i) {
    if (line.chars[i] >= 'a' && line.chars[i] <= 'z') {
      line.chars[i] = static_cast<std::uint8_t>(line.chars[i] - ('a' - 'A'));
    }
  }
}

Order CompareNames(const Line78& a, const Line78& b) {
  const std::size_t shorter = std::min(a.Length(), b.Length());
  for (std::size_t i = 0; i < shorter; ++i) {
    if (a.chars[i] != b.chars[i]) return a.chars[i] < b.chars[i] ? Order::kLess : Order::kGreater;
  }
  // No difference so far: "AB" against "ABC" is decided by length, 2 < 3, and sorts first.
  if (a.Length() == b.Length()) return Order::kEqual;
  return a.Length() < b.Length() ? Order::kLess : Order::kGreater;
}

bool SameName(const Line78& a, const Line78& b) { return CompareNames(a, b) == Order::kEqual; }

}  // namespace cheatfolio
