// The real terminal's renderer on every screen that moves its rows by one (the game list, the
// picker, the page viewer, the page editor): frame by frame, what it sends after the frame before
// leaves the terminal showing what a full redraw of the screen shows, cell for cell, and a
// scroll goes through the terminal's scrolling region.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/list_test_fixture.h"
#include "session/find_game.h"
#include "edit/edit_page.h"
#include "screen/furniture.h"
#include "screen/pc_keys.h"
#include "screen/renderer.h"
#include "support/terminal_model.h"
#include "view/page_viewer.h"
#include "view/view_bench.h"

namespace cheatfolio {
namespace {

using testing::TerminalModel;

std::vector<KeyEvent> Repeat(KeyEvent key, int times) { return std::vector<KeyEvent>(static_cast<std::size_t>(times), key); }

std::vector<KeyEvent> Keys(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

TextPage NumberedPage() {
  TextPage page{};
  for (std::size_t line = 1; line <= kPageLines; ++line) {
    page.Line(line).Assign("Line " + std::to_string(line) + " of the page " + std::string(line * 2, '-'));
  }
  return page;
}

// The screens each moving screen shows, one after another, as its keys move it down and up.
std::vector<ScreenImage> ListFrames() {
  testing::ListFixture f(testing::NumberedGames(40));
  HideCursor(f.console);
  using namespace keys;
  f.Browse(Keys({Repeat(kDown, 24), Repeat(kUp, 24), {kPgDn, kDown, kUp}}));
  return f.terminal.images;
}

std::vector<ScreenImage> PickerFrames() {
  testing::ViewBench bench(testing::NumberedGames(40));
  HideCursor(bench.console);
  bench.terminal.Keys({});
  for (const KeyEvent key : Keys({Repeat(keys::kDown, 24), Repeat(keys::kUp, 24), {keys::kEnter}})) {
    bench.terminal.Key(key);
  }
  RecordNumber position = 0;
  PickNearest(bench.state, position);
  return bench.terminal.images;
}

std::vector<ScreenImage> ViewerFrames() {
  testing::ViewBench bench({});
  HideCursor(bench.console);
  for (const KeyEvent key : Keys({Repeat(keys::kDown, 5), Repeat(keys::kUp, 5), {keys::kEsc}})) bench.terminal.Key(key);
  ViewPage(bench.console, NumberedPage(), kPageLines);
  return bench.terminal.images;
}

std::vector<ScreenImage> EditorFrames() {
  testing::ViewBench bench({});
  HideCursor(bench.console);
  for (const KeyEvent key : Keys({Repeat(keys::kDown, 24), {KeyEvent::Char('x')}, Repeat(keys::kUp, 24), {keys::kEsc}})) {
    bench.terminal.Key(key);
  }
  WorkFrame(bench.console);
  TextPage page = NumberedPage();
  EditPage(bench.console, page, true);
  return bench.terminal.images;
}

struct Played {
  int scrolls = 0;             // frames that moved rows through the scrolling region
  std::size_t mostBytes = 0;   // of those frames
};

// Plays `frames` through one renderer into one terminal, and checks after each frame that the
// terminal shows what a fresh terminal shows once a fresh renderer has drawn that frame whole.
Played PlayAgainstFullRedraws(const std::vector<ScreenImage>& frames, ColourMode mode, TerminalSize size) {
  Played played;
  Renderer renderer(mode);
  TerminalModel terminal(size.columns, size.rows);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string bytes = renderer.Frame(frames[i], size);
    terminal.Feed(bytes);
    if (bytes.find("\x1b" "D") != std::string::npos || bytes.find("\x1b" "M") != std::string::npos) {
      ++played.scrolls;
      played.mostBytes = std::max(played.mostBytes, bytes.size());
    }
    Renderer fresh(mode);
    TerminalModel whole(size.columns, size.rows);
    whole.Feed(fresh.Frame(frames[i], size));
    const std::string difference = terminal.Difference(whole);
    EXPECT_EQ(difference, "") << "frame " << i;
    if (!difference.empty()) break;
  }
  return played;
}

TEST(ScrollRendering, EveryMovingScreenAsAFullRedrawShowsIt) {
  struct Screen {
    const char* what;
    std::function<std::vector<ScreenImage>()> frames;
    int scrolls;  // the keys that move the rows by one: each is sent as a scroll
  };
  // 24 Downs from the top move the cursor to row 21 and then the rows four times, and 24 Ups
  // back likewise; the list's PgDn from the top moves them by one too (the cursor to row 21, the
  // first game out), and the Down after it. The viewer's and the editor's page of 25 lines
  // moves four times each way.
  const Screen screens[] = {
      {"game list", ListFrames, 4 + 4 + 2},
      {"picker", PickerFrames, 4 + 4},
      {"page viewer", ViewerFrames, 4 + 4},
      {"page editor", EditorFrames, 4 + 4},
  };
  struct Terminal {
    ColourMode mode;
    TerminalSize size;
  };
  const Terminal terminals[] = {
      {ColourMode::kSixteen, {80, 25}},
      {ColourMode::k256, {100, 30}},  // centred: the rows beside the screen scroll too
      {ColourMode::kLinuxConsole, {81, 26}},
  };
  for (const Screen& screen : screens) {
    const std::vector<ScreenImage> frames = screen.frames();
    for (const Terminal& terminal : terminals) {
      SCOPED_TRACE(std::string(screen.what) + ", " + std::to_string(terminal.size.columns) + " x " +
                   std::to_string(terminal.size.rows));
      const Played played = PlayAgainstFullRedraws(frames, terminal.mode, terminal.size);
      EXPECT_EQ(played.scrolls, screen.scrolls);
      EXPECT_LE(played.mostBytes, 400u);  // a one-row scroll of the full list, the goal
    }
  }
}

}  // namespace
}  // namespace cheatfolio
