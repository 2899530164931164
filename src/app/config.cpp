/*
 * Opens the configuration file, keeps its length-capped first line as PrinterPort and closes it.
 */
#include "app/config.h"

#include "db/text_file.h"

namespace cheatfolio {

void ReadConfig(ProgramState& state) {
  TextFile config;
  config.OpenForReading(kConfigFileName);
  state.PrinterPort = config.ReadFirstLine(kPrinterPortCapacity);
  config.Close();
}

}  // namespace cheatfolio
