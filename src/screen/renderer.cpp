#include "screen/renderer.h"

#include <array>
#include <string_view>
#include <vector>

#include "codepage/cp437.h"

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

void Renderer::ForgetTerminalState() {
  colours_.reset();
  row_ = 0;
  column_ = 0;
}

void Renderer::Invalidate() {
  shown_.reset();
  noticeShown_ = false;
  ForgetTerminalState();
  cursorShown_ = true;  // perhaps: hiding it costs six bytes, a cursor left showing stays so
}

void Renderer::HideCursor(std::string& out) {
  if (!cursorShown_) return;
  out += kHideCursor;
  cursorShown_ = false;
}

void Renderer::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  row_ = row;
  column_ = column;
}

void Renderer::SetColours(std::string& out, const Cell& cell) {
  std::string codes;
  if (!colours_ || colours_->fg != cell.fg) codes = ForegroundCode(mode_, cell.fg);
  if (!colours_ || colours_->bg != cell.bg) {
    if (!codes.empty()) codes += ';';
    codes += BackgroundCode(mode_, cell.bg);
  }
  if (codes.empty()) return;
  out += "\x1b[" + codes + "m";
  colours_ = Colours{cell.fg, cell.bg};
}

std::string Renderer::NoticeFrame(TerminalSize size) {
  std::string out;
  if (noticeShown_ && size == shownSize_) return out;
  HideCursor(out);
  out += kResetAndClear;
  ForgetTerminalState();
  const std::vector<std::string> lines = WrapWords(TooSmallNotice(size), size.columns);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < size.rows; ++i) {
    MoveTo(out, i + 1, 1);
    out += lines[static_cast<std::size_t>(i)];
    column_ = 0;  // where a line that filled the row leaves the cursor depends on the terminal
  }
  shown_.reset();
  shownSize_ = size;
  noticeShown_ = true;
  return out;
}

std::string Renderer::Frame(const ScreenImage& screen, TerminalSize size) {
  if (!FitsScreen(size)) return NoticeFrame(size);

  std::string out;
  const bool full = !shown_ || size != shownSize_;
  if (full) {
    HideCursor(out);
    out += kResetAndClear;
    ForgetTerminalState();
  }
  const int left = (size.columns - kScreenColumns) / 2;
  const int top = (size.rows - kScreenRows) / 2;
  for (int row = 1; row <= kScreenRows; ++row) {
    int column = 1;
    while (column <= kScreenColumns) {
      const auto changed = [&](int c) { return full || shown_->At(c, row) != screen.At(c, row); };
      if (!changed(column)) {
        ++column;
        continue;
      }
      HideCursor(out);
      MoveTo(out, top + row, left + column);
      for (; column <= kScreenColumns && changed(column); ++column) {
        const Cell& cell = screen.At(column, row);
        SetColours(out, cell);
        AppendUtf8(out, Cp437ToUnicode(cell.ch));
      }
      // With autowrap off the cursor stays on the last column of the terminal.
      column_ = left + column <= size.columns ? left + column : 0;
    }
  }
  shown_ = screen;
  shownSize_ = size;
  noticeShown_ = false;

  if (screen.cursorVisible) {
    MoveTo(out, top + screen.cursorRow, left + screen.cursorColumn);
    if (!cursorShown_) {
      out += kShowCursor;
      cursorShown_ = true;
    }
  } else {
    HideCursor(out);
  }
  return out;
}

}  // namespace cheatfolio
