// cheatfolio: the cheat-code collection in the current folder, on the controlling terminal.
#include <memory>

#include "core/program_state.h"
#include "app/failure_ending.h"
#include "app/startup.h"
#include "screen/program_runner.h"
#include "core/standard_output.h"
#include "sound/real_speaker.h"

int main() {
  cheatfolio::MachineSpeaker speaker;
  return cheatfolio::RunInRealTerminal("cheatfolio", speaker, [](cheatfolio::Console& console) {
    // Printouts with no printer port go to standard output: onto the screen when that is the
    // terminal itself, so the display stays whole, or to wherever it was redirected.
    std::unique_ptr<cheatfolio::StandardOutput> output;
    if (cheatfolio::StandardOutputIsTheTerminal()) {
      output = std::make_unique<cheatfolio::ScreenOutput>(console);
    } else {
      output = std::make_unique<cheatfolio::DescriptorOutput>();
    }
    cheatfolio::ProgramState state(console, *output);
    return cheatfolio::RunCheatfolio(state);
  }, cheatfolio::ExplainCheatfolioEnd);
}
