// A terminal as the renderer's bytes drive it, to check them cell by cell: cursor moves, colours,
// the whole-screen clear, the scrolling region with index and reverse index, and UTF-8
// characters, with autowrap off. A row that scrolls in is blank in the colours in force, as
// xterm and tmux blank it (back-colour erase). A sequence it does not know fails the test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cheatfolio::testing {

class TerminalModel {
 public:
  struct Attributes {
    int fg = -1;  // -1 the default; 0 to 15 the 16 colours; 256 + n xterm colour n
    int bg = -1;
    bool bold = false;
    bool operator==(const Attributes&) const = default;
  };
  struct Cell {
    char32_t ch = U' ';
    Attributes attributes;
    bool operator==(const Cell&) const = default;
  };

  TerminalModel(int columns, int rows);

  void Feed(std::string_view bytes);

  const Cell& At(int column, int row) const;
  // The cells that differ from `other`'s, and the cursor if it does, one line each; "" when the
  // two show the same.
  std::string Difference(const TerminalModel& other) const;

 private:
  void Csi(std::string_view parameters, char final);
  void Sgr(const std::vector<int>& codes);
  void Put(char32_t ch);
  // Rows `top` to `bottom` move up (`up`) or down by one; the row that comes in is blank.
  void ScrollRegion(bool up);
  Cell& CellAt(int column, int row);

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  Attributes pen_;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = true;
  int regionTop_ = 1;
  int regionBottom_;
  std::string pending_;  // an escape sequence or a UTF-8 character cut off between two feeds
};

}  // namespace cheatfolio::testing
