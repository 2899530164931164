#include "tool/cht_wrap.h"

namespace cheatfolio {

namespace {

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Where the line that starts at `start` ends: the longest break within `width` characters, or a
// hard cut.
std::size_t LineEnd(std::string_view text, std::size_t start, std::size_t width) {
  const std::size_t limit = start + width;
  if (limit >= text.size()) return text.size();
  for (std::size_t end = limit; end > start; --end) {
    // A break before the blank at `end`, or after the "+" just before it; but not between a "+"
    // and a blank, where a line ending in "+" could as well have been joined without one.
    if (text[end - 1] == '+' && text[end] == ' ') continue;
    if (text[end] == ' ' || text[end - 1] == '+') return end;
  }
  return limit;
}

}  // namespace

std::vector<std::string> WrapAtBoundaries(std::string_view text, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines;
  std::size_t start = SkipBlanks(text, 0);
  while (start < text.size()) {
    const std::size_t margin = lines.empty() ? 0 : indent;
    const std::size_t end = LineEnd(text, start, width - margin);
    const std::string_view line = WithoutTrailingBlanks(text.substr(start, end - start));
    lines.push_back(std::string(margin, ' ') + std::string(line));
    start = SkipBlanks(text, end);
  }
  return lines;
}

}  // namespace cheatfolio
