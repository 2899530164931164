#include "view/print_game.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "session/printer_port.h"
#include "session/standard_output.h"
#include "print_queue/printout.h"
#include "db/text_file.h"
#include "print_queue/print_queue.h"

namespace cheatfolio {

namespace {

// The stream of one printout: a file or device, a standard output (the program's own, or the
// screen when the port names the user's terminal), or a print queue, which takes the whole
// printout as one job when it is closed.
class Printout {
 public:
  explicit Printout(ProgramState& state) : state_(state) {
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
      case PrinterDestination::Kind::kQueue:
        queue_ = std::move(destination.queue);
        break;
    }
  }

  void Write(std::string_view text) {
    if (queue_) {
      job_ += text;
    } else if (output_ != nullptr) {
      output_->Write(text);
    } else {
      port_.Write(text);
    }
  }

  void Close() {
    if (queue_) {
      PrintToQueue(*queue_, state_.PrinterPort, job_, JobTitleOf(state_.CurrentGame.Name.Text()));
      return;
    }
    if (output_ == nullptr) port_.Close();
    // The terminal showed the printout; the screen its caller draws next must replace it all.
    if (output_ != nullptr && output_->IsScreen()) state_.console.RedrawInFull();
  }

 private:
  ProgramState& state_;
  StandardOutput* output_ = nullptr;  // none when the printout goes to port_
  std::optional<ScreenOutput> screen_;
  TextFile port_;
  std::optional<PrintQueue> queue_;
  std::string job_;  // the printout for the queue
};

}  // namespace

void PrintGame(ProgramState& state) {
  Printout printout(state);
  const std::string text = PrintoutOf(state.CurrentGame);
  // Line by line, as a printer takes it: the screen shows each line as it arrives.
  constexpr std::string_view kLineEnd = "\r\n";
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find(kLineEnd, from) + kLineEnd.size();
    printout.Write(std::string_view(text).substr(from, end - from));
    from = end;
  }
  printout.Close();
}

}  // namespace cheatfolio
