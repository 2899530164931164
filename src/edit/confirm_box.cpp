#include "edit/confirm_box.h"

#include <string>

#include "screen/furniture.h"

namespace cheatfolio {

namespace {

constexpr int kBoxLeft = 25, kBoxTop = 10, kBoxRight = 55, kBoxBottom = 14;
constexpr std::size_t kShownNameLength = 26;
constexpr std::size_t kBlanksAfterName = 15;
// Column and row of the name row's right bar, within the box's window.
constexpr int kRightBarColumn = 31, kNameRow = 3;

constexpr std::string_view kTopBorder =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr std::string_view kBottomBorder =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
constexpr std::string_view kLeftBar = "\xB3 ";
constexpr std::string_view kRightBar = "\xB3";

}  // namespace

std::uint8_t ConfirmBox(Console& console, std::string_view caption, const Line78& name) {
  // The shadow: the box's size, one column right and one row down.
  console.SetBackground(colour::kBlack);
  console.SetTextColour(colour::kLightGrey);
  console.SetWindow(kBoxLeft + 1, kBoxTop + 1, kBoxRight + 1, kBoxBottom);
  console.ClearWindow();
  // One row taller than the box and not cleared: the wrap after the bottom border lands on the
  // shadow's row without scrolling, and that row keeps the shadow.
  console.SetWindow(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  console.SetBackground(colour::kLightGrey);
  console.SetTextColour(colour::kBlack);
  const std::string_view shown = name.Text().substr(0, kShownNameLength);
  const std::size_t indent = (kShownNameLength - shown.size()) / 2;
  console.WriteText(kTopBorder);
  console.WriteText(caption);
  console.WriteText(kLeftBar);
  console.WriteText(std::string(indent, ' '));
  console.WriteGlyphs(shown);
  console.WriteText("?");
  console.WriteText(std::string(kBlanksAfterName, ' '));
  console.MoveCursor(kRightBarColumn, kNameRow);
  console.WriteText(kRightBar);
  console.WriteText(kBottomBorder);
  return ShortKeyCellWait(console);
}

}  // namespace cheatfolio
