// Turns console screens into the bytes that show them on a Unix terminal, frame by frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/terminal.h"
#include "screen/terminal_charset.h"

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
// Where rows of the screen have moved by one (a list, a page or the page editor scrolling), the
// terminal's scrolling region moves them, and only the row that came in and the cells that differ
// are written, when that takes fewer bytes. Assumes the terminal's autowrap is off.
class Renderer {
 public:
  explicit Renderer(ColourMode mode, CellCharset charset = {}) : mode_(mode), charset_(std::move(charset)) {}

  // The bytes that make the terminal show `screen` (centred when the terminal is larger than
  // the screen, or the too-small notice); empty when nothing has changed.
  std::string Frame(const ScreenImage& screen, TerminalSize size);
  // What the terminal shows is no longer known (it was resized, or given to the shell and taken
  // again): the next frame draws all, and sets the cursor's visibility afresh.
  void Invalidate();
  // How the cells' characters are written to the terminal.
  const CellCharset& Charset() const { return charset_; }

 private:
  struct Colours {
    std::uint8_t fg;
    std::uint8_t bg;
  };
  // The terminal's state as the bytes sent so far leave it.
  struct Pen {
    std::optional<Colours> colours;  // none when unknown
    int row = 0;                     // terminal row and column of its cursor, 0 when unknown
    int column = 0;
    bool cursorShown = true;
    int regionTop = 0;  // the scrolling region in terminal rows, 0 when unknown
    int regionBottom = 0;
    // After a clear: the colours and the cursor's place are no longer known.
    void ForgetPlace();
  };
  // Screen rows `top` to `bottom` moved by one row: up, each row taking the place of the one
  // above it and `bottom` coming in blank, or down, `top` coming in blank.
  struct Scroll {
    int top;
    int bottom;
    bool up;
  };

  // The runs of rows of `screen` that are rows of `shown` moved by one, each as the scrolls
  // that could bring it into place.
  static std::vector<Scroll> ScrollsToTry(const ScreenImage& shown, const ScreenImage& screen);
  std::string NoticeFrame(TerminalSize size);
  // The bytes of `screen` over what the terminal shows (nothing known when `full`), after
  // `scroll` when there is one; `pen` follows them.
  std::string Draw(const ScreenImage& screen, TerminalSize size, bool full, const std::optional<Scroll>& scroll,
                   Pen& pen) const;
  void ScrollRows(std::string& out, Pen& pen, const Scroll& scroll, TerminalSize size) const;
  void SetColours(std::string& out, Pen& pen, const Cell& cell) const;

  ColourMode mode_;
  CellCharset charset_;
  std::optional<ScreenImage> shown_;  // none when unknown
  TerminalSize shownSize_{0, 0};
  bool noticeShown_ = false;
  Pen pen_;  // unknown at first
};

}  // namespace cheatfolio
