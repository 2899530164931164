// A program state over a headless terminal in a scratch folder, for the viewing screens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/program_state.h"
#include "screen/headless_terminal.h"
#include "support/fixtures.h"
#include "support/recording.h"
#include "session/standard_output.h"

namespace cheatfolio::testing {

// A game with short values and one line on each page.
inline GameRecord SampleGame() {
  return MakeGame({"Doom", "id Software", "Shooter", "PC, Amiga", {"IDDQD god mode"}, {"Demons on Mars."}});
}

struct ViewBench {
  enum class Output { kCaptured, kScreen };

  explicit ViewBench(const std::vector<GameRecord>& games, Output where = Output::kCaptured)
      : state(console, where == Output::kScreen ? static_cast<StandardOutput&>(screenOutput)
                                                : static_cast<StandardOutput&>(captured)) {
    WriteGameFile(kGameFileName, games);
    BindFile(state.GameFile, kGameFileName);
    BindFile(state.ScratchFile, kScratchFileName);
  }

  ScratchFolder folder;
  RecordingTerminal terminal;
  Console console{terminal, terminal};
  CapturedOutput captured;
  ScreenOutput screenOutput{console};
  ProgramState state;
};

}  // namespace cheatfolio::testing
