#include "tool/cht_export.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "print_queue/printout.h"
#include "tool/cht_entities.h"
#include "tool/cht_text.h"
#include "tool/cht_wrap.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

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

// A value as the file writes it, between quotes that the front-end ends at the first quote: a
// quote as "&quot;", and where an entity would be read in the text, every "&" as "&amp;", so
// that reading the file gives back the same text; every other character as it is.
std::string Escaped(const std::string& text) {
  const bool ampersands = DecodeEntities(text) != text;
  std::string out;
  for (const char c : text) {
    if (c == '"') {
      out += "&quot;";
    } else if (c == '&' && ampersands) {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

void AppendKey(std::string& text, const std::string& prefix, std::string_view key, std::string_view value,
               bool quoted = true) {
  text += prefix;
  text += key;
  text += quoted ? " = \"" : " = ";
  text += value;
  text += quoted ? "\"\n" : "\n";
}

}  // namespace

std::vector<ChtCheat> CheatsOfGame(const GameRecord& game) {
  std::vector<ChtCheat> cheats;
  for (const std::string& text : CheatTexts(game)) cheats.push_back(CheatOfPageText(FieldToUtf8(text)));
  return cheats;
}

std::string ChtTextOf(const std::vector<ChtCheat>& cheats) {
  std::string text = "cheats = " + std::to_string(cheats.size()) + "\n";
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    const ChtCheat& cheat = cheats[i];
    const std::string key = "cheat" + std::to_string(i) + "_";
    text += "\n";
    AppendKey(text, key, "desc", Escaped(cheat.description));
    if (!cheat.code.empty()) AppendKey(text, key, "code", Escaped(cheat.code));
    if (HoldsAddress(cheat.address)) {
      // Every key, as the front-end writes its own files, so that none is left to its default.
      for (const AddressKey& address : AddressKeys()) {
        const std::uint32_t value = cheat.address.*(address.field);
        const bool boolean = address.name == "big_endian";
        AppendKey(text, key, address.name, boolean ? (value != 0 ? "true" : "false") : std::to_string(value));
      }
    }
    AppendKey(text, key, "enable", "false", false);
  }
  return text;
}

SplitGames SplitGamesOf(const std::vector<Line78>& names) {
  SplitGames split;
  split.partsOf.resize(names.size());
  split.isPart.resize(names.size(), false);
  std::unordered_map<std::string, std::size_t> numberOf;
  for (std::size_t i = 0; i < names.size(); ++i) numberOf.try_emplace(std::string(names[i].Text()), i);
  // The second parts, by the text before their suffix: where a first part is looked for.
  std::unordered_map<std::string, std::vector<std::size_t>> secondParts;  // base -> counts of parts
  for (const Line78& name : names) {
    const std::string_view text = name.Text();
    const std::size_t open = text.rfind(" (2/");
    if (open == std::string_view::npos || !text.ends_with(')')) continue;
    const std::string_view digits = text.substr(open + 4, text.size() - open - 5);
    std::size_t parts = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts);
    if (error != std::errc() || end != digits.data() + digits.size() || parts < 2 || digits.front() == '0') continue;
    secondParts[std::string(text.substr(0, open))].push_back(parts);
  }
  std::vector<std::size_t> claimedBy(names.size(), names.size());  // a part's first part
  for (std::size_t first = 0; first < names.size(); ++first) {
    const std::string_view text = names[first].Text();
    for (std::size_t digits = 1; digits <= 5; ++digits) {
      const std::size_t suffix = std::string_view(" (2/)").size() + digits;
      const auto found = secondParts.find(std::string(text.substr(0, std::min(text.size(), kLineCapacity - suffix))));
      if (found == secondParts.end()) continue;
      for (const std::size_t parts : found->second) {
        if (std::to_string(parts).size() != digits) continue;
        std::vector<std::size_t> numbers;
        for (std::size_t part = 2; part <= parts; ++part) {
          const auto at = numberOf.find(std::string(NameWithSuffix(names[first], PartSuffix(part, parts)).Text()));
          if (at == numberOf.end() || at->second == first) break;
          numbers.push_back(at->second);
        }
        if (numbers.size() + 1 != parts) continue;
        split.partsOf[first] = numbers;
      }
    }
    for (const std::size_t part : split.partsOf[first]) {
      if (claimedBy[part] != names.size() && claimedBy[part] != first) {
        split.ambiguous.emplace_back(claimedBy[part], first);
      } else {
        claimedBy[part] = first;
      }
    }
  }
  for (const auto& [one, other] : split.ambiguous) {
    split.partsOf[one].clear();
    split.partsOf[other].clear();
  }
  for (const auto& parts : split.partsOf) {
    for (const std::size_t part : parts) split.isPart[part] = true;
  }
  return split;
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
