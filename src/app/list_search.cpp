#include "app/list_search.h"

#include <optional>
#include <string_view>

#include "collection/text_search.h"
#include "screen/furniture.h"
#include "screen/pc_keys.h"
#include "session/game_file_scan.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kPrompt = "Find: ";
constexpr std::string_view kMissNotice = "Not found: ";
constexpr std::uint8_t kBackspaceKey = 8;
constexpr std::uint8_t kDeleteCode = 127;
// Row 25 from column 2 holds 79 cells, but a character in its last one would scroll the row.
constexpr std::size_t kStatusRowRoom = kScreenColumns - 2;

static_assert(kPrompt.size() + kSearchTextCapacity == kStatusRowRoom, "the cursor after a full text is on the row");

// Row 25 from column 2 to its end in the status line's colours, showing `text` as far as it fits.
void ShowOnStatusRow(Console& console, std::string_view text) {
  console.SetWindow(2, kKeyCellRow, kScreenColumns, kKeyCellRow);
  console.SetTextColour(colour::kBlack);
  console.SetBackground(colour::kLightGrey);
  console.ClearWindow();
  console.WriteGlyphs(text.substr(0, kStatusRowRoom));
}

// The status line as the list shows it, and the list window set again for the list's drawing.
void RestoreStatusRow(Console& console) {
  WorkFrameStatusRow(console);
  ListWindow(console);
}

bool Printable(std::uint8_t key) { return key >= ' ' && key != kDeleteCode; }

// The line input of the prompt, with the cursor shown after the text: what was typed when Enter
// ends it, none when Esc does. The cursor is as it was afterwards (the list hides it).
std::optional<std::string> ReadSearchText(Console& console) {
  const CursorShape shapeBefore = console.ReadCursorShape();
  ShowCursor(console);
  std::string text;
  std::optional<std::string> typed;
  for (;;) {
    ShowOnStatusRow(console, std::string(kPrompt) + text);
    const std::uint8_t key = console.GetKey();
    if (key == 0) {
      console.GetKey();  // the scan code of an extended key, which the prompt ignores
    } else if (key == kEnterKey) {
      typed = text;
      break;
    } else if (key == kEscapeKey) {
      break;
    } else if (key == kBackspaceKey) {
      if (!text.empty()) text.pop_back();
    } else if (Printable(key) && text.size() < kSearchTextCapacity) {
      text += static_cast<char>(key);
    }
  }
  console.WriteCursorShape(shapeBefore);
  return typed;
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
  std::optional<RecordNumber> found;
  RecordNumber record = first;
  for (RecordNumber tried = 0; tried < count; ++tried, ++record) {
    if (record == count) {
      record = 0;
      SeekRecord(state.GameFile, 0);
    }
    if (text.FirstIn(ReadRecordInPlace(state.GameFile))) {
      found = record;
      break;
    }
  }
  if (count > 0) {
    EndPassAt(state, found ? *found : (record + count - 1) % count);
  }
  return found;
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
