// The page editor on the headless console: a page of any bytes (lengths above 78 included)
// edited with any keys, as the add and edit flows run it in the work frame, once for each run
// of keys up to an Esc.
//
// The input: a first byte whose bit 0 asks for the page to be drawn at the start and whose
// bit 1 says that the page's 1975 bytes follow (otherwise the page is empty); then the keys,
// each byte a key, 0 and a scan code an extended one.
//
// After every key, as the editor waits for the next one:
// - its state is within bounds: window row 1 to 21, top line 1 to 5, line 1 to 25 and equal to
//   top + row - 1, the column not below 0;
// - the page is what the same keys make of it one by one (ApplyKey on a copy), and every line
//   the keys changed holds at most 78 characters;
// - the screen shows it: the frame around the window as it was, the window yellow on blue with
//   its last row blank, each row the page line it stands for (or blank, before a line has been
//   shown without the page drawn at the start), and the cursor on its column when that lies in
//   the window.
#include <algorithm>
#include <cstring>
#include <vector>

#include "edit/edit_page.h"
#include "screen/furniture.h"
#include "screen/pc_keys.h"
#include "support/fuzz_support.h"

namespace cheatfolio::fuzz {
namespace {

constexpr int kLeft = 2, kTop = 2, kRight = 79, kBottom = 23;
constexpr int kViewRows = 21;

bool InWindow(int column, int row) { return column >= kLeft && column <= kRight && row >= kTop && row <= kBottom; }

// Whether window row `row` shows `line` over its whole width, or only blanks.
bool RowShows(const ScreenImage& screen, int row, const Line78& line) {
  const std::string_view text = line.Text();
  for (int column = 1; column <= kRight - kLeft + 1; ++column) {
    const auto index = static_cast<std::size_t>(column - 1);
    const std::uint8_t want = index < text.size() ? static_cast<std::uint8_t>(text[index]) : ' ';
    if (screen.At(kLeft + column - 1, kTop + row - 1).ch != want) return false;
  }
  return true;
}

bool RowBlank(const ScreenImage& screen, int row) { return RowShows(screen, row, Line78{}); }

struct Session {
  TextPage& page;       // the page EditPage changes
  TextPage original;    // the page before any key
  TextPage model;       // the page the keys make through ApplyKey
  EditorState state;    // over `model`
  ScreenImage before;   // the screen before editing
  std::vector<KeyEvent> keys;
  std::size_t read = 0; // keys read so far
  bool drawnWhole;      // the whole view has been drawn since the start

  Session(TextPage& edited, bool showExisting)
      : page(edited), original(edited), model(edited),
        state{model, showExisting, 1, 1, 1, 1, 'A'}, drawnWhole(showExisting) {}

  void CheckState() const {
    Check(state.row >= 1 && state.row <= kViewRows, "the row is within the view");
    Check(state.top >= 1 && state.top <= 5, "the top line is 1 to 5");
    Check(state.line >= 1 && state.line <= static_cast<int>(kPageLines), "the line is 1 to 25");
    Check(state.line == state.top + state.row - 1, "the line is the one on the cursor's row");
    Check(state.column >= 0, "the column is not below 0");
    Check(std::memcmp(&page, &model, sizeof page) == 0, "the page is what its keys made of it");
    for (std::size_t i = 0; i < kPageLines; ++i) {
      const Line78& line = page.lines[i];
      Check(line.length <= kLineCapacity || std::memcmp(&line, &original.lines[i], sizeof line) == 0,
            "a line the keys changed holds at most 78 characters");
    }
  }

  // The current row and the cursor; with `whole`, every cell of the screen.
  void CheckScreen(const ScreenImage& screen, bool cursorPlaced, bool whole) const {
    if (whole) {
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          const Cell& cell = screen.At(column, row);
          if (!InWindow(column, row)) {
            Check(cell == before.At(column, row), "nothing is written outside the window");
          } else {
            Check(cell.fg == colour::kYellow && cell.bg == colour::kBlue, "the window is yellow on blue");
          }
        }
      }
      Check(RowBlank(screen, kViewRows + 1), "the window's last row stays blank");
    }
    for (int row = 1; row <= kViewRows; ++row) {
      if (row != state.row && !whole) continue;
      const Line78& line = page.Line(static_cast<std::size_t>(state.top + row - 1));
      const bool shows = RowShows(screen, row, line);
      // Without the page drawn at the start the window stays blank until the first key.
      if ((row == state.row && read > 0) || drawnWhole) {
        Check(shows, "each row shows its page line");
      } else {
        Check(shows || RowBlank(screen, row), "a row shows its page line or nothing yet");
      }
    }
    if (cursorPlaced && state.column >= 1 && state.column <= kRight - kLeft + 1) {
      Check(screen.cursorVisible && screen.cursorColumn == kLeft + state.column - 1 &&
                screen.cursorRow == kTop + state.row - 1,
            "the cursor stands on the column");
    }
  }

  // Called as the editor reads a key: the key before it has been carried out and drawn, and the
  // cursor put on the column. After the last key the editor has hidden it instead.
  // The whole screen is looked at after a scroll, after every eighth key and at the end: a stray
  // write outlives the keys after it, as no other row is drawn again until the view moves.
  void BeforeKey(const ScreenImage& screen, bool cursorPlaced = true) {
    bool moved = read == 0;
    if (read > 0) {
      const std::int16_t top = state.top;
      ApplyKey(state, keys[read - 1]);
      state.redraw = false;
      moved = state.top != top;
      if (moved) drawnWhole = true;
    }
    CheckState();
    CheckScreen(screen, cursorPlaced, moved || !cursorPlaced || read % 8 == 0);
    ++read;
  }
};

bool EndsEditing(const KeyEvent& key) { return key.code == kEscapeKey; }

}  // namespace

void TestOneInput(std::string_view input) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
  const std::size_t size = input.size();
  if (size == 0) return;
  const bool showExisting = (data[0] & 1) != 0;
  std::size_t used = 1;
  TextPage page{};
  if ((data[0] & 2) != 0) {
    const std::size_t pageBytes = std::min(sizeof page, size - used);
    std::memcpy(&page, data + used, pageBytes);
    used += pageBytes;
  }
  const std::vector<KeyEvent> keys =
      KeysFromBytes(std::string_view(reinterpret_cast<const char*>(data + used), size - used));

  HeadlessProgram program;
  Console& console = program.console;
  // Each run of keys up to and including an Esc is one call of the editor, on the same page.
  std::size_t start = 0;
  while (start < keys.size() || start == 0) {
    std::size_t end = start;
    while (end < keys.size() && !EndsEditing(keys[end])) ++end;
    const bool endsWithEsc = end < keys.size();
    if (endsWithEsc) ++end;

    WorkFrame(console);
    Session session(page, showExisting);
    session.before = console.Screen();
    session.keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(start), keys.begin() + static_cast<std::ptrdiff_t>(end));
    for (const KeyEvent key : session.keys) program.terminal.Key(key);
    program.terminal.beforeKey = [&session](const ScreenImage& screen) { session.BeforeKey(screen); };
    try {
      EditPage(console, page, showExisting);
      Check(endsWithEsc && program.terminal.KeysLeftInAll() == 0, "the editor ends on Esc and only then");
      // The Esc itself: carried out on the model, and the cursor hidden again.
      session.BeforeKey(console.Screen(), false);
      Check(!console.Screen().cursorVisible, "the cursor is hidden after editing");
    } catch (const ScriptExhausted&) {
      Check(!endsWithEsc, "the editor reads no key after Esc");
    }
    program.terminal.beforeKey = nullptr;
    start = end;
    if (!endsWithEsc) break;
  }
}

}  // namespace cheatfolio::fuzz
