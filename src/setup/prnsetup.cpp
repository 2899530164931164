#include "setup/prnsetup.h"

#include <sys/stat.h>

#include <string>

#include "db/break_check.h"
#include "db/failure.h"
#include "db/file_names.h"
#include "db/record_file.h"
#include "db/text_file.h"

namespace cheatfolio {

namespace {

bool Exists(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0;
}

}  // namespace

int RunPrinterSetup(Console& console) {
  // Ctrl-C while a file call blocks (a "CONFIG.GAM" that is a FIFO) ends the run as at a key.
  const ScopedBreakCheck breakCheck([&console] { console.CheckBreak(); });
  console.ClearWindow();
  console.WriteText("What port is your printer connected to? ");
  const std::string answer = console.ReadLine(kPrinterPortCapacity);
  console.WriteText(answer + " Is this correct?");
  const std::uint8_t key = console.GetKey();
  // A configuration written on a PC file system may be named in another case; it is the one to
  // keep or replace.
  const std::string name = ExistingNameFor(kConfigFileName);
  if (key == 'Y' || key == 'y') {
    TextFile config;
    config.OpenForWriting(name);
    config.Write(answer + "\r\n");
    config.Close();
  } else if (!Exists(name)) {
    TextFile config;
    config.OpenForWriting(name);
    config.Close();
  }
  console.Present();
  return 0;
}

std::optional<EarlyEnd> ExplainPrnsetupEnd(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileFailure& failure) {
    return EarlyEnd{failure.Code(), FailureLine(failure), FailureSentence(failure, "prnsetup")};
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace cheatfolio
