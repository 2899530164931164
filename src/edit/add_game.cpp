/*
 * Leads the user through adding a game: it checks that there is room, asks for the name, turns
 * down one already present, has the rest filled in and saves on confirmation. The game is composed
 * directly in the program state's CurrentGame, which SaveGame is then given. The checks open the
 * collection file themselves, and AddGame closes it at the end whichever way the flow went.
 */
#include "edit/flows.h"

#include <string>

#include "edit/confirm_box.h"
#include "edit/edit_page.h"
#include "edit/save_game.h"
#include "screen/furniture.h"
#include "session/game_file_scan.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kNamePrompt = "What is the name of the game you are adding? ";
constexpr std::string_view kDuplicateNotice = "That Game already exists!";

// The member pointer lets one loop fill three different fields; the order of the table is the
// order of the questions.
struct FieldPrompt {
  std::string_view prompt;
  Line78 GameRecord::*field;
};
constexpr FieldPrompt kFieldPrompts[] = {
    {"What's the company's name? ", &GameRecord::Company},
    {"What type of game is this? ", &GameRecord::GameType},
    {"On what systems will you find this game? ", &GameRecord::Systems},
};

constexpr std::string_view kCodesNotice[] = {
    "You will now enter a screen that is provided for codes,",
    "press esc when you are done. Press any key to continue",
};

// Opens the collection as a side effect, since the count is taken from the file.
bool CollectionFull(ProgramState& state) {
  OpenRecordFile(state.GameFile);
  return RecordCount(state.GameFile) >= kMostGames;
}

// A notice in the input frame, one key, and the flow ends without saving.
void Refuse(Console& console, std::string_view notice) {
  console.WriteText(notice);
  console.EndLine();
  console.GetKey();
}

std::string ReadAnswer(Console& console, std::string_view prompt) {
  console.WriteText(prompt);
  // Input is limited to a line's capacity, as the answers are stored in Line78 fields.
  return console.ReadLine(kLineCapacity);
}

// Fills CurrentGame's name, short fields and both pages, and asks whether to save it.
bool ComposeGame(ProgramState& state, const Line78& name) {
  Console& console = state.console;
  GameRecord& game = state.CurrentGame;
  // Emptying a record and storing a text change lengths and characters only: the bytes behind
  // them stay as the record buffer held them, and go to the file as they are.
  ClearRecord(game);
  // The record has just been cleared, so `name` must not refer to CurrentGame's own Name; AddGame
  // passes a local line.
  game.Name.Assign(name.Text());
  for (const FieldPrompt& field : kFieldPrompts) (game.*field.field).Assign(ReadAnswer(console, field.prompt));
  CueBeep(console);
  for (const std::string_view line : kCodesNotice) console.WriteLine(line);
  AwaitKey(console);
  EditPage(console, game.Codes, false);
  CueFanfare(console);
  ResetScreen(console);
  MessageBox(console);
  console.WriteLine("You will now enter a screen that is provided for a ");
  console.WriteText("detailed description of ");
  console.WriteGlyphs(game.Name.Text());
  console.WriteText(". press a key to continue");
  console.EndLine();
  AwaitKey(console);
  EditPage(console, game.Description, false);
  FullWindow(console);
  console.SetBackground(colour::kBlack);
  console.ClearWindow();
  MessageBox(console);
  console.WriteText("Save this entry? (Y-n)");
  // Any key that IsNo does not take as a no saves the game, which makes yes the default. After a
  // no, CurrentGame still holds what was entered.
  return !IsNo(console.GetKey());
}

}  // namespace

// Compares the name as it comes, without folding it here; AddGame upcases its own beforehand.
bool NameInCollection(ProgramState& state, Line78 name) {
  OpenRecordFile(state.GameFile);
  return GameFileScan(state).StopAtFirstNamed(name).has_value();
}

void AddGame(ProgramState& state) {
  Console& console = state.console;
  ShowCursor(console);
  ResetScreen(console);
  console.SetTextColour(colour::kWhite);
  console.SetBackground(colour::kBlue);
  DrawFrame(console, 1, 1, 80, 12);
  console.SetTextColour(colour::kYellow);
  console.SetBackground(colour::kBlue);
  // Asked before the first question, so that nobody fills in a whole game that cannot be stored.
  if (CollectionFull(state)) {
    Refuse(console, "The collection is full: " + std::to_string(kMostGames) + " games. Delete a game to make room.");
  } else {
    Line78 name = MakeLine(ReadAnswer(console, kNamePrompt));
    // Done before the lookup, so that the name checked for a duplicate is the very one that
    // ComposeGame stores.
    UpcaseText(name);
    if (NameInCollection(state, name)) {
      Refuse(console, kDuplicateNotice);
    } else if (ComposeGame(state, name)) {
      SaveGame(state, state.CurrentGame);
    }
  }
  HideCursor(console);
  ResetScreen(console);
  // A refusal or a no can leave the file open from the checks, while a save may already have
  // closed it, hence the test.
  if (state.GameFile.IsOpen()) CloseRecordFile(state.GameFile);
}

}  // namespace cheatfolio
