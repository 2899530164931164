#include "session/list_view.h"

#include <algorithm>
#include <string>

#include "session/game_file_scan.h"

#include "screen/furniture.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

constexpr char kColumnBar = static_cast<char>(179);

Line78& RowText(ListState& list, int row) { return list.Rows[static_cast<std::size_t>(row - 1)]; }

// Brings a field to `width` characters in place: blanks are added at its end, or it is cut.
void FitField(Line78& field, std::size_t width) {
  for (std::size_t i = field.Length(); i < width; ++i) field.chars[i] = ' ';
  field.length = static_cast<std::uint8_t>(width);
}

// Fits the four short fields of `game` to the layout and joins them into one row text.
Line78 BuildRow(GameRecord& game, const RowLayout& layout) {
  Line78* const fields[] = {&game.Name, &game.Company, &game.GameType, &game.Systems};
  std::string text;
  for (std::size_t i = 0; i < layout.fieldWidths.size(); ++i) {
    if (i > 0) {
      text += kColumnBar;
      text += ' ';
    }
    FitField(*fields[i], layout.fieldWidths[i]);
    text += fields[i]->Text();
  }
  text.resize(layout.rowWidth);
  Line78 row{};
  row.Assign(text);
  return row;
}

void PaintRow(Console& console, ListState& list, int row, int background) {
  console.SetTextColour(colour::kYellow);
  console.SetBackground(background);
  console.MoveCursor(1, row);
  console.WriteGlyphs(RowText(list, row).Text());
}

}  // namespace

void StartList(ProgramState& state, ListState& list) {
  ClearRows(list);
  OpenRecordFile(state.GameFile);
  list.Redraw = true;
  list.Selected = 0;
  list.CursorRow = 1;
  WorkFrame(state.console);
}

void RunList(ProgramState& state, ListState& list, const std::function<bool(ListKey)>& act) {
  bool done = false;
  while (!done) {
    DrawRows(state.console, list);
    done = act(ReadListKey(state.console));
    FillRows(state, list);
  }
}

void FillRows(ProgramState& state, ListState& list) {
  OpenRecordFile(state.GameFile);
  SeekRecord(state.GameFile, list.Selected - list.CursorRow + 1);
  for (int row = 1; row <= kListRows; ++row) {
    if (AtEndOfFile(state.GameFile)) break;
    ReadRecord(state.GameFile, state.CurrentGame);
    RowText(list, row) = BuildRow(state.CurrentGame, *list.layout);
  }
}

void DrawRows(Console& console, ListState& list) {
  // With the selection past the end of the file (the last game deleted) or on its last game,
  // MoveDown can move the cursor row without the selection, which shifts every row by one game.
  const RecordNumber first = list.Selected - list.CursorRow + 1;
  if (first != list.drawnFirst) list.Redraw = true;
  if (list.Redraw) {
    console.SetBackground(colour::kBlue);
    console.ClearWindow();
    console.SetTextColour(colour::kYellow);
    for (int row = 1; row <= kListRows; ++row) {
      if (RowText(list, row).Empty()) continue;
      console.MoveCursor(1, row);
      console.WriteGlyphs(RowText(list, row).Text());
    }
    list.Redraw = false;
    list.redRow = 0;
    list.drawnFirst = first;
  }
  const int cursor = list.CursorRow;
  if (cursor > 1) PaintRow(console, list, cursor - 1, colour::kBlue);
  if (cursor < kListRows) PaintRow(console, list, cursor + 1, colour::kBlue);
  // A move of more than one row without a full redraw (PgDn in a short list) leaves the former
  // cursor row out of the neighbours repainted above.
  if (list.redRow != 0 && (list.redRow < cursor - 1 || list.redRow > cursor + 1)) {
    PaintRow(console, list, list.redRow, colour::kBlue);
  }
  PaintRow(console, list, cursor, colour::kRed);
  list.redRow = cursor;
  console.SetBackground(colour::kBlue);
}

void ClearRows(ListState& list) {
  for (Line78& row : list.Rows) row.length = 0;
}

void MoveUp(ListState& list) {
  if (list.Selected > 0) --list.Selected;
  if (list.CursorRow > 1) {
    --list.CursorRow;
  } else {
    list.Redraw = true;
  }
}

void MoveDown(ProgramState& state, ListState& list) {
  const RecordNumber count = RecordCount(state.GameFile);
  if (list.CursorRow < count) ++list.CursorRow;
  if (list.Selected < count - 1) ++list.Selected;
  if (list.CursorRow > kListRows) {
    list.CursorRow = kListRows;
    list.Redraw = true;
  }
}

void PageUp(ListState& list) {
  for (int i = 0; i < kListRows; ++i) MoveUp(list);
}

void PageDown(ProgramState& state, ListState& list) {
  for (int i = 0; i < kListRows; ++i) MoveDown(state, list);
}

void JumpToLetter(ProgramState& state, ListState& list, std::uint8_t letter) {
  list.Selected = 0;
  list.CursorRow = 1;
  list.Redraw = true;
  OpenRecordFile(state.GameFile);
  GameFileScan scan(state);
  const std::optional<RecordNumber> found = scan.StopAtFirstFrom(letter);
  // Finding none, the pass moves down past every game.
  MoveDownFromTop(state, list, found.value_or(scan.Names().Count()));
}

// MoveDown raises the row while it is below the number of games, and past row 21 scrolls.
void MoveDownFromTop(ProgramState& state, ListState& list, RecordNumber times) {
  const RecordNumber count = RecordCount(state.GameFile);
  list.Selected = std::min(times, std::max<RecordNumber>(count - 1, 0));
  list.CursorRow = static_cast<int>(std::min<RecordNumber>({times + 1, std::max<RecordNumber>(count, 1), kListRows}));
  if (times >= kListRows && count > kListRows) list.Redraw = true;
}

void PlaceCursorOn(ListState& list, RecordNumber record) {
  list.Selected = record;
  list.CursorRow = record < kListRows ? static_cast<int>(record) + 1 : kListRows;
  list.Redraw = true;
}

bool MoveForKey(ProgramState& state, ListState& list, std::uint8_t scanCode) {
  switch (scanCode) {
    case scan::kUp:
      MoveUp(list);
      return true;
    case scan::kPgUp:
      PageUp(list);
      return true;
    case scan::kDown:
      MoveDown(state, list);
      return true;
    case scan::kPgDn:
      PageDown(state, list);
      return true;
    default:
      return false;
  }
}

ListKey ReadListKey(Console& console) {
  std::uint8_t code = KeyCellWait(console);
  std::uint8_t scan = 0;
  if (code == 0) scan = console.GetKey();
  code = UpcaseKey(code);
  ListWindow(console);
  return {code, scan};
}

void ListWindow(Console& console) {
  console.SetWindow(kListLeft, kListTop, kListRight, kListBottom);
  console.SetTextColour(colour::kYellow);
  console.SetBackground(colour::kBlue);
}

}  // namespace cheatfolio
