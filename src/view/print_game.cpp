#include "view/print_game.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/printer_port.h"
#include "core/standard_output.h"
#include "db/text_file.h"
#include "view/page_viewer.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Every printout is this long: the content and then empty lines.
constexpr int kPrintoutLines = 65;
// The lines of the layout besides the page lines themselves.
constexpr int kFixedLines = 10;

// The stream of one printout: a file or device, or a standard output (the program's own, or the
// screen when the port names the user's terminal).
class Printout {
 public:
  explicit Printout(ProgramState& state) : console_(state.console) {
    const PrinterDestination destination = ChoosePrinterDestination(state.PrinterPort);
    switch (destination.kind) {
      case PrinterDestination::Kind::kStandardOutput:
        output_ = &state.standardOutput;
        break;
      case PrinterDestination::Kind::kScreen:
        // Written to the terminal as it stands the printout would blank the screen and could
        // carry a record's escape codes to it; over the screen model it is shown as text.
        screen_.emplace(state.console);
        output_ = &*screen_;
        break;
      case PrinterDestination::Kind::kFile:
        port_.OpenForWriting(destination.path);
        break;
    }
  }

  void Line(std::string_view text) {
    std::string line(text);
    line += kLineEnd;
    if (output_ != nullptr) {
      output_->Write(line);
    } else {
      port_.Write(line);
    }
  }

  void Close() {
    if (output_ == nullptr) port_.Close();
    // The terminal showed the printout; the screen its caller draws next must replace it all.
    if (output_ != nullptr && output_->IsScreen()) console_.RedrawInFull();
  }

 private:
  Console& console_;
  StandardOutput* output_ = nullptr;  // none when the printout goes to port_
  std::optional<ScreenOutput> screen_;
  TextFile port_;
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
