#include "edit/save_game.h"

#include "screen/furniture.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kSavingNotice = "Saving.. Please wait";

void ShowSavingNotice(Console& console) {
  FullWindow(console);
  console.SetBackground(colour::kBlack);
  console.ClearWindow();
  console.SetTextColour(colour::kWhite);
  console.WriteText(kSavingNotice);
  // The rewrite of a large collection takes a moment: the notice must be on the terminal while
  // it runs, not only at the next key.
  console.Present();
}

}  // namespace

void SaveGame(ProgramState& state, GameRecord record) {
  ShowSavingNotice(state.console);
  state.collection.InsertGame(record);
}

void RemoveAt(ProgramState& state, RecordNumber position) {
  state.collection.RemoveGame(position);
}

void ReplaceAt(ProgramState& state, RecordNumber position, GameRecord record) {
  ShowSavingNotice(state.console);
  state.collection.ReplaceGame(position, record);
}

}  // namespace cheatfolio
