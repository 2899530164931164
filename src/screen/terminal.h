// What the console needs of the device below it: a place to show the 80 x 25 cells, a keyboard
// that gives PC key codes, a bell, and a speaker.
#pragma once

#include <array>
#include <cstdint>

namespace cheatfolio {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';  // code page 437
  std::uint8_t fg = 7;    // PC colour 0 to 15
  std::uint8_t bg = 0;    // PC colour 0 to 7
  bool operator==(const Cell&) const = default;
};

struct ScreenImage {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  int cursorColumn = 1;  // screen column 1 to 80
  int cursorRow = 1;     // screen row 1 to 25
  bool cursorVisible = true;

  Cell& At(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)]; }
  const Cell& At(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
  }
  bool operator==(const ScreenImage&) const = default;
};

// One key as the PC keyboard reports it: a character, or an extended key with its scan code.
// kBreak is Ctrl-Break (Ctrl-C on a terminal).
struct KeyEvent {
  enum class Kind : std::uint8_t { kChar, kExtended, kBreak };
  Kind kind = Kind::kChar;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key

  static constexpr KeyEvent Char(std::uint8_t c) { return {Kind::kChar, c}; }
  static constexpr KeyEvent Extended(std::uint8_t scan) { return {Kind::kExtended, scan}; }
  static constexpr KeyEvent Break() { return {Kind::kBreak, 0}; }
  bool operator==(const KeyEvent&) const = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen as it stands. The console calls this whenever the program is about to
  // wait (for a key or a pause), so the user always sees the latest state.
  virtual void Present(const ScreenImage& screen) = 0;
  // Waits for the next key.
  virtual KeyEvent ReadKey() = 0;
  // True once Ctrl-Break has been pressed; it ends the program at the next key read or write.
  virtual bool BreakRequested() = 0;
  virtual void Bell() = 0;
  // What the device shows is no longer what was presented: the next Present shows all of it.
  virtual void Forget() {}
  // The program waits on an outside party (a printer, a FIFO) until EndOutsideWait, in a call
  // that only the terminal's interrupt can cut short: the keys go back to the forms in which
  // Ctrl-C is that interrupt. `ending`: an exception is ending the program meanwhile.
  virtual void BeginOutsideWait() {}
  virtual void EndOutsideWait(bool ending) { static_cast<void>(ending); }
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(int hertz) = 0;  // continuous until Silence
  virtual void Silence() = 0;
  virtual void Pause(int milliseconds) = 0;
};

}  // namespace cheatfolio
