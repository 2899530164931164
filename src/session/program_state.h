// The program-wide state of cheatfolio: the one record buffer, the printer port, the collection
// with its two record files, and the console. main creates it; every screen receives it by
// reference.
#pragma once

#include <string>
#include <string_view>

#include "collection/collection.h"
#include "db/file_names.h"
#include "db/game_record.h"
#include "db/record_file.h"
#include "screen/console.h"

namespace cheatfolio {

// Where a printout goes when no printer port is named: the program's standard output, which may
// be the screen itself or a file the user redirected it to.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  // Writes the bytes; ends the program through StopOnFileError when that fails.
  virtual void Write(std::string_view bytes) = 0;
  // True when standard output is the terminal the screens are drawn on.
  virtual bool IsScreen() const = 0;
};

struct ProgramState {
  ProgramState(Console& theConsole, StandardOutput& theStandardOutput)
      : console(theConsole), standardOutput(theStandardOutput) {}

  Console& console;
  StandardOutput& standardOutput;
  GameRecord CurrentGame{};
  std::string PrinterPort;  // at most kPrinterPortCapacity bytes
  // Opened at the start and held for the whole run, so that no second run rewrites the
  // collection beside this one; every change goes through it.
  Collection collection;
  // The collection's own files, which its opening binds to "Game.dat" and "Deter.pee".
  RecordFile& GameFile = collection.GameFile();
  RecordFile& ScratchFile = collection.ScratchFile();
};

}  // namespace cheatfolio
