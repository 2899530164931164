#include "app/startup.h"

#include <array>
#include <string_view>

#include "app/browse_games.h"
#include "app/config.h"
#include "base/break_check.h"
#include "screen/furniture.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kTitleLine = " Cheatfolio v1.0";

// At most six lines of at most 75 characters.
constexpr std::array<std::string_view, 6> kCredits = {
    "  Your own collection of video-game cheat codes, kept in one file.",
    "  Look up a game, read its codes and notes, print them, add your own.",
    "  In the list: a letter jumps, the arrows move, Enter opens a game,",
    "  Alt-A adds a game, Alt-E and Alt-D edit and delete the one you are on,",
    "  / finds a text in any game, F3 finds it again, ? shows help, Esc quits.",
    "  Press any key to begin.",
};

}  // namespace

void ShowTitle(Console& console) {
  DrawFrame(console, 1, 5, 80, 13);
  console.SetTextColour(colour::kWhite);
  console.SetBackground(colour::kBlue);
  console.ClearWindow();
  console.WriteLine(kTitleLine);
  for (std::size_t i = 0; i < kCredits.size(); ++i) {
    // A line end on the window's last row would scroll the title out of the frame.
    if (i + 1 < kCredits.size()) {
      console.WriteLine(kCredits[i]);
    } else {
      console.WriteText(kCredits[i]);
    }
  }
}

int RunCheatfolio(ProgramState& state) {
  Console& console = state.console;
  // Ctrl-C while a file call blocks (a FIFO, a stalled printer) ends the run as it does at a key.
  const ScopedBreakCheck breakCheck([&console] { console.CheckBreak(); });
  // Before any file is created or truncated: a second run on this collection ends here, and a
  // copy an earlier run left unfinished is finished.
  state.collection.Open(kGameFileName, ".", Collection::Use::kChange);
  // The one pass over the collection that gives the lookups their index of names runs while the
  // title waits for its key and the start cue sounds; the first lookup waits for what is left.
  state.collection.IndexInBackground();
  HideCursor(console);
  console.ClearWindow();
  ShowTitle(console);
  console.GetKey();
  {
    // "CONFIG.GAM" may be a FIFO that keeps the program waiting; Ctrl-C ends the wait.
    const OutsideWait wait(console);
    ReadConfig(state);
  }
  // The collection's opening bound both files, "Game.dat" and "Deter.pee", where it found them.
  CreateRecordFile(state.ScratchFile);
  StartScreen(console);
  BrowseGames(state);
  ResetScreen(console);
  CueExit(console);
  ShowCursor(console);
  EraseRecordFile(state.ScratchFile);
  console.ClearWindow();
  return 0;
}

}  // namespace cheatfolio
