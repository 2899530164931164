/*
 * Builds a game's printout as one string in memory, each line passing through AddLine so that all
 * end alike. LastUsedLine measures both pages first, and the two numbers serve twice: they bound
 * what AddPage copies and set how much padding follows.
 */
#include "print_queue/printout.h"

#include <string_view>

namespace cheatfolio {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The lines of the layout besides the page lines themselves.
constexpr int kFixedLines = 10;

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += kLineEnd;
}

void AddPage(std::string& text, const TextPage& page, int lastUsed) {
  for (int number = 1; number <= lastUsed; ++number) {
    AddLine(text, page.Line(static_cast<std::size_t>(number)).Text());
  }
}

}  // namespace

int LastUsedLine(const TextPage& page) {
  int last = 0;
  for (std::size_t number = 1; number <= kPageLines; ++number) {
    if (!page.Line(number).Empty()) last = static_cast<int>(number);
  }
  return last;
}

std::string PrintoutOf(const GameRecord& game) {
  const int codesLast = LastUsedLine(game.Codes);
  const int descriptionLast = LastUsedLine(game.Description);
  std::string text;
  text += "From Cheatfolio V1 - your own cheat code collection: ";
  AddLine(text, game.Name.Text());
  // The pieces follow each other with nothing between them: " game " runs into "on ".
  text += "by ";
  text += game.Company.Text();
  text += ", a ";
  text += game.GameType.Text();
  text += " game ";
  text += "on ";
  AddLine(text, game.Systems.Text());
  AddLine(text, "");
  AddLine(text, "Codes: ");
  AddLine(text, "");
  AddPage(text, game.Codes, codesLast);
  AddLine(text, "");
  AddLine(text, "Description: ");
  AddLine(text, "");
  AddPage(text, game.Description, descriptionLast);
  AddLine(text, "");
  AddLine(text, "End of file.");
  // kFixedLines must equal the number of AddLine calls above, those inside AddPage left out, or
  // the total length is off. With 12 code lines and 5 description lines the count starts at 27, so
  // 38 empty lines follow; from 65 on none do.
  for (int line = kFixedLines + codesLast + descriptionLast; line < kPrintoutLines; ++line) AddLine(text, "");
  return text;
}

}  // namespace cheatfolio
