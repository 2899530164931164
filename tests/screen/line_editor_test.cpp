// The line editor on a row of its own, as the list's search prompt uses it: the row cleared from
// its column in the current colours, the prompt, the room, Esc that cancels, the cursor's shape.
// Its use at the cursor is the console's line input (line_input_test.cpp).
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "screen/screen_checks.h"

namespace cheatfolio {
namespace {

constexpr LinePrompt kOnRow10{.prompt = "Ask: ",
                              .row = 10,
                              .column = 5,
                              .room = 4,
                              .escape = LinePrompt::Escape::kCancels,
                              .showCursor = true};

TEST(LineEditor, OnARowOfItsOwn) {
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  const ScreenImage before = testing::PaintPattern(console);
  const CursorShape hidden{0x26, 7};
  console.WriteCursorShape(hidden);
  console.SetTextColour(0);
  console.SetBackground(7);
  // A full line refuses the fifth character; Ctrl-D, with no line to bring back, is ignored.
  terminal.Type("abcdef").Key(keys::kBackspace).Keys({KeyEvent::Char(4), keys::kF1}).Type("Z\r");
  EXPECT_EQ("abcZ", EditLine(console, kOnRow10).value_or("none"));
  testing::ExpectRun(console.Screen(), 5, 10, "Ask: abcZ" + std::string(67, ' '), 0, 7);
  testing::ExpectUnchangedOutside(before, console.Screen(), {TextWindow{5, 10, 80, 10}});
  testing::ExpectCursorAt(console, 14, 10);
  EXPECT_EQ(hidden, console.ReadCursorShape());
  EXPECT_EQ(0u, terminal.KeysLeft());

  // The cursor was shown while the keys were read.
  terminal.Type("xy").Key(keys::kEsc);
  EXPECT_EQ(std::nullopt, EditLine(console, kOnRow10));
  EXPECT_TRUE(terminal.Shown().cursorVisible);
  testing::ExpectRun(console.Screen(), 5, 10, "Ask: xy ", 0, 7);
  EXPECT_EQ(hidden, console.ReadCursorShape());
}

}  // namespace
}  // namespace cheatfolio
