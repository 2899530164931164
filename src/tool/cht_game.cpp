// Laying a cheat file's cheats out on a game's two pages. The rules:
//
// - A cheat is "DESCRIPTION: CODE", its description and code without blanks around them (a tab
//   counts as a blank); a cheat without a code is its description alone, one without a
//   description its code alone, and one with neither takes no line.
// - Each cheat starts on a line of its own and is wrapped at word or "+" boundaries (see
//   cht_wrap.h). A cheat is never split between the two pages: read on one page it must be
//   whole. The cheats fill the codes page in the file's order; the first cheat that does not fit
//   in what is left of it starts the description page, and the codes page is never gone back to,
//   so the cheats read in the file's order from the codes page on to the description page.
// - A cheat that does not fit in what is left of the description page, or that is longer than a
//   page, is left out; the cheats after it are still laid out where they fit. The report names
//   every cheat left out, however many: the user must learn which ones to keep elsewhere.
// - Texts are stored in code page 437; a character it has no form for is stored as "?", and the
//   report names where that happened.
// - The report speaks of a cheat by its description (its code when it has none) as the file
//   wrote it, quoted, with its control characters escaped so that printing it is safe.
#include "tool/cht_game.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/quoted_name.h"
#include "tool/cht_wrap.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kReplacementSentence =
    "Characters that code page 437 has no form for are stored as \"?\" in ";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A text of the file without the blanks around it, a tab counting as a blank.
std::string Tidied(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return std::string(Trimmed(out));
}

// The cheat as one line of UTF-8 text, before wrapping.
std::string CheatText(const ChtCheat& cheat) {
  std::string text = Tidied(cheat.description);
  const std::string code = Tidied(cheat.code);
  if (!text.empty() && !code.empty()) text += ": ";
  text += code;
  return text;
}

// How the report names a cheat.
std::string CheatLabel(const ChtCheat& cheat) {
  const std::string description = Tidied(cheat.description);
  std::string quoted = "\"";
  quoted += EscapedName(description.empty() ? Tidied(cheat.code) : description);
  quoted += '"';
  return quoted;
}

std::string LabelList(const std::vector<ChtCheat>& cheats, const std::vector<std::size_t>& which) {
  std::string list;
  for (const std::size_t index : which) {
    if (!list.empty()) list += ", ";
    list += CheatLabel(cheats[index]);
  }
  return list;
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// A text from outside as stored bytes cut to a line, and whether the part kept needed a "?".
Line78 StoredLine(std::string_view utf8, bool& replaced) {
  const std::string stored = Utf8ToFieldLossy(utf8, replaced);
  if (replaced && stored.size() > kLineCapacity) {
    // The "?" may lie in the part cut off: look again at the shortest run of whole characters
    // that fills the line.
    for (std::size_t end = 1; end <= utf8.size(); ++end) {
      if (end < utf8.size() && !StartsCharacter(utf8[end])) continue;
      bool keptReplaced = false;
      if (Utf8ToFieldLossy(utf8.substr(0, end), keptReplaced).size() >= kLineCapacity) {
        replaced = keptReplaced;
        break;
      }
    }
  }
  return MakeLine(stored);
}

// Where the next cheat goes: a page and its first free line (counted from 0).
struct Cursor {
  TextPage* page;
  std::size_t line;
};

struct Layout {
  std::vector<std::size_t> leftOut;
  std::vector<std::size_t> replaced;  // among the cheats laid out
};

void PutLines(TextPage& page, std::size_t first, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) page.lines[first + i] = MakeLine(lines[i]);
}

Layout LayOutCheats(GameRecord& record, const std::vector<ChtCheat>& cheats) {
  Layout layout;
  Cursor at{&record.Codes, 0};
  for (std::size_t index = 0; index < cheats.size(); ++index) {
    const std::string text = CheatText(cheats[index]);
    if (text.empty()) continue;
    bool replaced = false;
    const std::vector<std::string> lines = WrapAtBoundaries(Utf8ToFieldLossy(text, replaced), kLineCapacity);
    const auto fits = [&] { return lines.size() <= kPageLines - at.line; };
    // On to the description page, unless the cheat would not fit there either.
    if (!fits() && at.page == &record.Codes && lines.size() <= kPageLines) at = {&record.Description, 0};
    if (!fits()) {
      layout.leftOut.push_back(index);
      continue;
    }
    PutLines(*at.page, at.line, lines);
    at.line += lines.size();
    if (replaced) layout.replaced.push_back(index);
  }
  return layout;
}

std::string LeftOutSentence(const std::vector<ChtCheat>& cheats, const std::vector<std::size_t>& leftOut) {
  std::string sentence = std::to_string(leftOut.size());
  sentence += " of ";
  sentence += Counted(cheats.size(), "cheat", "cheats");
  sentence += " did not fit on the two pages: ";
  sentence += LabelList(cheats, leftOut);
  sentence += '.';
  return sentence;
}

std::string ReplacementSentence(std::vector<std::string> places) {
  std::string sentence(kReplacementSentence);
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i > 0) sentence += i + 1 == places.size() ? " and in " : ", in ";
    sentence += places[i];
  }
  sentence += '.';
  return sentence;
}

}  // namespace

ChtGame MakeChtGame(std::string_view name, std::string_view systems, const std::vector<ChtCheat>& cheats) {
  ChtGame game{};
  bool nameReplaced = false;
  bool systemsReplaced = false;
  game.record.Name = StoredLine(name, nameReplaced);
  UpcaseText(game.record.Name);
  game.record.Systems = StoredLine(systems, systemsReplaced);
  const Layout layout = LayOutCheats(game.record, cheats);

  if (!layout.leftOut.empty()) game.report.push_back(LeftOutSentence(cheats, layout.leftOut));
  std::vector<std::string> places;
  if (nameReplaced) places.emplace_back("the name");
  if (systemsReplaced) places.emplace_back("the systems");
  if (!layout.replaced.empty()) {
    places.push_back(Counted(layout.replaced.size(), "cheat: ", "cheats: ") + LabelList(cheats, layout.replaced));
  }
  if (!places.empty()) game.report.push_back(ReplacementSentence(std::move(places)));
  return game;
}

}  // namespace cheatfolio
