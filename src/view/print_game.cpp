#include "view/print_game.h"

#include <string>
#include <string_view>

#include "db/text_file.h"
#include "view/page_viewer.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Every printout is this long: the content and then empty lines.
constexpr int kPrintoutLines = 65;
// The lines of the layout besides the page lines themselves.
constexpr int kFixedLines = 10;

// The stream of one printout: the printer port, or standard output when no port is named.
class Printout {
 public:
  explicit Printout(ProgramState& state) : standardOutput_(state.standardOutput) {
    toStandardOutput_ = state.PrinterPort.empty();
    if (!toStandardOutput_) port_.OpenForWriting(state.PrinterPort);
  }

  void Line(std::string_view text) {
    std::string line(text);
    line += kLineEnd;
    if (toStandardOutput_) {
      standardOutput_.Write(line);
    } else {
      port_.Write(line);
    }
  }

  void Close() {
    if (!toStandardOutput_) port_.Close();
  }

 private:
  StandardOutput& standardOutput_;
  TextFile port_;
  bool toStandardOutput_ = false;
};

void PrintPage(Printout& printout, const TextPage& page, int lastUsed) {
  for (int number = 1; number <= lastUsed; ++number) {
    printout.Line(page.Line(static_cast<std::size_t>(number)).Text());
  }
}

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace

void PrintGame(ProgramState& state) {
  Printout printout(state);
  const GameRecord& game = state.CurrentGame;
  const int codesLast = LastUsedLine(game.Codes);
  const int descriptionLast = LastUsedLine(game.Description);

  printout.Line(Join({"From Cheatfolio V1 - your own cheat code collection: ", game.Name.Text()}));
  printout.Line(Join({"by ", game.Company.Text(), ", a ", game.GameType.Text(), " game ", "on ",
                      game.Systems.Text()}));
  printout.Line("");
  printout.Line("Codes: ");
  printout.Line("");
  PrintPage(printout, game.Codes, codesLast);
  printout.Line("");
  printout.Line("Description: ");
  printout.Line("");
  PrintPage(printout, game.Description, descriptionLast);
  printout.Line("");
  printout.Line("End of file.");
  for (int line = kFixedLines + codesLast + descriptionLast; line < kPrintoutLines; ++line) printout.Line("");
  printout.Close();
}

}  // namespace cheatfolio
