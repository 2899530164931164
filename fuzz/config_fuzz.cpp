// "CONFIG.GAM" of any bytes, read as start-up reads it, and the port it names followed to where
// a printout would go (nothing is printed).
//
// The port must be the file's first line, up to the first CR, LF or Ctrl-Z, cut to 80
// characters; reading never fails on a file that is there. The port names a print queue exactly
// when QueueOfPort says so (nothing is sent to one here). Choosing the destination may refuse
// the port only with code 3 (a NUL in the name) or 5 (the collection's own files, which the
// folder holds). No message that names the port may carry a control byte to the terminal.
#include <string>
#include <string_view>

#include "app/config.h"
#include "session/printer_port.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "base/quoted_name.h"
#include "support/fuzz_support.h"

namespace cheatfolio::fuzz {
namespace {

std::string ExpectedPort(std::string_view file) {
  const std::size_t end = file.find_first_of(std::string_view("\r\n\x1a", 3));
  return std::string(file.substr(0, std::min({end, file.size(), kPrinterPortCapacity})));
}

}  // namespace

void TestOneInput(std::string_view file) {
  // The collection's files, which no port may lead to.
  static const bool collectionMade = [] {
    WriteFile(kGameFileName, "");
    WriteFile(kScratchFileName, "");
    return true;
  }();
  Check(collectionMade, "the collection's files are there");
  WriteFile(kConfigFileName, file);
  HeadlessProgram program;
  try {
    ReadConfig(program.state);
  } catch (const FileFailure& failure) {
    Check(false, "a CONFIG.GAM that is there is read");
  }
  const std::string& port = program.state.PrinterPort;
  Check(port == ExpectedPort(file), "the port is the first line, cut to 80 characters");

  CheckPrintable(EscapedName(port), "the escaped port shows no control byte");
  const FileFailure failure(failure::kOutOfPaper, "0000:0000", port, FileOp::kWrite, 0);
  CheckPrintable(FailureSentence(failure, "cheatfolio"), "a failure sentence shows no control byte");

  try {
    const PrinterDestination destination = ChoosePrinterDestination(port);
    Check((destination.kind == PrinterDestination::Kind::kStandardOutput) == port.empty(),
          "standard output exactly when no port is named");
    Check(destination.path.find('\0') == std::string::npos, "a path holds no NUL");
    // The PC's printer names and lp:NAME are print queues, never files.
    const bool queue = QueueOfPort(port).has_value();
    Check((destination.kind == PrinterDestination::Kind::kQueue) == queue, "a print queue exactly for its names");
    Check(port.empty() || destination.kind == PrinterDestination::Kind::kQueue || !destination.path.empty(),
          "a named port leads to a file or a print queue");
    Check(destination.kind != PrinterDestination::Kind::kQueue || destination.path.empty(),
          "a print queue is never opened as a file");
  } catch (const FileFailure& refused) {
    const bool nul = port.find('\0') != std::string::npos;
    Check(refused.Code() == (nul ? failure::kPathNotFound : failure::kAccessDenied),
          "a port is refused for a NUL (3) or for naming the collection (5)");
    CheckPrintable(FailureSentence(refused, "cheatfolio"), "a refusal shows no control byte");
  }
}

}  // namespace cheatfolio::fuzz
