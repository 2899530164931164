#include "edit/edit_page.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "screen/furniture.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

constexpr std::int16_t kViewRows = 21;
constexpr std::int16_t kLastLine = static_cast<std::int16_t>(kPageLines);
// Typing that brings the column here moves on to the next line, so lines typed straight on hold
// 77 characters and the cursor never has to stand in the window's last column.
constexpr std::int16_t kMoveOnColumn = 78;
constexpr std::size_t kRowWidth = kLineCapacity;
// Any code but Esc: the loop runs until a key has set Esc.
constexpr std::uint8_t kNotEscape = 'A';

// ---- Changing one line -------------------------------------------------------------------------

std::int16_t EndColumn(const Line78& line) { return static_cast<std::int16_t>(line.Length() + 1); }

// In front of the character at `column`; beyond the end it is added at the end, below 1 it goes
// first. A line already full loses its last character, or the new one when that would be last.
void InsertCharacter(Line78& line, std::int16_t column, std::uint8_t ch) {
  const std::size_t length = line.Length();
  const std::size_t position = column < 1 ? 1 : std::min(static_cast<std::size_t>(column), length + 1);
  if (position > kLineCapacity) return;
  const std::size_t kept = std::min(length, kLineCapacity - 1);
  std::memmove(line.chars + position, line.chars + position - 1, kept - (position - 1));
  line.chars[position - 1] = ch;
  line.length = static_cast<std::uint8_t>(kept + 1);
}

// The character at `column`; the rest closes up. Outside the line's characters nothing goes.
void DeleteCharacter(Line78& line, std::int16_t column) {
  const std::size_t length = line.Length();
  if (column < 1 || static_cast<std::size_t>(column) > length) return;
  const auto position = static_cast<std::size_t>(column);
  std::memmove(line.chars + position - 1, line.chars + position, length - position);
  line.length = static_cast<std::uint8_t>(length - 1);
}

// ---- Moving the cursor -------------------------------------------------------------------------

Line78& CurrentLine(EditorState& state) { return state.page.Line(static_cast<std::size_t>(state.line)); }

void KeepColumnWithinLine(EditorState& state) {
  state.column = std::min(state.column, EndColumn(CurrentLine(state)));
}

// Enter: the start of the next line; nothing is split.
void MoveToNextLine(EditorState& state) {
  if (state.line >= kLastLine) return;
  ++state.line;
  ++state.row;
  state.column = 1;
}

// Backspace and Left at the start of a line: after the end of the line above; nothing is joined.
void MoveToEndOfLineAbove(EditorState& state) {
  if (state.line <= 1) return;
  --state.line;
  --state.row;
  state.column = EndColumn(CurrentLine(state));
}

void MoveUp(EditorState& state) {
  if (state.line <= 1) return;
  --state.line;
  --state.row;
  KeepColumnWithinLine(state);
}

void MoveDown(EditorState& state) {
  if (state.line >= kLastLine) return;
  ++state.line;
  ++state.row;
  KeepColumnWithinLine(state);
}

void MoveLeft(EditorState& state) {
  if (state.column > 1) {
    --state.column;
  } else {
    MoveToEndOfLineAbove(state);
  }
}

// Never beyond the line's end.
void MoveRight(EditorState& state) {
  if (state.column <= static_cast<int>(CurrentLine(state).Length())) ++state.column;
}

// Onto the last character, not after it: 0 on an empty line.
void MoveToEnd(EditorState& state) { state.column = static_cast<std::int16_t>(CurrentLine(state).Length()); }

// ---- Keys --------------------------------------------------------------------------------------

void Backspace(EditorState& state) {
  if (state.column > 1) {
    --state.column;
    DeleteCharacter(CurrentLine(state), state.column);
  } else {
    MoveToEndOfLineAbove(state);
  }
}

// The column grows even when a full line drops the character, so that Left and Backspace walk
// back over every character typed; it stops at its largest number, where a step further would
// turn it negative and the next character would go in at the start of the line.
void TypeCharacter(EditorState& state, std::uint8_t ch) {
  InsertCharacter(CurrentLine(state), state.column, ch);
  if (state.column < std::numeric_limits<std::int16_t>::max()) ++state.column;
  if (state.column == kMoveOnColumn) MoveToNextLine(state);
}

void CarryOutPlainKey(EditorState& state) {
  switch (state.lastKey) {
    case keys::kBackspace.code:
      Backspace(state);
      break;
    case kEnterKey:
      MoveToNextLine(state);
      break;
    case kEscapeKey:
      break;
    default:
      // Control characters too: Tab goes in as the single character 9.
      TypeCharacter(state, state.lastKey);
  }
}

// A scan code outside the table does nothing; as it stands in lastKey, 27 ends editing.
void CarryOutExtendedKey(EditorState& state) {
  switch (state.lastKey) {
    case scan::kHome:
      state.column = 1;
      break;
    case scan::kUp:
      MoveUp(state);
      break;
    case scan::kLeft:
      MoveLeft(state);
      break;
    case scan::kRight:
      MoveRight(state);
      break;
    case scan::kEnd:
      MoveToEnd(state);
      break;
    case scan::kDown:
      MoveDown(state);
      break;
    case scan::kDel:
      DeleteCharacter(CurrentLine(state), state.column);
      break;
    default:
      break;
  }
}

// Keys move the current line by one at most, so the view follows by one line.
bool FollowCurrentLine(EditorState& state) {
  if (state.row > kViewRows) {
    state.row = kViewRows;
    ++state.top;
    return true;
  }
  if (state.row < 1) {
    state.row = 1;
    --state.top;
    return true;
  }
  return false;
}

// ---- Drawing -----------------------------------------------------------------------------------

// An extended key comes from the console as 0 followed by its scan code.
KeyEvent ReadEditorKey(Console& console) {
  const std::uint8_t first = console.GetKey();
  return first == 0 ? KeyEvent::Extended(console.GetKey()) : KeyEvent::Char(first);
}

// A line over the whole width of its row, wiping out what a longer form of it left there. The
// console's wrap then takes the cursor to the start of the next row (row 22 after row 21).
void RewriteRow(Console& console, const Line78& line, int row) {
  console.MoveCursor(1, row);
  console.WriteGlyphs(line.Text());
  if (line.Length() < kRowWidth) console.WriteText(std::string(kRowWidth - line.Length(), ' '));
}

// A line that fills its row has already wrapped to the next one, where EndLine writes no line
// break: each page line stays on its own row.
void DrawView(Console& console, const EditorState& state) {
  console.ClearWindow();
  for (int number = state.top; number < state.top + kViewRows; ++number) {
    const Line78& line = state.page.Line(static_cast<std::size_t>(number));
    if (!line.Empty()) console.WriteGlyphs(line.Text());
    console.EndLine();
  }
}

int RowOf(const EditorState& state, std::int16_t line) { return line - state.top + 1; }

// After a key only the current line's row is rewritten, as no key changes another line, except
// that a character typed as a line's 77th moves the cursor on: the row it was typed on is
// rewritten too, so that the character shows at once rather than at the next full redraw.
void DrawingStep(Console& console, EditorState& state, KeyEffect effect) {
  if (effect.viewMoved || state.redraw) {
    DrawView(console, state);
  } else if (effect.lineLeftChanged != 0) {
    RewriteRow(console, state.page.Line(static_cast<std::size_t>(effect.lineLeftChanged)),
               RowOf(state, effect.lineLeftChanged));
  }
  RewriteRow(console, CurrentLine(state), state.row);
  state.redraw = false;
}

}  // namespace

KeyEffect ApplyKey(EditorState& state, KeyEvent key) {
  const std::int16_t lineBefore = state.line;
  const Line78 textBefore = CurrentLine(state);
  state.lastKey = key.code;
  // GetKey never delivers a break: it ends the program inside the console.
  if (key.kind == KeyEvent::Kind::kExtended) {
    CarryOutExtendedKey(state);
  } else {
    CarryOutPlainKey(state);
  }
  KeyEffect effect;
  effect.viewMoved = FollowCurrentLine(state);
  const Line78& lineLeft = state.page.Line(static_cast<std::size_t>(lineBefore));
  if (state.line != lineBefore && lineLeft.Text() != textBefore.Text()) effect.lineLeftChanged = lineBefore;
  return effect;
}

void EditPage(Console& console, TextPage& page, bool showExisting) {
  ShowCursor(console);
  console.ClearWindow();
  EditorState state{page, showExisting, 1, 1, 1, 1, kNotEscape};
  if (showExisting) DrawingStep(console, state, KeyEffect{});
  while (state.lastKey != kEscapeKey) {
    // Ignored for a column outside the window (0, or 79 and beyond): the cursor then stays where
    // the last row rewrite left it.
    console.MoveCursor(state.column, state.row);
    const KeyEffect effect = ApplyKey(state, ReadEditorKey(console));
    DrawingStep(console, state, effect);
  }
  HideCursor(console);
}

}  // namespace cheatfolio
