// The full-screen editor of one text page: 25 lines of up to 78 characters, edited in place one
// line at a time in the window the caller has set (the inside of the work frame).
#pragma once

#include <cstdint>

#include "db/game_record.h"
#include "screen/console.h"
#include "screen/terminal.h"

namespace cheatfolio {

// The state of one call of EditPage. After every drawing step line == top + row - 1, and window
// rows 1 to 21 show page lines top to top + 20.
struct EditorState {
  TextPage& page;        // changed in place: there is no undo
  bool redraw;           // every row is drawn at the next drawing step
  std::int16_t row;      // window row of the current line, 1 to 21
  std::int16_t top;      // page line on window row 1, 1 to 5
  // From 1 to the line's length + 1 in ordinary use; 0 after End on an empty line, and beyond 78
  // while characters are typed at the end of a full line (each one is dropped), up to 32767.
  std::int16_t column;
  std::int16_t line;     // 1 to 25
  std::uint8_t lastKey;  // the last code read; of an extended key, its scan code
};

// What a key did that the screen must show beyond the current line's row.
struct KeyEffect {
  bool viewMoved = false;            // the view scrolled one line: every row is drawn again
  std::int16_t lineLeftChanged = 0;  // a line the key changed and then left (typing moved on), or 0
  bool operator==(const KeyEffect&) const = default;
};

// Carries out one key on the page and the state, then moves the view by a line when the current
// line has left rows 1 to 21.
KeyEffect ApplyKey(EditorState& state, KeyEvent key);

// Edits `page` until Esc. With `showExisting` the page is drawn at the start; without it the
// window stays empty until the first key. Shows the cursor while editing and hides it at the end;
// the window and colours are the caller's.
void EditPage(Console& console, TextPage& page, bool showExisting);

}  // namespace cheatfolio
