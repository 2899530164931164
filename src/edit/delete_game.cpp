#include "session/find_game.h"
#include "edit/confirm_box.h"
#include "edit/flows.h"
#include "edit/save_game.h"

namespace cheatfolio {

void DeleteGame(ProgramState& state, Line78& name) {
  // The name comes from the entry the list has just read, so the lookup finds the first entry
  // that bears it and never needs the picker.
  const RecordNumber position = FindGame(state, name).position;
  if (IsYes(ConfirmBox(state.console, kDeleteCaption, state.CurrentGame.Name))) RemoveAt(state, position);
}

}  // namespace cheatfolio
