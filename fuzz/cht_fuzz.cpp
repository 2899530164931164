// A cheat file of any bytes, read as import-cht reads it and made into a game, plainly and split
// into continuation games, with a game name and systems of any bytes too.
//
// The input is a length byte and that many bytes of the name, a length byte and the systems, then
// the file. A file is either read (badLine 0, no problem) or refused, without cheats, at a line
// that it has, with a problem named. Every record holds every length at most 78 and 0 in every
// byte behind a length; the first one's name is the name's stored text upper-cased (a to z
// only), and every one's systems are the systems' stored text, both cut to 78 characters. The
// notes and the report show no control byte, and the report accounts for every cheat: each
// cheat with text stands whole on lines of its own (its first line not indented, the lines after
// it indented) on one page, in the file's order over the pages of the game and of its
// continuation games, or is named among those that did not fit, whose count the report gives.
// The game's cheats, written as a cheat file again (export-cht), are read and laid out into the
// same game, byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/quoted_name.h"
#include "db/game_record.h"
#include "support/fuzz_support.h"
#include "tool/cht_export.h"
#include "tool/cht_game.h"
#include "tool/cht_text.h"
#include "tool/field_text.h"

namespace cheatfolio::fuzz {
namespace {

constexpr std::string_view kLeftOutMiddle = " did not fit: ";
constexpr std::string_view kIndent = "  ";

// The next part of the input: a length byte and that many bytes (fewer when the input ends).
std::string_view TakeCounted(std::string_view& input) {
  if (input.empty()) return {};
  const std::size_t size = std::min<std::size_t>(static_cast<std::uint8_t>(input.front()), input.size() - 1);
  const std::string_view part = input.substr(1, size);
  input.remove_prefix(1 + size);
  return part;
}

std::string StoredCut(std::string_view utf8) {
  bool replaced = false;
  std::string stored = Utf8ToFieldLossy(utf8, replaced);
  if (stored.size() > kLineCapacity) stored.resize(kLineCapacity);
  return stored;
}

void CheckLine(const Line78& line) {
  Check(line.length <= kLineCapacity, "every length is at most 78");
  for (std::size_t i = line.length; i < kLineCapacity && i < sizeof line.chars; ++i) {
    Check(line.chars[i] == 0, "every byte behind a length is 0");
  }
}

void CheckRecord(const GameRecord& record, std::string_view systems) {
  for (const Line78* line : {&record.Name, &record.Company, &record.GameType, &record.Systems}) CheckLine(*line);
  for (const TextPage* page : {&record.Codes, &record.Description}) {
    for (const Line78& line : page->lines) CheckLine(line);
  }
  Check(record.Systems.Text() == StoredCut(systems), "the systems are the stored systems, cut to 78");
  Check(record.Company.Empty() && record.GameType.Empty(), "no company and no type");
}

void CheckName(const GameRecord& record, std::string_view name) {
  std::string upper = StoredCut(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  Check(record.Name.Text() == upper, "the name is the stored name upper-cased, cut to 78");
}

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// A cheat as the checks see it: its stored text without blanks (wrapping drops the blanks at
// its breaks), empty for a cheat that takes no line, and how the report names it.
struct ExpectedCheat {
  std::string bare;
  std::string label;
};

ExpectedCheat Expected(const ChtCheat& cheat) {
  const ChtCheat tidied = TidiedCheat(cheat);
  bool apart = true;
  const std::string text = StablePageText(cheat, apart);
  bool replaced = false;
  const std::string named = !tidied.description.empty() ? tidied.description
                            : !tidied.code.empty()      ? tidied.code
                            : HoldsAddress(cheat.address) ? AddressText(cheat.address, false)
                                                          : "";
  return {WithoutBlanks(Utf8ToFieldLossy(text, replaced)), QuotedStart(named)};
}

// The lines a page uses, which come first: no used line may follow an empty one.
std::vector<std::string> UsedLines(const TextPage& page) {
  std::vector<std::string> lines;
  for (const Line78& line : page.lines) {
    if (!line.Empty()) {
      Check(lines.size() == static_cast<std::size_t>(&line - page.lines), "a page's lines follow one another");
      lines.emplace_back(line.Text());
    }
  }
  return lines;
}

// The overflow sentence, "K of N cheats did not fit on the two pages: LABELS.", taken apart.
struct LeftOut {
  std::size_t count = 0;
  std::string labels;  // "\"A\", \"B\""
};

LeftOut ReadLeftOut(const std::vector<std::string>& report, std::size_t cheats) {
  LeftOut leftOut;
  for (const std::string& line : report) {
    const std::size_t middle = line.find(kLeftOutMiddle);
    if (middle == std::string::npos || line.empty() || line.front() < '1' || line.front() > '9') continue;
    Check(leftOut.labels.empty(), "one overflow sentence");
    std::string expectedStart = std::to_string(cheats);
    expectedStart += cheats == 1 ? " cheat" : " cheats";
    const std::size_t of = line.find(" of ");
    Check(of != std::string::npos && line.substr(of + 4, middle - of - 4) == expectedStart,
          "the overflow sentence counts the file's cheats");
    leftOut.count = std::stoul(line.substr(0, of));
    Check(line.back() == '.', "the overflow sentence ends in a full stop");
    leftOut.labels = line.substr(middle + kLeftOutMiddle.size());
    leftOut.labels.pop_back();
    Check(!leftOut.labels.empty(), "the overflow sentence names cheats");
  }
  return leftOut;
}

// Whether the cheats can be read off the pages in order (the game's two, then those of each
// continuation game), each on whole lines of one page, its first line not indented and the rest
// indented, with exactly the others named, in order, in `leftOut`. A layered search over the
// cheats: a state is the page, its next line, how much of the list of names is used and how many
// were.
void CheckEveryCheatAccounted(const std::vector<GameRecord>& parts, const std::vector<ChtCheat>& cheats,
                              const std::string& overflow) {
  const LeftOut leftOut = ReadLeftOut(overflow.empty() ? std::vector<std::string>{} : std::vector{overflow},
                                      cheats.size());
  std::vector<std::vector<std::string>> pages;
  for (const GameRecord& part : parts) {
    pages.push_back(UsedLines(part.Codes));
    pages.push_back(UsedLines(part.Description));
  }
  using State = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>;  // page, line, names used, count
  std::set<State> states{{0, 0, 0, 0}};
  for (const ChtCheat& cheat : cheats) {
    const ExpectedCheat expected = Expected(cheat);
    if (expected.bare.empty()) continue;
    std::set<State> next;
    for (auto [page, line, used, count] : states) {
      // Left out: its name is next in the list.
      const std::string_view rest = std::string_view(leftOut.labels).substr(used);
      if (rest.starts_with(expected.label)) {
        const std::size_t after = used + expected.label.size();
        if (after == leftOut.labels.size()) next.insert({page, line, after, count + 1});
        if (leftOut.labels.compare(after, 2, "; ") == 0) next.insert({page, line, after + 2, count + 1});
      }
      // Laid out: on the page at hand, or at the top of the next page once this one's lines are
      // all read.
      for (const std::size_t on : {page, page + 1}) {
        if (on >= pages.size() || (on > page && line != pages[page].size())) continue;
        std::string bare;
        for (std::size_t end = on == page ? line : 0; end < pages[on].size() && bare.size() < expected.bare.size();) {
          const std::string& text = pages[on][end];
          const bool first = bare.empty();
          if (first == text.starts_with(kIndent)) break;
          bare += WithoutBlanks(text);
          ++end;
          if (bare == expected.bare) next.insert({on, end, used, count});
        }
      }
    }
    Check(!next.empty(), "each cheat is laid out or named as left out");
    states = std::move(next);
  }
  const bool accounted = std::any_of(states.begin(), states.end(), [&](const State& state) {
    const auto [page, line, used, count] = state;
    bool pagesRead = line == pages[page].size();
    for (std::size_t later = page + 1; later < pages.size(); ++later) pagesRead = pagesRead && pages[later].empty();
    return pagesRead && used == leftOut.labels.size() && count == leftOut.count;
  });
  Check(accounted, "the pages hold the laid-out cheats and nothing else, the report the count of the rest");
}

}  // namespace

void TestOneInput(std::string_view input) {
  const std::string_view name = TakeCounted(input);
  const std::string_view systems = TakeCounted(input);
  const ChtFile file = ReadChtText(input);
  if (file.badLine > 0) {
    Check(!file.problem.empty() && file.cheats.empty() && file.notes.empty(),
          "a refused file names its problem and keeps no cheat");
    // Lines end in LF, CR LF or CR.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < input.size(); ++i) {
      lines += input[i] == '\n' || (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n'));
    }
    Check(file.badLine <= lines, "the bad line is one of the file's");
    return;
  }
  Check(file.problem.empty(), "a file that was read has no problem");
  for (const std::string& note : file.notes) CheckPrintable(note, "a note shows no control byte");
  for (const bool split : {false, true}) {
    const ChtGame game = MakeChtGame(name, systems, file.cheats, {.split = split, .verbose = true});
    Check(!game.parts.empty() && (split || game.parts.size() == 1), "one game, or split, continuation games after it");
    CheckName(game.parts.front(), name);
    for (const GameRecord& part : game.parts) CheckRecord(part, systems);
    for (const std::string& line : game.report) CheckPrintable(line, "the report shows no control byte");
    CheckPrintable(game.overflow, "the report shows no control byte");
    CheckEveryCheatAccounted(game.parts, file.cheats, game.overflow);
    // Exported and imported again: the same games.
    for (const GameRecord& part : game.parts) {
      const ChtFile again = ReadChtText(ChtTextOf(CheatsOfGame(part)));
      Check(again.badLine == 0, "an exported game reads again");
      const ChtGame back = MakeChtGame(FieldToUtf8(part.Name.Text()), FieldToUtf8(part.Systems.Text()), again.cheats);
      Check(back.parts.size() == 1 && std::memcmp(&back.parts.front(), &part, sizeof part) == 0,
            "an exported game imports again as the same game");
    }
  }
}

}  // namespace cheatfolio::fuzz
