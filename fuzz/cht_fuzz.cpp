// A cheat file of any bytes, read as import-cht reads it and made into a game, with a game name
// and systems of any bytes too.
//
// The input is a length byte and that many bytes of the name, a length byte and the systems, then
// the file. A file is either read (badLine 0, no problem) or refused at a line that it has, with
// a problem named and no cheats kept. The game's record holds every length at most 78 and 0 in
// every byte behind a length; its name is the name's stored text upper-cased (a to z only) and
// its systems are the systems' stored text, both cut to 78 characters. The report shows no
// control byte, and it accounts for every cheat: each cheat with text stands whole on lines of
// its own on one of the two pages, in the file's order, or is named among those that did not fit,
// whose count the report gives.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "db/game_record.h"
#include "db/quoted_name.h"
#include "support/fuzz_support.h"
#include "tool/cht_game.h"
#include "tool/field_text.h"

namespace cheatfolio::fuzz {
namespace {

constexpr std::string_view kLeftOutMiddle = " did not fit on the two pages: ";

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

void CheckRecord(const GameRecord& record, std::string_view name, std::string_view systems) {
  for (const Line78* line : {&record.Name, &record.Company, &record.GameType, &record.Systems}) CheckLine(*line);
  for (const TextPage* page : {&record.Codes, &record.Description}) {
    for (const Line78& line : page->lines) CheckLine(line);
  }
  std::string upper = StoredCut(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  Check(record.Name.Text() == upper, "the name is the stored name upper-cased, cut to 78");
  Check(record.Systems.Text() == StoredCut(systems), "the systems are the stored systems, cut to 78");
  Check(record.Company.Empty() && record.GameType.Empty(), "no company and no type");
}

std::string Tidied(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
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
  const std::string description = Tidied(cheat.description);
  const std::string code = Tidied(cheat.code);
  std::string text = description;
  if (!description.empty() && !code.empty()) text += ": ";
  text += code;
  bool replaced = false;
  ExpectedCheat expected{WithoutBlanks(Utf8ToFieldLossy(text, replaced)), "\""};
  expected.label += EscapedName(description.empty() ? code : description);
  expected.label += '"';
  return expected;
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

// Whether the cheats can be read off the two pages in order, each on whole lines of one page,
// with exactly the others named, in order, in `leftOut`. A layered search over the cheats: a
// state is the page, its next line, how much of the list of names is used and how many were.
void CheckEveryCheatAccounted(const GameRecord& record, const std::vector<ChtCheat>& cheats,
                              const std::vector<std::string>& report) {
  const LeftOut leftOut = ReadLeftOut(report, cheats.size());
  const std::vector<std::string> pages[2] = {UsedLines(record.Codes), UsedLines(record.Description)};
  using State = std::tuple<int, std::size_t, std::size_t, std::size_t>;  // page, line, names used, count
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
        if (leftOut.labels.compare(after, 2, ", ") == 0) next.insert({page, line, after + 2, count + 1});
      }
      // Laid out: on the page at hand, or at the top of the description page once the codes
      // page's lines are all read.
      for (const int on : {0, 1}) {
        if (on < page || (on > page && line != pages[0].size())) continue;
        std::string bare;
        for (std::size_t end = on == page ? line : 0; end < pages[on].size() && bare.size() < expected.bare.size();) {
          bare += WithoutBlanks(pages[on][end++]);
          if (bare == expected.bare) next.insert({on, end, used, count});
        }
      }
    }
    Check(!next.empty(), "each cheat is laid out or named as left out");
    states = std::move(next);
  }
  const bool accounted = std::any_of(states.begin(), states.end(), [&](const State& state) {
    const auto [page, line, used, count] = state;
    const bool pagesRead = page == 1 ? line == pages[1].size() : line == pages[0].size() && pages[1].empty();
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
    const auto lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    Check(file.badLine <= lines, "the bad line is one of the file's");
    return;
  }
  Check(file.problem.empty(), "a file that was read has no problem");
  for (const std::string& note : file.notes) CheckPrintable(note, "a note shows no control byte");
  const ChtGame game = MakeChtGame(name, systems, file.cheats);
  CheckRecord(game.record, name, systems);
  for (const std::string& line : game.report) CheckPrintable(line, "the report shows no control byte");
  CheckEveryCheatAccounted(game.record, file.cheats, game.report);
}

}  // namespace cheatfolio::fuzz
