/*
 * Cuts a cheat file's text into lines and takes single lines apart, holding no state between
 * calls. Most results are views into the argument, so the text behind them must outlive them;
 * Lowered and JoinPieces build new strings. IsCheatKeyLine chains KeyOf, Lowered and SplitCheatKey
 * to tell a key line from text inside a value.
 */
#include "tool/cht_lines.h"

#include <algorithm>

#include "tool/cht_text.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCheatPrefix = "cheat";

// What may follow a closing quote: nothing but blanks and a comment.
bool OnlyCommentAfter(std::string_view rest) {
  rest = Trimmed(rest);
  return rest.empty() || rest.front() == '#';
}

bool AllDigits(std::string_view text) {
  // all_of is true for an empty range, so emptiness is tested first.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines.push_back(text.substr(0, end));
    std::size_t next = end;
    // compare stops at the end of the text, so a lone CR as the last byte counts as one.
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2u : 1u;
    text.remove_prefix(next);
  }
  return lines;
}

std::string_view WithoutComment(std::string_view value) {
  const std::size_t hash = value.find('#');
  return hash == std::string_view::npos ? value : Trimmed(value.substr(0, hash));
}

std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trimmed(line.substr(0, equals));
}

std::optional<CheatKey> SplitCheatKey(std::string_view lowered) {
  if (!lowered.starts_with(kCheatPrefix)) return std::nullopt;
  lowered.remove_prefix(kCheatPrefix.size());
  // The first underscore divides, so "cheat1_big_endian" gives "1" and "big_endian", while
  // "cheat_desc" fails for want of digits.
  const std::size_t underscore = lowered.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const CheatKey key{lowered.substr(0, underscore), lowered.substr(underscore + 1)};
  if (!AllDigits(key.number) || key.name.empty()) return std::nullopt;
  return key;
}

bool IsCheatKeyLine(std::string_view line) {
  const auto key = KeyOf(Trimmed(line));
  if (!key) return false;
  const std::string lowered = Lowered(*key);
  return lowered == kCountKey || SplitCheatKey(lowered).has_value();
}

std::string JoinPieces(const std::vector<std::string_view>& pieces) {
  std::string joined;
  for (const std::string_view piece : pieces) {
    const std::string_view trimmed = Trimmed(piece);
    if (trimmed.empty()) continue;
    // Codes joined by "+" are one code list whichever side of the break the "+" stands on.
    if (!joined.empty() && !joined.ends_with('+') && !trimmed.starts_with('+')) joined += ' ';
    joined += trimmed;
  }
  return joined;
}

Closing FindClosing(std::string_view text) {
  const std::string_view trimmed = Trimmed(text);
  // The position is sought in `text`, not `trimmed`, because callers cut the untrimmed line with
  // it.
  if (trimmed.ends_with('"')) return {text.rfind('"'), false};
  // In `a" b" # c` the quote at 1 is passed over, as `b` follows it; the one at 4 closes the
  // value.
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"', quote + 1)) {
    if (OnlyCommentAfter(text.substr(quote + 1))) return {quote, false};
  }
  // Without a quote this yields npos and false.
  return {text.rfind('"'), text.find('"') != std::string_view::npos};
}

}  // namespace cheatfolio
