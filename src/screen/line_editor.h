// The line editor: a line typed with echo, behind a prompt, at the cursor or on a row of its own.
// The console's line input (Console::ReadLine) and the game list's search prompt are both this
// editor, each with its own room, its own Esc and its own place on the screen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace cheatfolio {

// The prompt a line is edited behind, its place on the screen, and what its keys do.
struct LinePrompt {
  enum class Escape {
    kClearsTheLine,  // the typing goes on in an empty line
    kCancels,        // the editing ends with nothing typed
  };

  std::string_view prompt = "";  // written in front of the text, as glyphs
  // 0: the prompt and the text are echoed at the cursor, in the window, where a long line wraps
  // and scrolls as written text does. Else the screen row they have to themselves, from `column`
  // to its end: it becomes the window and is cleared first. Either way in the current colours.
  int row = 0;
  int column = 1;
  std::size_t room = kLineInputCapacity;  // a character typed into a full line is refused
  Escape escape = Escape::kClearsTheLine;
  // The line that Ctrl-D and Ctrl-F bring back one or all further characters of; none: they are
  // control keys, ignored as the others are.
  const std::string* previous = nullptr;
  // The cursor is shown while the line is edited, and its shape given back at the end.
  bool showCursor = false;
};

// Edits a line until Enter, which gives what was typed (the cursor then behind it, no line
// break echoed), or an Esc that cancels, which gives nothing. Printable characters (32 and up,
// but 127) are appended; Backspace removes the last; extended keys and other control keys are
// ignored. A scan code still pending from an earlier GetKey belongs to a key the caller did not
// want: typed into the line it would turn an arrow into a letter, so it is dropped.
std::optional<std::string> EditLine(Console& console, const LinePrompt& how);

}  // namespace cheatfolio
