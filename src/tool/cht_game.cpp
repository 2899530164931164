// Laying a cheat file's cheats out on a game's two pages. The rules:
//
// - A cheat is one text (cht_text.h): "DESCRIPTION: CODE", its description and code without
//   blanks around them and with every run of blanks inside them made one blank (a tab counts as
//   a blank), so that the lines of a page give back the cheat; a memory-address cheat has its
//   address text in the code's place; a cheat with nothing in it takes no line.
// - Each cheat starts on a line of its own and is wrapped at word or "+" boundaries, its
//   continuation lines indented (see cht_wrap.h). A cheat is never split between two pages:
//   read on one page it must be whole. The cheats fill the codes page in the file's order; the
//   first cheat that does not fit in what is left of it starts the description page, and the
//   codes page is never gone back to, so the cheats read in the file's order from the codes page
//   on to the description page.
// - A cheat that does not fit in what is left of the description page is left out, and the
//   cheats after it are still laid out where they fit; split, it starts the codes page of the
//   next continuation game instead. A cheat longer than a page is left out either way. The report
//   names the cheats left out, the first three of them or, verbose, every one.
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

#include "base/quoted_name.h"
#include "tool/cht_text.h"
#include "tool/cht_wrap.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kReplacementSentence =
    "Characters that code page 437 has no form for are stored as \"?\" in ";
constexpr std::size_t kShortList = 3;

// How the report names a cheat: its description (its code when it has none, its address text
// when it has neither), the first characters of it where it is long.
std::string CheatLabel(const ChtCheat& cheat) {
  const ChtCheat tidied = TidiedCheat(cheat);
  if (!tidied.description.empty()) return QuotedStart(tidied.description);
  if (!tidied.code.empty() || !HoldsAddress(cheat.address)) return QuotedStart(tidied.code);
  return QuotedStart(AddressText(cheat.address, false));
}

// The cheats named, one after another: the first three and "…" after them, unless verbose.
std::string LabelList(const std::vector<ChtCheat>& cheats, const std::vector<std::size_t>& which,
                      std::string_view separator, bool verbose) {
  std::string list;
  for (std::size_t i = 0; i < which.size(); ++i) {
    if (i > 0) list += separator;
    if (!verbose && i == kShortList) return list + "\u2026";
    list += CheatLabel(cheats[which[i]]);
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

// A text from outside as stored bytes cut to a line, whether the part kept needed a "?", and
// whether it was cut.
Line78 StoredLine(std::string_view utf8, bool& replaced, bool& cut) {
  const std::string stored = Utf8ToFieldLossy(utf8, replaced);
  cut = stored.size() > kLineCapacity;
  if (replaced && cut) {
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

// Where the next cheat goes: a game (0 the first), its page and the page's first free line
// (counted from 0).
struct Cursor {
  std::size_t part = 0;
  bool onCodes = true;
  std::size_t line = 0;
};

struct Layout {
  std::vector<std::size_t> leftOut;
  std::vector<std::size_t> replaced;  // among the cheats laid out
  std::vector<std::size_t> notApart;  // among the cheats laid out
};

TextPage& PageAt(std::vector<GameRecord>& parts, const Cursor& at) {
  GameRecord& game = parts[at.part];
  return at.onCodes ? game.Codes : game.Description;
}

void PutLines(TextPage& page, std::size_t first, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) page.lines[first + i] = MakeLine(lines[i]);
}

// Whether a text of the cheat alone has more characters, blanks tidied, than a page holds: such a
// cheat is left out before its lines are made, which would cost many times its size.
bool LongerThanAPage(const ChtCheat& cheat) {
  std::size_t characters = 0;
  for (const std::string* text : {&cheat.description, &cheat.code}) {
    bool blank = true;
    for (const char c : *text) {
      const bool isBlank = c == ' ' || c == '\t';
      if (StartsCharacter(c) && !(isBlank && blank)) ++characters;
      blank = isBlank;
    }
  }
  return characters > kPageLines * kLineCapacity;
}

Layout LayOutCheats(std::vector<GameRecord>& parts, const std::vector<ChtCheat>& cheats, bool split) {
  Layout layout;
  Cursor at;
  for (std::size_t index = 0; index < cheats.size(); ++index) {
    if (LongerThanAPage(cheats[index])) {
      layout.leftOut.push_back(index);
      continue;
    }
    bool apart = true;
    const std::string text = StablePageText(cheats[index], apart);
    if (text.empty()) continue;
    bool replaced = false;
    const std::vector<std::string> lines =
        WrapAtBoundaries(Utf8ToFieldLossy(text, replaced), kLineCapacity, kContinuationIndent);
    const auto fits = [&] { return lines.size() <= kPageLines - at.line; };
    if (lines.size() > kPageLines) {
      layout.leftOut.push_back(index);
      continue;
    }
    // On to the description page, and, split, on to the next game.
    if (!fits() && at.onCodes) {
      at = {at.part, false, 0};
    } else if (!fits() && split) {
      at = {parts.size(), true, 0};
      GameRecord next{};
      next.Systems = parts.front().Systems;
      parts.push_back(next);
    }
    if (!fits()) {
      layout.leftOut.push_back(index);
      continue;
    }
    PutLines(PageAt(parts, at), at.line, lines);
    at.line += lines.size();
    if (replaced) layout.replaced.push_back(index);
    if (!apart) layout.notApart.push_back(index);
  }
  return layout;
}

std::string LeftOutSentence(const std::vector<ChtCheat>& cheats, const std::vector<std::size_t>& leftOut,
                            bool verbose) {
  std::string sentence = std::to_string(leftOut.size());
  sentence += " of ";
  sentence += Counted(cheats.size(), "cheat", "cheats");
  sentence += " did not fit: ";
  sentence += LabelList(cheats, leftOut, "; ", verbose);
  if (!sentence.ends_with("\u2026")) sentence += '.';
  return sentence;
}

std::string ReplacementSentence(std::vector<std::string> places) {
  std::string sentence(kReplacementSentence);
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i > 0) sentence += i + 1 == places.size() ? " and in " : ", in ";
    sentence += places[i];
  }
  if (!sentence.ends_with("\u2026")) sentence += '.';
  return sentence;
}

}  // namespace

Line78 NameWithSuffix(const Line78& base, std::string_view suffix) {
  std::string name(base.Text().substr(0, kLineCapacity - std::min(suffix.size(), kLineCapacity)));
  name += suffix;
  return MakeLine(name);
}

std::string PartSuffix(std::size_t part, std::size_t parts) {
  return " (" + std::to_string(part) + "/" + std::to_string(parts) + ")";
}

ChtGame MakeChtGame(std::string_view name, std::string_view systems, const std::vector<ChtCheat>& cheats,
                    const ChtLayout& options) {
  ChtGame game{};
  GameRecord first{};
  bool nameReplaced = false;
  bool nameCut = false;
  bool systemsReplaced = false;
  bool systemsCut = false;
  first.Name = StoredLine(name, nameReplaced, nameCut);
  UpcaseText(first.Name);
  first.Systems = StoredLine(systems, systemsReplaced, systemsCut);
  game.parts.push_back(first);
  const Layout layout = LayOutCheats(game.parts, cheats, options.split);
  for (std::size_t part = 1; part < game.parts.size(); ++part) {
    game.parts[part].Name = NameWithSuffix(first.Name, PartSuffix(part + 1, game.parts.size()));
  }

  if (!layout.leftOut.empty()) game.overflow = LeftOutSentence(cheats, layout.leftOut, options.verbose);
  if (nameCut) game.report.emplace_back("The name is cut to the 78 characters that a name holds.");
  std::vector<std::string> places;
  if (nameReplaced) places.emplace_back("the name");
  if (systemsReplaced) places.emplace_back("the systems");
  if (!layout.replaced.empty()) {
    places.push_back(Counted(layout.replaced.size(), "cheat: ", "cheats: ") +
                     LabelList(cheats, layout.replaced, ", ", options.verbose));
  }
  if (!places.empty()) game.report.push_back(ReplacementSentence(std::move(places)));
  if (!layout.notApart.empty()) {
    std::string sentence = Counted(layout.notApart.size(), "cheat's", "cheats'");
    sentence += " description and code cannot be told apart on the page, so export-cht gives back one text: ";
    sentence += LabelList(cheats, layout.notApart, ", ", options.verbose);
    if (!sentence.ends_with("\u2026")) sentence += '.';
    game.report.push_back(std::move(sentence));
  }
  return game;
}

}  // namespace cheatfolio
