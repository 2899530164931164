#include "screen/program_runner.h"
#include "setup/prnsetup.h"

int main() {
  return cheatfolio::RunInRealTerminal("prnsetup", cheatfolio::RunPrinterSetup, cheatfolio::ExplainPrnsetupEnd);
}
