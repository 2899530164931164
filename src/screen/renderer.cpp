#include "screen/renderer.h"

#include <array>
#include <string_view>
#include <vector>


namespace cheatfolio {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

// ANSI numbers the colours red first, the PC blue first: PC 1 blue is ANSI 4, PC 4 red ANSI 1.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};

// The PC's colours as the VGA card shows them.
constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The colours 16 to 255 of xterm: a 6 x 6 x 6 cube, then 24 greys. Colours 0 to 15 are left
// out because themes redefine them.
constexpr Rgb Xterm256Colour(int index) {
  constexpr int kCubeLevels[] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
}

constexpr int NearestXterm256(const Rgb& colour) {
  int best = 16;
  int bestDistance = -1;
  for (int index = 16; index < 256; ++index) {
    const Rgb candidate = Xterm256Colour(index);
    const int dr = candidate.r - colour.r, dg = candidate.g - colour.g, db = candidate.b - colour.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

constexpr std::array<int, 16> kXterm256 = [] {
  std::array<int, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = NearestXterm256(kVgaPalette[i]);
  return table;
}();

std::string ForegroundCode(ColourMode mode, int fg) {
  const int ansi = kPcToAnsi[static_cast<std::size_t>(fg & 7)];
  const bool bright = fg >= 8;
  switch (mode) {
    case ColourMode::k256:
      return "38;5;" + std::to_string(kXterm256[static_cast<std::size_t>(fg)]);
    case ColourMode::kLinuxConsole:
      // The Linux console shows bold as the bright colour on every kernel, while it reads
      // 90-97 only since later kernels; 22 turns bold off again for the dark colours.
      return (bright ? "1;" : "22;") + std::to_string(30 + ansi);
    case ColourMode::kSixteen:
      break;
  }
  return std::to_string((bright ? 90 : 30) + ansi);
}

std::string BackgroundCode(ColourMode mode, int bg) {
  if (mode == ColourMode::k256) return "48;5;" + std::to_string(kXterm256[static_cast<std::size_t>(bg & 7)]);
  return std::to_string(40 + kPcToAnsi[static_cast<std::size_t>(bg & 7)]);
}

// One paragraph of the notice cut into lines of the terminal's width at blanks.
void WrapParagraph(std::string_view text, std::size_t limit, std::vector<std::string>& lines) {
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > limit) {
      lines.push_back(line.substr(0, limit));
      line.erase(0, limit);
    }
  }
  if (!line.empty()) lines.push_back(line);
}

// The notice cut into lines of the terminal's width; each paragraph (after a line break) starts
// a line of its own.
std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    WrapParagraph(text.substr(start, end - start), static_cast<std::size_t>(width), lines);
    start = end + 1;
  }
  return lines;
}

}  // namespace

ColourMode ColourModeFor(std::string_view term, std::string_view colourTerm) {
  if (term == "linux") return ColourMode::kLinuxConsole;
  if (term.find("256color") != std::string_view::npos || colourTerm == "truecolor" || colourTerm == "24bit") {
    return ColourMode::k256;
  }
  return ColourMode::kSixteen;
}

int Xterm256Index(int pcColour) { return kXterm256[static_cast<std::size_t>(pcColour & 15)]; }

std::string TooSmallNotice(TerminalSize size) {
  // Most terminals open at 80 x 24, one row short.
  const bool oneRowShort = size.columns >= kScreenColumns && size.rows == kScreenRows - 1;
  return "Cheatfolio needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
         std::to_string(kScreenRows) + "; this one is " + std::to_string(size.columns) + " x " +
         std::to_string(size.rows) + ".\n" +
         (oneRowShort ? "Make the window one row taller." : "Make the window larger.");
}

namespace {

// The rows of a screen that a scroll by one row can bring into place, at the least: fewer are
// cheaper written as they stand.
constexpr int kLeastRowsMoved = 2;
// How far a region may reach past the rows that moved: rows that moved and then changed a little
// (the cursor's bar going to the next row) can cost less moved than written anew.
constexpr int kFurthestReach = 3;

bool SameRow(const ScreenImage& a, int rowA, const ScreenImage& b, int rowB) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (a.At(column, rowA) != b.At(column, rowB)) return false;
  }
  return true;
}

void HideCursor(std::string& out, bool& cursorShown) {
  if (!cursorShown) return;
  out += kHideCursor;
  cursorShown = false;
}

void MoveTo(std::string& out, int& row, int& column, int toRow, int toColumn) {
  if (row == toRow && column == toColumn) return;
  out += "\x1b[" + std::to_string(toRow) + ";" + std::to_string(toColumn) + "H";
  row = toRow;
  column = toColumn;
}

}  // namespace

void Renderer::Pen::ForgetPlace() {
  colours.reset();
  row = 0;
  column = 0;
}

void Renderer::Invalidate() {
  shown_.reset();
  noticeShown_ = false;
  pen_ = Pen{};  // the cursor perhaps shown: hiding it costs six bytes, a cursor left showing stays so
}

void Renderer::SetColours(std::string& out, Pen& pen, const Cell& cell) const {
  std::string codes;
  if (!pen.colours || pen.colours->fg != cell.fg) codes = ForegroundCode(mode_, cell.fg);
  if (!pen.colours || pen.colours->bg != cell.bg) {
    if (!codes.empty()) codes += ';';
    codes += BackgroundCode(mode_, cell.bg);
  }
  if (codes.empty()) return;
  out += "\x1b[" + codes + "m";
  pen.colours = Colours{cell.fg, cell.bg};
}

std::string Renderer::NoticeFrame(TerminalSize size) {
  std::string out;
  if (noticeShown_ && size == shownSize_) return out;
  HideCursor(out, pen_.cursorShown);
  out += kResetAndClear;
  pen_.ForgetPlace();
  const std::vector<std::string> lines = WrapWords(TooSmallNotice(size), size.columns);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < size.rows; ++i) {
    MoveTo(out, pen_.row, pen_.column, i + 1, 1);
    out += lines[static_cast<std::size_t>(i)];
    pen_.column = 0;  // where a line that filled the row leaves the cursor depends on the terminal
  }
  shown_.reset();
  shownSize_ = size;
  noticeShown_ = true;
  return out;
}

// The region set (which moves the cursor to the top left), then index at its bottom row or
// reverse index at its top: the rows move and the one that comes in is blank. Terminals blank it
// in the colours in force, so beside a centred screen they are reset first, to the colours the
// terminal was cleared in.
void Renderer::ScrollRows(std::string& out, Pen& pen, const Scroll& scroll, TerminalSize size) const {
  const int left = (size.columns - kScreenColumns) / 2;
  const int top = (size.rows - kScreenRows) / 2;
  HideCursor(out, pen.cursorShown);
  if (size.columns > kScreenColumns) {
    out += "\x1b[0m";
    pen.colours.reset();
  }
  const int first = top + scroll.top;
  const int last = top + scroll.bottom;
  if (pen.regionTop != first || pen.regionBottom != last) {
    out += "\x1b[" + std::to_string(first) + ";" + std::to_string(last) + "r";
    pen.regionTop = first;
    pen.regionBottom = last;
    pen.row = 0;
    pen.column = 0;
  }
  // Any column of the region's bottom (or top) row will do; with autowrap off a cursor whose
  // column is unknown (at the terminal's right edge) is still on its row.
  const int at = scroll.up ? last : first;
  if (pen.row != at) MoveTo(out, pen.row, pen.column, at, left + 1);
  out += scroll.up ? "\x1b" "D" : "\x1b" "M";
}

std::string Renderer::Draw(const ScreenImage& screen, TerminalSize size, bool full,
                           const std::optional<Scroll>& scroll, Pen& pen) const {
  std::string out;
  if (full) {
    HideCursor(out, pen.cursorShown);
    out += kResetAndClear;
    pen.ForgetPlace();
  }
  // The row of the last screen that each row of the terminal shows; 0 for a row that shows
  // nothing known.
  std::array<int, kScreenRows + 1> source{};
  for (int row = 1; row <= kScreenRows; ++row) source[static_cast<std::size_t>(row)] = full ? 0 : row;
  if (scroll) {
    ScrollRows(out, pen, *scroll, size);
    for (int row = scroll->top; row <= scroll->bottom; ++row) {
      const int from = scroll->up ? row + 1 : row - 1;
      const bool cameIn = scroll->up ? row == scroll->bottom : row == scroll->top;
      source[static_cast<std::size_t>(row)] = cameIn ? 0 : from;
    }
  }

  const int left = (size.columns - kScreenColumns) / 2;
  const int top = (size.rows - kScreenRows) / 2;
  bool lineDrawing = false;  // the terminal's line-drawing set is on
  for (int row = 1; row <= kScreenRows; ++row) {
    const int from = source[static_cast<std::size_t>(row)];
    const auto changed = [&](int c) { return from == 0 || shown_->At(c, from) != screen.At(c, row); };
    int column = 1;
    while (column <= kScreenColumns) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      HideCursor(out, pen.cursorShown);
      MoveTo(out, pen.row, pen.column, top + row, left + column);
      for (; column <= kScreenColumns && changed(column); ++column) {
        const Cell& cell = screen.At(column, row);
        SetColours(out, pen, cell);
        charset_.AppendCell(out, cell.ch, lineDrawing);
      }
      // With autowrap off the cursor stays on the last column of the terminal.
      pen.column = left + column <= size.columns ? left + column : 0;
    }
  }
  charset_.EndFrame(out, lineDrawing);

  if (screen.cursorVisible) {
    MoveTo(out, pen.row, pen.column, top + screen.cursorRow, left + screen.cursorColumn);
    if (!pen.cursorShown) {
      out += kShowCursor;
      pen.cursorShown = true;
    }
  } else {
    HideCursor(out, pen.cursorShown);
  }
  return out;
}

std::vector<Renderer::Scroll> Renderer::ScrollsToTry(const ScreenImage& shown, const ScreenImage& screen) {
  std::vector<Scroll> scrolls;
  for (const bool up : {true, false}) {
    const int shift = up ? 1 : -1;
    const auto moved = [&](int row) {
      return row + shift >= 1 && row + shift <= kScreenRows && SameRow(screen, row, shown, row + shift);
    };
    for (int row = 1; row <= kScreenRows; ++row) {
      if (!moved(row)) continue;
      const int first = row;
      while (row < kScreenRows && moved(row + 1)) ++row;
      const int last = row;
      if (last - first + 1 < kLeastRowsMoved) continue;
      for (int reach = 1; reach <= kFurthestReach; ++reach) {
        const Scroll scroll = up ? Scroll{first, last + reach, true} : Scroll{first - reach, last, false};
        if (scroll.top < 1 || scroll.bottom > kScreenRows) break;
        scrolls.push_back(scroll);
      }
    }
  }
  return scrolls;
}

std::string Renderer::Frame(const ScreenImage& screen, TerminalSize size) {
  if (!FitsScreen(size)) return NoticeFrame(size);

  const bool full = !shown_ || size != shownSize_;
  Pen pen = pen_;
  std::string out = Draw(screen, size, full, std::nullopt, pen);
  if (!full && !out.empty()) {
    // Each way of moving rows that moved by one is tried: the fewest bytes win.
    for (const Scroll& scroll : ScrollsToTry(*shown_, screen)) {
      Pen tried = pen_;
      std::string bytes = Draw(screen, size, false, scroll, tried);
      if (bytes.size() < out.size()) {
        out = std::move(bytes);
        pen = tried;
      }
    }
  }
  pen_ = pen;
  shown_ = screen;
  shownSize_ = size;
  noticeShown_ = false;
  return out;
}

}  // namespace cheatfolio
