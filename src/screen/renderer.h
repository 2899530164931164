// Turns console screens into the bytes that show them on a Unix terminal, frame by frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/terminal.h"

namespace cheatfolio {

enum class ColourMode {
  kSixteen,       // SGR 30-37 and 90-97 on 40-47: the colours of the terminal's theme
  kLinuxConsole,  // bold with 30-37 for the bright colours
  k256,           // the xterm-256 colours nearest the PC's own, whatever the theme
};

// The colour mode for a terminal, from the values of TERM and COLORTERM.
ColourMode ColourModeFor(std::string_view term, std::string_view colourTerm);

// The xterm-256 index nearest a PC colour (0 to 15), from the fixed cube and grey ramp only.
int Xterm256Index(int pcColour);

struct TerminalSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  bool operator==(const TerminalSize&) const = default;
};

// True when the terminal has room for the whole screen; otherwise it shows the too-small notice.
constexpr bool FitsScreen(TerminalSize size) { return size.columns >= kScreenColumns && size.rows >= kScreenRows; }

// What the terminal shows while it is too small, in two paragraphs: "Cheatfolio needs a terminal
// of at least 80 x 25; this one is 70 x 20.", a line break, and what to do: "Make the window one
// row taller." when only one row is missing, otherwise "Make the window larger."
std::string TooSmallNotice(TerminalSize size);

// Keeps a copy of what the terminal shows and gives, for each new screen, only what changed.
// Assumes the terminal's autowrap is off.
class Renderer {
 public:
  explicit Renderer(ColourMode mode) : mode_(mode) {}

  // The bytes that make the terminal show `screen` (centred when the terminal is larger than
  // the screen, or the too-small notice); empty when nothing has changed.
  std::string Frame(const ScreenImage& screen, TerminalSize size);
  // What the terminal shows is no longer known (it was resized, or given to the shell and taken
  // again): the next frame draws all, and sets the cursor's visibility afresh.
  void Invalidate();

 private:
  struct Colours {
    std::uint8_t fg;
    std::uint8_t bg;
  };

  std::string NoticeFrame(TerminalSize size);
  void HideCursor(std::string& out);
  void MoveTo(std::string& out, int row, int column);
  void SetColours(std::string& out, const Cell& cell);
  void ForgetTerminalState();

  ColourMode mode_;
  std::optional<ScreenImage> shown_;  // none when unknown
  TerminalSize shownSize_{0, 0};
  bool noticeShown_ = false;
  // The terminal's state as the last frame left it; unknown at first.
  std::optional<Colours> colours_;
  int row_ = 0;     // terminal row and column of its cursor, 0 when unknown
  int column_ = 0;
  bool cursorShown_ = true;
};

}  // namespace cheatfolio
