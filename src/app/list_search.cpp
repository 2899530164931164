#include "app/list_search.h"

#include <optional>
#include <string_view>

#include "collection/text_search.h"
#include "screen/furniture.h"
#include "screen/line_editor.h"
#include "screen/pc_keys.h"
#include "session/game_file_scan.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kPrompt = "Find: ";
constexpr std::string_view kMissNotice = "Not found: ";
// The prompt and the miss notice stand on row 25 from column 2 to its end, in the status line's
// colours. That holds 79 cells, but a character in its last one would scroll the row.
constexpr int kStatusRowColumn = 2;
constexpr std::size_t kStatusRowRoom = kScreenColumns - 2;

static_assert(kPrompt.size() + kSearchTextCapacity == kStatusRowRoom, "the cursor after a full text is on the row");

void StatusRowColours(Console& console) {
  console.SetTextColour(colour::kBlack);
  console.SetBackground(colour::kLightGrey);
}

// The status row showing `text` as far as it fits.
void ShowOnStatusRow(Console& console, std::string_view text) {
  console.SetWindow(kStatusRowColumn, kKeyCellRow, kScreenColumns, kKeyCellRow);
  StatusRowColours(console);
  console.ClearWindow();
  console.WriteGlyphs(text.substr(0, kStatusRowRoom));
}

// The status line as the list shows it, and the list window set again for the list's drawing.
void RestoreStatusRow(Console& console) {
  WorkFrameStatusRow(console);
  ListWindow(console);
}

// The prompt on the status row, with the cursor shown after the text: what was typed when
// Enter ends it, none when Esc does. The cursor is as it was afterwards (the list hides it).
std::optional<std::string> ReadSearchText(Console& console) {
  StatusRowColours(console);
  return EditLine(console, {.prompt = kPrompt,
                            .row = kKeyCellRow,
                            .column = kStatusRowColumn,
                            .room = kSearchTextCapacity,
                            .escape = LinePrompt::Escape::kCancels,
                            .showCursor = true});
}

// The first game, from the one after `selected` on, round from the first game, and `selected`
// itself last, that holds the text. The games are looked at where they lie in the file's
// read-ahead; the last one looked at (the game found) is then read into CurrentGame, the list's
// read buffer, as a pass that read each game there would leave it.
std::optional<RecordNumber> FindTextFrom(ProgramState& state, RecordNumber selected, const TextSearch& text) {
  OpenRecordFile(state.GameFile);
  const RecordNumber count = RecordCount(state.GameFile);
  // With the cursor past the last game (after a delete there), every game comes after it.
  const RecordNumber first = selected + 1 < count ? selected + 1 : 0;
  SeekRecord(state.GameFile, first);
  RecordNumber record = first;
  for (RecordNumber tried = 0; tried < count; ++tried) {
    record = (first + tried) % count;
    if (record == 0 && tried > 0) SeekRecord(state.GameFile, 0);
    if (text.FirstIn(ReadRecordInPlace(state.GameFile))) {
      EndPassAt(state, record);
      return record;
    }
  }
  // None holds it: the pass ends on the last game looked at, `selected` or, past the end, the
  // last game.
  if (count > 0) EndPassAt(state, record);
  return std::nullopt;
}

void Search(ProgramState& state, ListView& list, ListSearch& search) {
  if (const std::optional<RecordNumber> found = FindTextFrom(state, list.Selected, TextSearch(search.lastText))) {
    PlaceCursorOn(list, *found);
    RestoreStatusRow(state.console);
    return;
  }
  ShowOnStatusRow(state.console, std::string(kMissNotice) + search.lastText);
  search.missShown = true;
  ListWindow(state.console);
}

}  // namespace

void AskAndSearch(ProgramState& state, ListView& list, ListSearch& search) {
  const std::optional<std::string> typed = ReadSearchText(state.console);
  if (!typed || typed->empty()) {
    RestoreStatusRow(state.console);
    return;
  }
  search.lastText = *typed;
  Search(state, list, search);
}

void SearchAgain(ProgramState& state, ListView& list, ListSearch& search) {
  if (search.lastText.empty()) {
    AskAndSearch(state, list, search);
  } else {
    Search(state, list, search);
  }
}

void EndMissNotice(Console& console, ListSearch& search) {
  if (!search.missShown) return;
  search.missShown = false;
  RestoreStatusRow(console);
}

}  // namespace cheatfolio
