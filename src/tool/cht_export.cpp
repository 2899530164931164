#include "tool/cht_export.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "db/printout.h"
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

// The text of one cheat from its lines as the page holds them: at each break one blank, or none,
// whichever gives back the same lines when the cheat is wrapped again. Only a break's own choice
// decides the line in front of it; the likelier one is tried first.
std::string JoinedCheat(const std::vector<std::string_view>& lines) {
  std::vector<std::string> pieces;  // each line without its indent
  for (std::string_view line : lines) {
    while (line.starts_with(' ')) line.remove_prefix(1);
    pieces.emplace_back(line);
  }
  std::vector<bool> blank(pieces.size(), false);  // before each piece
  const auto joined = [&] {
    std::string text = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) text += (blank[i] ? " " : "") + pieces[i];
    return text;
  };
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::size_t width = i == 1 ? kLineCapacity : kLineCapacity - kContinuationIndent;
    const bool likely = !JoinedWithoutBlank(pieces[i - 1], width);
    for (const bool choice : {likely, !likely}) {
      blank[i] = choice;
      const std::vector<std::string> again = WrapAtBoundaries(joined(), kLineCapacity, kContinuationIndent);
      if (again.size() >= i && std::equal(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i), again.begin())) break;
      blank[i] = likely;
    }
  }
  return joined();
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
