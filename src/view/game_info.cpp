#include "view/game_info.h"

#include <array>
#include <string_view>

#include "screen/furniture.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

struct MenuItem {
  // 27 characters: each fills one row of the menu window, so the wrap puts the next one below.
  std::string_view normal;
  // 26 characters: the red bar leaves the row's last column blue.
  std::string_view highlight;
  std::uint8_t command;
};

constexpr std::array<MenuItem, 4> kMenu = {{
    {"(C) View the codes         ", "(C) View the codes        ", 'C'},
    {"(D) View the description   ", "(D) View the description  ", 'D'},
    {"(P) Print the game file    ", "(P) Print the game file   ", 'P'},
    {"Esc- Guess what this does! ", "Esc- Guess what this does!", kEscapeKey},
}};
constexpr bool MenuTextsFit() {
  for (const MenuItem& item : kMenu) {
    if (item.normal.size() != 27 || item.highlight.size() != 26) return false;
  }
  return true;
}
static_assert(MenuTextsFit());

constexpr int kItemCount = static_cast<int>(kMenu.size());

void Write(Console& console, int foreground, int background, std::string_view text) {
  console.SetTextColour(foreground);
  console.SetBackground(background);
  console.WriteText(text);
}

// A field of the record: its control bytes are drawn as characters.
void WriteField(Console& console, int foreground, int background, std::string_view text) {
  console.SetTextColour(foreground);
  console.SetBackground(background);
  console.WriteGlyphs(text);
}

// The header, written on from the frame's top left and wrapping at its edge: long values push
// what follows onto further rows.
void DrawHeader(Console& console, const GameRecord& game) {
  using namespace colour;
  ResetScreen(console);
  console.SetTextColour(kWhite);
  console.SetBackground(kBlue);
  DrawFrame(console, 1, 1, 80, 12);
  Write(console, kYellow, kBlue, "Data on file for ");
  WriteField(console, kWhite, kRed, game.Name.Text());
  Write(console, kYellow, kBlue, " by ");
  WriteField(console, kWhite, kRed, game.Company.Text());
  Write(console, kYellow, kBlue, ":");
  console.EndLine();
  console.WriteText("\r\n");
  console.WriteText(" This game is a ");
  console.WriteGlyphs(game.GameType.Text());
  console.WriteText(" game for: ");
  WriteField(console, kWhite, kRed, game.Systems.Text());
  console.EndLine();
  Write(console, kYellow, kBlue, "\r\n\r\n");
}

// The menu at its fixed place, screen columns 3 to 29 and rows 5 to 9, over whatever the header
// wrote there.
void DrawMenu(Console& console, int highlight) {
  console.SetWindow(3, 5, 29, 9);
  console.SetBackground(colour::kBlue);
  console.SetTextColour(colour::kYellow);
  for (const MenuItem& item : kMenu) console.WriteText(item.normal);
  console.SetBackground(colour::kRed);
  console.MoveCursor(1, highlight);
  console.WriteText(kMenu[static_cast<std::size_t>(highlight - 1)].highlight);
}

}  // namespace

void ShowGameInfo(ProgramState& state, std::uint8_t& key) {
  Console& console = state.console;
  DrawHeader(console, state.CurrentGame);
  int highlight = 1;
  for (;;) {
    DrawMenu(console, highlight);
    key = KeyCellWait(console);
    const std::uint8_t upper = UpcaseKey(key);
    if (upper == 0) {
      key = console.GetKey();
      if (key == scan::kUp && highlight > 1) --highlight;
      if (key == scan::kDown && highlight < kItemCount) ++highlight;
      continue;
    }
    if (upper == kEnterKey || upper == 'C' || upper == 'D' || upper == 'P' || upper == kEscapeKey) break;
  }
  if (key == kEnterKey) key = kMenu[static_cast<std::size_t>(highlight - 1)].command;
}

}  // namespace cheatfolio
