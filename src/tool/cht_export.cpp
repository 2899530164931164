#include "tool/cht_export.h"

#include <algorithm>

#include "db/printout.h"
#include "tool/cht_entities.h"
#include "tool/cht_wrap.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kBetween = ": ";
constexpr char kSafe = '_';

bool IsContinuation(std::string_view line) { return line.starts_with(std::string(kContinuationIndent, ' ')); }

// Whether the layout most likely cut `line` (a page line's text after its indent, `width` its
// room) inside a run without a boundary, or after a "+", so that the next line goes on without a
// blank.
bool JoinedWithoutBlank(std::string_view line, std::size_t width) {
  return line.ends_with('+') || (line.size() == width && line.find(' ') == std::string_view::npos);
}

// The room of line `index` (from 0) of a cheat for its text, after the indent.
std::size_t RoomOfLine(std::size_t index) { return index == 0 ? kLineCapacity : kLineCapacity - kContinuationIndent; }

std::size_t IndentOfLine(std::size_t index) { return index == 0 ? 0 : kContinuationIndent; }

// Whether `text` wrapped again gives back `lines`: all of them when the text is the whole cheat,
// otherwise the lines that it decides. The wrap ends a line by looking at most at the character
// just past the line's room, so a line is decided once the text reaches past its room; what
// follows can still change the lines after it, not that one.
bool GivesBackLines(const std::string& text, bool whole, const std::vector<std::string_view>& lines) {
  const std::vector<std::string> again = WrapAtBoundaries(text, kLineCapacity, kContinuationIndent);
  if (whole) return std::equal(again.begin(), again.end(), lines.begin(), lines.end());
  std::size_t start = 0;  // where line `k` starts in `text`
  for (std::size_t k = 0; k < again.size() && start + RoomOfLine(k) < text.size(); ++k) {
    if (k >= lines.size() || again[k] != lines[k]) return false;
    start += again[k].size() - IndentOfLine(k);
    while (start < text.size() && text[start] == ' ') ++start;
  }
  return true;
}

// The text of one cheat from its lines as the page holds them: at each break one blank, or none,
// such that the cheat wrapped again gives back the same lines. A choice shows only in the lines
// that the text reaches past, which may lie after the next break (a short line such as "0019:"
// fits either way until the text after it comes), so the choices are searched, the likelier one
// first at every break, each checked against the lines that the text so far decides and taken
// back when a later line cannot be had. Where no choices give the lines back (a page written by
// hand), every break takes its likelier choice.
std::string JoinedCheat(const std::vector<std::string_view>& lines) {
  std::vector<std::string> pieces;  // each line without its indent
  for (std::string_view line : lines) {
    while (line.starts_with(' ')) line.remove_prefix(1);
    pieces.emplace_back(line);
  }
  std::vector<bool> likely(pieces.size(), false);  // a blank before each piece
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    likely[i] = !JoinedWithoutBlank(pieces[i - 1], RoomOfLine(i - 1));
  }
  std::vector<bool> blank = likely;
  const auto joined = [&](std::size_t through) {
    std::string text = pieces.front();
    for (std::size_t i = 1; i <= through; ++i) text += (blank[i] ? " " : "") + pieces[i];
    return text;
  };
  // Enough for any page the layout wrote; a page written by hand may have many breaks that
  // either choice passes, and gives up before the search grows.
  int triesLeft = 64 * static_cast<int>(kPageLines);
  const auto search = [&](const auto& self, std::size_t i) -> bool {
    if (i == pieces.size()) return true;
    const bool likelier = likely[i];
    for (const bool choice : {likelier, !likelier}) {
      if (--triesLeft < 0) return false;
      blank[i] = choice;
      if (GivesBackLines(joined(i), i + 1 == pieces.size(), lines) && self(self, i + 1)) return true;
    }
    return false;
  };
  if (!GivesBackLines(joined(0), pieces.size() == 1, lines) || !search(search, 1)) blank = likely;
  return joined(pieces.size() - 1);
}

// The texts of the cheats on the pages, in stored bytes.
std::vector<std::string> CheatTexts(const GameRecord& game) {
  std::vector<std::vector<std::string_view>> cheats;
  for (const TextPage* page : {&game.Codes, &game.Description}) {
    for (int number = 1; number <= LastUsedLine(*page); ++number) {
      const std::string_view line = page->Line(static_cast<std::size_t>(number)).Text();
      if (line.empty()) continue;
      if (IsContinuation(line) && !cheats.empty()) {
        cheats.back().push_back(line);
      } else {
        cheats.push_back({line});
      }
    }
  }
  std::vector<std::string> texts;
  for (const auto& lines : cheats) texts.push_back(JoinedCheat(lines));
  return texts;
}

std::string Escaped(const std::string& text) {
  if (DecodeEntities(text) == text) return text;
  std::string out;
  for (const char c : text) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

}  // namespace

std::vector<ChtCheat> CheatsOfGame(const GameRecord& game) {
  std::vector<ChtCheat> cheats;
  for (const std::string& text : CheatTexts(game)) {
    // Taken apart only where the two parts give the line back: neither empty, nor with a blank
    // at the ": " (which the layout would drop).
    const std::size_t between = text.rfind(kBetween);
    const bool apart = between != std::string::npos && between > 0 && text[between - 1] != ' ' &&
                       between + kBetween.size() < text.size() && text[between + kBetween.size()] != ' ';
    if (!apart) {
      cheats.push_back({FieldToUtf8(text), ""});
    } else {
      cheats.push_back({FieldToUtf8(text.substr(0, between)), FieldToUtf8(text.substr(between + kBetween.size()))});
    }
  }
  return cheats;
}

std::string ChtTextOf(const std::vector<ChtCheat>& cheats) {
  std::string text = "cheats = " + std::to_string(cheats.size()) + "\n";
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    const std::string key = "cheat" + std::to_string(i);
    text += "\n" + key + "_desc = \"" + Escaped(cheats[i].description) + "\"\n";
    if (!cheats[i].code.empty()) text += key + "_code = \"" + Escaped(cheats[i].code) + "\"\n";
    text += key + "_enable = false\n";
  }
  return text;
}

std::string ChtFileNameOf(const Line78& name) {
  std::string safe;
  for (const char c : name.Text()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    safe += control || c == '/' || (safe.empty() && c == '.') ? std::string(1, kSafe) : FieldToUtf8(std::string(1, c));
  }
  return safe.empty() ? std::string(1, kSafe) : safe;
}

}  // namespace cheatfolio
