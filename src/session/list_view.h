// The scrolling list of games that the game list and the nearest-name picker are both built on:
// 21 rows of the list window, one of them the cursor, refilled from GameFile after every key.
// The two screens differ only in how a game's row text is laid out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "session/program_state.h"

namespace cheatfolio {

inline constexpr int kListRows = 21;
// The inside of the work frame: screen columns 2 to 79, rows 2 to 23.
inline constexpr int kListLeft = 2;
inline constexpr int kListTop = 2;
inline constexpr int kListRight = 79;
inline constexpr int kListBottom = 23;

// How a game becomes a row text: Name, Company, GameType and Systems, each brought to its width
// by blanks at the end or by cutting, joined by a bar (179) and a blank, and the whole cut to
// `rowWidth`.
struct RowLayout {
  std::array<std::size_t, 4> fieldWidths;
  std::size_t rowWidth;
};

// 25 + 19 + 19 + 14 and three separators make 83 characters: only 9 of Systems show.
inline constexpr RowLayout kGameListLayout{{25, 19, 19, 14}, 78};
inline constexpr RowLayout kPickerLayout{{19, 19, 19, 10}, 73};

struct ListState {
  explicit ListState(const RowLayout& rowLayout) : layout(&rowLayout) {}

  const RowLayout* layout;
  bool Redraw = true;   // every row is drawn anew at the next DrawRows
  int CursorRow = 1;    // 1 to kListRows
  RecordNumber Selected = 0;  // the record under the cursor; may lie past the end of the file
  std::array<Line78, kListRows> Rows{};  // row 1 first; an empty text is a blank row
  int redRow = 0;       // the row last painted as the cursor, 0 when none is
  RecordNumber drawnFirst = -1;  // the record on row 1 when the rows were last drawn whole
};

// The game list's state.
struct ListView : ListState {
  ListView() : ListState(kGameListLayout) {}
};

// The nearest-name picker's state.
struct PickerView : ListState {
  PickerView() : ListState(kPickerLayout) {}
};

// One key of a list: the character, or 0 and the scan code of an extended key.
struct ListKey {
  std::uint8_t code;
  std::uint8_t scan;  // 0 for a plain key
};

// The start of a list's run: no row texts, GameFile open, the cursor on the first game, row 1,
// a full redraw due, and the work frame drawn.
void StartList(ProgramState& state, ListState& list);

// The passes of a list's run: draw, read one key, `act` on it, refill. Stops after the pass in
// which `act` says the run ends.
void RunList(ProgramState& state, ListState& list, const std::function<bool(ListKey)>& act);

// Reopens GameFile at the game on row 1 and reads up to 21 games into the row texts, through
// CurrentGame, whose four short fields are left widened or cut to the layout. Rows beyond the
// end of the file keep their texts. GameFile stays open.
void FillRows(ProgramState& state, ListState& list);
// Repaints the list window: all of it when Redraw is set or the list has shifted since it was
// last drawn whole, otherwise the cursor row, its two neighbours and the row that was the cursor
// before.
void DrawRows(Console& console, ListState& list);
void ClearRows(ListState& list);
void MoveUp(ListState& list);
// Asks GameFile (open) for its number of records.
void MoveDown(ProgramState& state, ListState& list);
void PageUp(ListState& list);
void PageDown(ProgramState& state, ListState& list);
// Puts the cursor on the first game, in file order, whose name starts with `letter` or a later
// character, or on the last game when there is none. An empty name is passed over. The game is
// found in the index of names; GameFile and CurrentGame are left as the pass from the first game,
// moving down past each one in front of it, leaves them (session/game_file_scan.h).
void JumpToLetter(ProgramState& state, ListState& list, std::uint8_t letter);
// Puts the cursor on `record` (one the file holds) as JumpToLetter leaves it on the game it
// finds: on row record + 1 when that is at most 21, otherwise on row 21; a full redraw due.
void PlaceCursorOn(ListState& list, RecordNumber record);
// From the cursor on the first game, row 1: where `times` MoveDown put it, on record `times` or,
// in a shorter file, on the last game (GameFile is open).
void MoveDownFromTop(ProgramState& state, ListState& list, RecordNumber times);

// Up, PgUp, Down and PgDn, given by scan code, are the same in every list: true when `scanCode`
// is one of them and the move is made.
bool MoveForKey(ProgramState& state, ListState& list, std::uint8_t scanCode);

// Waits in the key cell, then sets the list window again, yellow on blue. Plain keys come back
// upper-cased (a to z only).
ListKey ReadListKey(Console& console);
// The list window, yellow on blue, as the list draws its rows in.
void ListWindow(Console& console);

}  // namespace cheatfolio
