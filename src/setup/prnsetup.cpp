#include "setup/prnsetup.h"

#include <sys/stat.h>

#include <new>
#include <string>

#include "base/break_check.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "db/record_file.h"
#include "db/replace_file.h"
#include "db/text_file.h"

namespace cheatfolio {

namespace {

constexpr const char* kProgramName = "prnsetup";

bool Exists(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0;
}

// The configuration is replaced by a whole new file, so that a kill or a power cut leaves it
// either as it was or complete; where it cannot be (a FIFO, a device, a file with a second name,
// a folder that takes no new file) it is written in place.
void WriteConfig(const std::string& name, const std::string& content) {
  if (ReplaceFile(name, content)) return;
  TextFile config;
  config.OpenForWriting(name);
  config.Write(content);
  config.Close();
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
  // "CONFIG.GAM" may be a FIFO that keeps the program waiting; Ctrl-C ends the wait.
  const OutsideWait wait(console);
  if (key == 'Y' || key == 'y') {
    WriteConfig(name, answer + "\r\n");
  } else if (!Exists(name)) {
    WriteConfig(name, "");
  } else {
    RemoveLeftoverOf(name);
  }
  console.Present();
  return 0;
}

std::optional<EarlyEnd> ExplainPrnsetupEnd(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileFailure& failure) {
    return EarlyEnd{failure.Code(), FailureLine(failure), FailureSentence(failure, kProgramName)};
  } catch (const std::bad_alloc&) {
    return EarlyEnd{failure::kOutOfMemory, OutOfMemoryLine(), OutOfMemorySentence(kProgramName)};
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace cheatfolio
