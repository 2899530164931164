// cheatfolio: the cheat-code collection in the current folder, or the one named, on the
// controlling terminal.
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "session/program_state.h"
#include "app/failure_ending.h"
#include "app/startup.h"
#include "base/program_arguments.h"
#include "screen/program_runner.h"
#include "session/standard_output.h"
#include "sound/real_speaker.h"

namespace {

constexpr cheatfolio::ProgramAbout kAbout{
    "cheatfolio",
    "Browses, prints and edits the collection of video-game cheat codes in FOLDER, or in the current "
    "folder (Game.dat, printing to the port that CONFIG.GAM names) on an 80 x 25 text screen.\n"
    "Its keys, screens and files are told in its manual page: man cheatfolio."};

}  // namespace

int main(int argc, char** argv) {
  // Answered, and a folder named entered, before the terminal is touched.
  if (const auto code = cheatfolio::AnswerArguments(kAbout, std::span(argv + 1, argv + argc), std::cout, std::cerr)) {
    return *code;
  }
  cheatfolio::MachineSpeaker speaker;
  // What the opening of the collection left alone (a mark of another user), told on standard
  // error once the terminal is given back.
  std::vector<std::string> notices;
  const int code = cheatfolio::RunInRealTerminal("cheatfolio", speaker, [&notices](cheatfolio::Console& console) {
    // Printouts with no printer port go to standard output: onto the screen when that is the
    // terminal itself, so the display stays whole, or to wherever it was redirected.
    std::unique_ptr<cheatfolio::StandardOutput> output;
    if (cheatfolio::StandardOutputIsTheTerminal()) {
      output = std::make_unique<cheatfolio::ScreenOutput>(console);
    } else {
      output = std::make_unique<cheatfolio::DescriptorOutput>();
    }
    cheatfolio::ProgramState state(console, *output);
    // However the run ends, a failure included.
    struct KeepNotices {
      cheatfolio::ProgramState& state;
      std::vector<std::string>& notices;
      ~KeepNotices() { notices = state.collection.TakeNotices(); }
    } keep{state, notices};
    return cheatfolio::RunCheatfolio(state);
  }, cheatfolio::ExplainCheatfolioEnd);
  for (const std::string& notice : notices) std::cerr << "cheatfolio: " << notice << '\n';
  return code;
}
