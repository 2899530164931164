#include "tool/cht_export.h"

#include "db/printout.h"
#include "tool/cht_entities.h"
#include "tool/cht_wrap.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kBetween = ": ";
constexpr char kSafe = '_';

bool IsContinuation(std::string_view line) { return line.starts_with(std::string(kContinuationIndent, ' ')); }

// Whether the layout cut `line` (a page line's text after its indent, `width` its room) inside a
// run without a boundary, so that the next line goes on without a blank.
bool CutInsideRun(std::string_view line, std::size_t width) {
  return line.size() == width && line.find(' ') == std::string_view::npos && !line.ends_with('+');
}

// The texts of the cheats on the pages, in stored bytes.
std::vector<std::string> CheatTexts(const GameRecord& game) {
  std::vector<std::string> texts;
  std::size_t width = kLineCapacity;  // the room of the line before
  std::string_view before;
  for (const TextPage* page : {&game.Codes, &game.Description}) {
    for (int number = 1; number <= LastUsedLine(*page); ++number) {
      std::string_view line = page->Line(static_cast<std::size_t>(number)).Text();
      if (line.empty()) continue;
      if (IsContinuation(line) && !texts.empty()) {
        line.remove_prefix(kContinuationIndent);
        while (line.starts_with(' ')) line.remove_prefix(1);
        std::string& text = texts.back();
        if (!text.ends_with('+') && !CutInsideRun(before, width)) text += ' ';
        text += line;
        width = kLineCapacity - kContinuationIndent;
      } else {
        texts.emplace_back(line);
        width = kLineCapacity;
      }
      before = line;
    }
  }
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
    const std::size_t between = text.rfind(kBetween);
    if (between == std::string::npos) {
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
