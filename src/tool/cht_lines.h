// The pieces of a cheat file's lines, as its reader (cht_read.cpp, whose first comment gives the
// rules) takes them apart: the lines themselves, a line's key, a cheat's key, a number without
// its comment, where a quoted value closes, and the pieces of a value that runs over lines.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace cheatfolio {

// The key of the count of cheats.
inline constexpr std::string_view kCountKey = "cheats";

// `text` with its letters A to Z in lower case.
std::string Lowered(std::string_view text);

// The file's lines without their line ends, the first numbered 1 at index 0.
std::vector<std::string_view> SplitLines(std::string_view text);

// The number that the whole of `digits` writes, or nothing.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view digits) {
  Number value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A number's digits without a comment after them ("3 # note").
std::string_view WithoutComment(std::string_view value);

// The key of a line that reads as `key = ...`, or nothing.
std::optional<std::string_view> KeyOf(std::string_view line);

// A lower-cased key of a cheat, "cheat12_desc", taken apart: "12" and "desc".
struct CheatKey {
  std::string_view number;
  std::string_view name;
};

// The number and the name of a cheat's key, or nothing where `lowered` is no such key.
std::optional<CheatKey> SplitCheatKey(std::string_view lowered);

// A line that is plainly one of the file's own keys, as opposed to text inside a value.
bool IsCheatKeyLine(std::string_view line);

// The pieces of a value that ran over several lines, joined by one blank each.
std::string JoinPieces(const std::vector<std::string_view>& pieces);

// Where a quoted value closes on a line (`text` is the part after the opening quote, if any).
struct Closing {
  std::size_t quote = std::string_view::npos;  // npos: not on this line
  bool textLeftOut = false;                    // text other than a comment follows it
};

// Where a quoted value closes on the line `text`: at its last quote where the line ends in one
// (blanks aside), or else at the first quote that only blanks or a comment follow, or else at the
// last quote, the text after it left out; not on this line where it holds no quote.
Closing FindClosing(std::string_view text);

}  // namespace cheatfolio
