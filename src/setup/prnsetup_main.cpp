/*
 * Starts prnsetup: the command line is settled first, and only if that yields no exit code does
 * the printer question run in the terminal.
 */
#include <iostream>
#include <span>

#include "base/program_arguments.h"
#include "screen/program_runner.h"
#include "setup/prnsetup.h"
#include "sound/real_speaker.h"

namespace {

constexpr cheatfolio::ProgramAbout kAbout{
    "prnsetup",
    "Asks where cheatfolio's printouts go (a file or a printer device) and writes the answer to "
    "CONFIG.GAM in FOLDER, or in the current folder.\n"
    "The question and the file are told in its manual page: man prnsetup."};

}  // namespace

int main(int argc, char** argv) {
  // Answered, and a folder named entered, before the terminal is touched.
  if (const auto code = cheatfolio::AnswerArguments(kAbout, std::span(argv + 1, argv + argc), std::cout, std::cerr)) {
    // The test is whether a code is present, so a code of 0 also ends the run here.
    return *code;
  }
  // Outlives the run below, so its ending-signal hook stays set until that returns; no sound
  // device opens before the first tone.
  cheatfolio::MachineSpeaker speaker;
  return cheatfolio::RunInRealTerminal("prnsetup", speaker, cheatfolio::RunPrinterSetup,
                                       cheatfolio::ExplainPrnsetupEnd);
}
