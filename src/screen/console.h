// The text console: an 80 x 25 model of cells with a window, a cursor and current colours. Every
// operation works on the model; the terminal below shows it and supplies the keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/terminal.h"

namespace cheatfolio {

inline constexpr int kBreakExitCode = 255;
inline constexpr std::size_t kLineInputCapacity = 126;

// Thrown when Ctrl-Break ends the program; caught only where the program ends.
struct ProgramBreak {};

// The cursor's shape as the video hardware keeps it: start and end scan line. Bit 5 of the start
// line hides the cursor.
struct CursorShape {
  std::uint8_t start = 6;
  std::uint8_t end = 7;
  bool Visible() const { return (start & 0x20) == 0; }
  bool operator==(const CursorShape&) const = default;
};

// A window in screen columns and rows, inclusive.
struct TextWindow {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
  bool operator==(const TextWindow&) const = default;
};

class Console {
 public:
  Console(Terminal& terminal, Speaker& speaker);

  void SetWindow(int x1, int y1, int x2, int y2);
  void ClearWindow();
  void MoveCursor(int x, int y);
  void SetTextColour(int colour);
  void SetBackground(int colour);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);
  // As WriteText, but every byte is drawn as its character, 7, 8, 10 and 13 included: for text
  // that comes from a file or was typed into a page, whose control bytes must neither ring the
  // bell nor move the cursor over the rest of the screen.
  void WriteGlyphs(std::string_view text);
  // A line break, except right after a character that filled the last column of its row: the
  // wrap has already taken the cursor to the start of the next row, and a line break there would
  // leave an empty row behind the full one.
  void EndLine();
  // One key: a character, or 0 for an extended key followed, on the next call, by its scan code.
  std::uint8_t GetKey();
  // Line input with echo at the cursor (line_editor.h), Esc emptying the line, Ctrl-D and Ctrl-F
  // bringing back the line typed before; Enter echoes a line break. Gives the first `capacity`
  // characters of what was typed.
  std::string ReadLine(std::size_t capacity);
  void Tone(int hertz);
  void Silence();
  void Pause(int milliseconds);

  // Text written to standard output when that is the screen itself: at the cursor, over the
  // whole screen rather than the window, in the colours already on the screen.
  void WriteStandardOutput(std::string_view bytes);

  CursorShape ReadCursorShape() const { return shape_; }
  void WriteCursorShape(CursorShape shape) { shape_ = shape; }

  // The cells and cursor as they stand (the cursor window-relative in WhereX/WhereY).
  const ScreenImage& Screen();
  int WhereX() const { return column_ - left_ + 1; }
  int WhereY() const { return row_ - top_ + 1; }
  std::uint8_t TextColour() const { return fg_; }
  std::uint8_t Background() const { return bg_; }
  TextWindow Window() const { return {left_, top_, right_, bottom_}; }
  // Shows the screen on the terminal now.
  void Present();
  // Something other than the console has written to the terminal (a printout that landed on the
  // screen): the next Present draws every cell, whatever the terminal was believed to show.
  void RedrawInFull() { terminal_.Forget(); }
  // Ends the program as Ctrl-Break does when it has been pressed: for work outside the console
  // (a file call that blocked) to call when it was interrupted.
  void CheckBreak();

 private:
  friend class OutsideWait;
  friend class LineEditor;
  [[noreturn]] void StopOnBreak();
  void Put(std::uint8_t ch);
  void PutGlyph(std::uint8_t ch);
  void NextRow();
  // Moves the rows of `area` up by one and fills its bottom row with `blank`.
  void ScrollUp(TextWindow area, Cell blank);
  void EraseBack();

  Terminal& terminal_;
  Speaker& speaker_;
  ScreenImage image_;
  // Window and cursor in screen coordinates, inclusive.
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  int column_ = 1, row_ = 1;
  std::uint8_t fg_ = 7, bg_ = 0;
  CursorShape shape_{};
  int pendingScan_ = -1;
  std::string previousInput_;
  bool wrapped_ = false;  // the last character written filled its row and the cursor wrapped
};

// For as long as it lives, the program may wait on an outside party: a call that opens or writes
// a printer port or a FIFO, which Ctrl-C must be able to end as it does at a key.
class OutsideWait {
 public:
  explicit OutsideWait(Console& console);
  ~OutsideWait();
  OutsideWait(const OutsideWait&) = delete;
  OutsideWait& operator=(const OutsideWait&) = delete;

 private:
  Terminal& terminal_;
  int exceptions_;  // those under way when it began
};

}  // namespace cheatfolio
