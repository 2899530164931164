#include "view/page_viewer.h"

#include "screen/furniture.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

constexpr int kViewRows = 21;
// Any key that neither scrolls nor ends the view: the first pass only draws.
constexpr std::uint8_t kNoKey = 10;

// Writes one page line on the cursor's row and moves to the start of the next row. A line as
// wide as the window gets no empty row behind it (EndLine), so line top + k - 1 stays on row k.
void WriteViewRow(Console& console, const Line78& line) {
  if (!line.Empty()) console.WriteGlyphs(line.Text());
  console.EndLine();
}

void DrawLines(Console& console, const TextPage& page, int topLine) {
  console.ClearWindow();
  for (int number = topLine; number < topLine + kViewRows; ++number) {
    WriteViewRow(console, page.Line(static_cast<std::size_t>(number)));
  }
}

}  // namespace

void ViewPage(Console& console, const TextPage& page, int lastUsed) {
  ResetScreen(console);
  WorkFrame(console);
  int topLine = 1;
  std::uint8_t lastKey = kNoKey;
  for (;;) {
    if (lastKey == kEscapeKey) return;
    if (lastKey == 0) lastKey = console.GetKey();
    // Tested after the second code is read, so "H" and "P" scroll as Up and Down do.
    if (lastKey == scan::kUp) {
      if (topLine > 1) --topLine;
    } else if (lastKey == scan::kDown) {
      if (topLine < lastUsed - (kViewRows - 1)) ++topLine;
    }
    DrawLines(console, page, topLine);
    lastKey = console.GetKey();
  }
}

}  // namespace cheatfolio
