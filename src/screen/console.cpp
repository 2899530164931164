#include "screen/console.h"

#include <algorithm>
#include <exception>

#include "screen/line_editor.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCtrlTwoScan = 3;

// The colours of rows that scroll into the whole screen through standard output.
constexpr std::uint8_t kPlainForeground = 7;
constexpr std::uint8_t kPlainBackground = 0;

}  // namespace

Console::Console(Terminal& terminal, Speaker& speaker) : terminal_(terminal), speaker_(speaker) {
  // The start-up colours are those of the cell under the cursor, blink cleared.
  const Cell& under = image_.At(column_, row_);
  fg_ = under.fg;
  bg_ = static_cast<std::uint8_t>(under.bg & 7);
}

void Console::CheckBreak() {
  if (terminal_.BreakRequested()) StopOnBreak();
}

void Console::StopOnBreak() {
  // Show "^C" and a line break, then end the program; nothing else runs.
  for (const char c : std::string_view("^C")) Put(static_cast<std::uint8_t>(c));
  column_ = left_;
  NextRow();
  Present();
  throw ProgramBreak{};
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  left_ = x1;
  top_ = y1;
  right_ = x2;
  bottom_ = y2;
  column_ = left_;
  row_ = top_;
  wrapped_ = false;
}

void Console::ClearWindow() {
  CheckBreak();
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = left_; c <= right_; ++c) image_.At(c, r) = Cell{' ', fg_, bg_};
  }
  column_ = left_;
  row_ = top_;
  wrapped_ = false;
}

void Console::MoveCursor(int x, int y) {
  const int column = left_ + x - 1;
  const int row = top_ + y - 1;
  if (x < 1 || y < 1 || column > right_ || row > bottom_) return;
  column_ = column;
  row_ = row;
  wrapped_ = false;
}

void Console::SetTextColour(int colour) { fg_ = static_cast<std::uint8_t>(colour & 15); }
void Console::SetBackground(int colour) { bg_ = static_cast<std::uint8_t>(colour & 7); }

void Console::ScrollUp(TextWindow area, Cell blank) {
  for (int r = area.top; r < area.bottom; ++r) {
    for (int c = area.left; c <= area.right; ++c) image_.At(c, r) = image_.At(c, r + 1);
  }
  for (int c = area.left; c <= area.right; ++c) image_.At(c, area.bottom) = blank;
}

void Console::NextRow() {
  if (row_ < bottom_) {
    ++row_;
  } else {
    ScrollUp(Window(), Cell{' ', fg_, bg_});
  }
}

void Console::Put(std::uint8_t ch) {
  // A cursor left outside the window by output to the whole screen comes back inside.
  column_ = std::clamp(column_, left_, right_);
  row_ = std::clamp(row_, top_, bottom_);
  if (ch == kBell) {
    terminal_.Bell();
    return;
  }
  wrapped_ = false;
  switch (ch) {
    case kBackspace:
      if (column_ > left_) --column_;
      return;
    case kLineFeed:
      NextRow();
      return;
    case kEnterKey:
      column_ = left_;
      return;
    default:
      PutGlyph(ch);
  }
}

void Console::PutGlyph(std::uint8_t ch) {
  column_ = std::clamp(column_, left_, right_);
  row_ = std::clamp(row_, top_, bottom_);
  image_.At(column_, row_) = Cell{ch, fg_, bg_};
  if (column_ < right_) {
    ++column_;
    wrapped_ = false;
  } else {
    column_ = left_;
    NextRow();
    wrapped_ = true;
  }
}

void Console::EndLine() {
  if (!wrapped_) {
    WriteText("\r\n");
    return;
  }
  CheckBreak();
  wrapped_ = false;
}

void Console::WriteText(std::string_view text) {
  CheckBreak();
  for (const char c : text) Put(static_cast<std::uint8_t>(c));
}

void Console::WriteGlyphs(std::string_view text) {
  CheckBreak();
  for (const char c : text) PutGlyph(static_cast<std::uint8_t>(c));
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

void Console::WriteStandardOutput(std::string_view bytes) {
  wrapped_ = false;
  for (const char c : bytes) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case kBell:
        terminal_.Bell();
        break;
      case kBackspace:
        if (column_ > 1) --column_;
        break;
      case kEnterKey:
        column_ = 1;
        break;
      case kLineFeed:
        if (row_ < kScreenRows) {
          ++row_;
        } else {
          ScrollUp(TextWindow{}, Cell{' ', kPlainForeground, kPlainBackground});
        }
        break;
      default:
        image_.At(column_, row_).ch = ch;
        if (column_ < kScreenColumns) {
          ++column_;
        } else {
          column_ = 1;
          WriteStandardOutput("\n");
        }
    }
  }
}

std::uint8_t Console::GetKey() {
  CheckBreak();
  if (pendingScan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  Present();
  const KeyEvent key = terminal_.ReadKey();
  // The break key itself ends the program, whether or not the terminal has raised its flag yet.
  if (key.kind == KeyEvent::Kind::kBreak) StopOnBreak();
  if (key.kind == KeyEvent::Kind::kExtended) {
    pendingScan_ = key.code;
    return 0;
  }
  // A character 0 (Ctrl-Space, Ctrl-2) is what the PC reports as Ctrl-2, extended key 3: a zero
  // is always followed by a scan code, or it would swallow the key after it.
  if (key.code == 0) {
    pendingScan_ = kCtrlTwoScan;
    return 0;
  }
  return key.code;
}

// Removes the echo of the last character: the cursor steps back one cell, onto the row above
// when the echo had wrapped, and the cell is blanked.
void Console::EraseBack() {
  wrapped_ = false;
  if (column_ > left_) {
    --column_;
  } else if (row_ > top_) {
    --row_;
    column_ = right_;
  } else {
    return;
  }
  image_.At(column_, row_) = Cell{' ', fg_, bg_};
}

std::string Console::ReadLine(std::size_t capacity) {
  std::string line = *EditLine(*this, {.previous = &previousInput_});
  EndLine();
  previousInput_ = line;
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

void Console::Tone(int hertz) {
  if (hertz <= 18) return;
  speaker_.Tone(hertz);
}

void Console::Silence() { speaker_.Silence(); }

void Console::Pause(int milliseconds) {
  Present();
  speaker_.Pause(milliseconds);
}

const ScreenImage& Console::Screen() {
  image_.cursorColumn = column_;
  image_.cursorRow = row_;
  image_.cursorVisible = shape_.Visible();
  return image_;
}

void Console::Present() { terminal_.Present(Screen()); }

OutsideWait::OutsideWait(Console& console)
    : terminal_(console.terminal_), exceptions_(std::uncaught_exceptions()) {
  terminal_.BeginOutsideWait();
}

OutsideWait::~OutsideWait() { terminal_.EndOutsideWait(std::uncaught_exceptions() > exceptions_); }

}  // namespace cheatfolio
