#include "screen/program_runner.h"
#include "setup/prnsetup.h"
#include "sound/real_speaker.h"

int main() {
  cheatfolio::MachineSpeaker speaker;
  return cheatfolio::RunInRealTerminal("prnsetup", speaker, cheatfolio::RunPrinterSetup,
                                       cheatfolio::ExplainPrnsetupEnd);
}
