#include "session/find_game.h"
#include "edit/confirm_box.h"
#include "edit/edit_page.h"
#include "edit/flows.h"
#include "edit/save_game.h"
#include "screen/furniture.h"

namespace cheatfolio {

namespace {

struct FieldPrompt {
  std::string_view prompt;
  Line78 GameRecord::*field;
  bool upperCase;
};
constexpr FieldPrompt kFieldPrompts[] = {
    {"What is the new name of the game? ", &GameRecord::Name, true},
    {"What is the new Game Company? ", &GameRecord::Company, false},
    {"What is the new Game type? ", &GameRecord::GameType, false},
    {"What are the systems that the game is on? ", &GameRecord::Systems, false},
};

// Offers each short field for change: an empty answer keeps it, any other (blanks alone too)
// replaces it whole.
void EditFields(Console& console, GameRecord& game) {
  console.WriteText("Editing ");
  console.WriteGlyphs(game.Name.Text());
  console.EndLine();
  console.WriteLine("Enter = no change");
  for (const FieldPrompt& field : kFieldPrompts) {
    console.WriteText(field.prompt);
    const std::string answer = console.ReadLine(kLineCapacity);
    if (answer.empty()) continue;
    Line78& stored = game.*field.field;
    stored.Assign(answer);
    if (field.upperCase) UpcaseText(stored);
  }
}

// A cleared black screen with the fanfare box, its one row showing `text`, then one key.
void FanfareNotice(Console& console, std::string_view text) {
  FullWindow(console);
  console.SetBackground(colour::kBlack);
  console.ClearWindow();
  FanfareBox(console);
  console.WriteText(text);
}

}  // namespace

void EditGame(ProgramState& state, Line78& name) {
  Console& console = state.console;
  if (!IsYes(ConfirmBox(console, kEditCaption, name))) return;
  const RecordNumber position = FindGame(state, name).position;
  GameRecord& game = state.CurrentGame;
  console.SetTextColour(colour::kYellow);
  console.SetBackground(colour::kBlue);
  DrawFrame(console, 1, 1, 80, 15);
  console.SetTextColour(colour::kWhite);
  console.SetBackground(colour::kBlue);
  EditFields(console, game);
  console.WriteLine("Now you will edit the codes.");
  // The page editor opens next: the key is read whole, so that an arrow's scan code is not typed
  // into the page.
  GetWholeKey(console);
  WorkFrame(console);
  EditPage(console, game.Codes, true);
  console.SetTextColour(colour::kWhite);
  FanfareNotice(console, "Now you will edit the Description");
  GetWholeKey(console);
  WorkFrame(console);
  EditPage(console, game.Description, true);
  FanfareNotice(console, "Save this entry? Y-n");
  if (IsNo(console.GetKey())) return;
  ReplaceAt(state, position, game);
}

}  // namespace cheatfolio
