/*
 * Replays terminal output into a grid of cells, so that a test can look at single cells or compare
 * the screens that two streams of bytes leave. Feed cuts the bytes into escapes and characters;
 * Csi moves the cursor and sets the scrolling region, Sgr sets the pen, and Put and ScrollRegion
 * write cells with it. Cursor, pen and region last from one feed to the next, as does an
 * unfinished tail. Rows and columns count from 1. What the model does not know is reported through
 * gtest, so it has to run inside a test.
 */
#include "support/terminal_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "codepage/cp437.h"
#include "codepage/utf8.h"

namespace cheatfolio::testing {

namespace {

// Splits at ";" and gives an empty field as 0: ";5" becomes {0, 5}, "5;" becomes {5, 0}, and an
// empty text gives no numbers. Anything but ";" is taken for a digit, so Csi handles "?25" before
// it comes here.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      value = value * 10 + (c - '0');
      any = true;
    }
  }
  if (any || !parameters.empty()) numbers.push_back(any ? value : 0);
  return numbers;
}

std::string Describe(const TerminalModel::Cell& cell) {
  std::string text;
  AppendUtf8(text, cell.ch);
  return "'" + text + "' fg " + std::to_string(cell.attributes.fg) + " bg " + std::to_string(cell.attributes.bg) +
         (cell.attributes.bold ? " bold" : "");
}

}  // namespace

TerminalModel::TerminalModel(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)), regionBottom_(rows) {}

// With 80 columns, column 1 of row 2 is index 80. The index is not checked, so row and column must
// lie on the screen.
TerminalModel::Cell& TerminalModel::CellAt(int column, int row) {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

const TerminalModel::Cell& TerminalModel::At(int column, int row) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

void TerminalModel::Feed(std::string_view bytes) {
  // A sequence cut in two is read whole on the second feed: "ESC [3" is kept, and "1m" makes it
  // "ESC [31m".
  std::string text = pending_ + std::string(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest[0] == '\x1b') {
      if (rest.size() < 2) break;
      if (rest[1] == 'D' || rest[1] == 'M') {
        if (rest[1] == 'D') {
          // Index scrolls on the region's bottom row alone; on another row the cursor just moves
          // down, at most to the last row.
          if (row_ == regionBottom_) {
            ScrollRegion(true);
          } else {
            row_ = std::min(row_ + 1, rows_);
          }
        } else {
          if (row_ == regionTop_) {
            ScrollRegion(false);
          } else {
            row_ = std::max(row_ - 1, 1);
          }
        }
        i += 2;
        continue;
      }
      if (rest[1] != '[') {
        ADD_FAILURE() << "an escape the model does not know: ESC " << rest[1];
        return;
      }
      std::size_t end = 2;
      while (end < rest.size() && !(rest[end] >= 0x40 && rest[end] <= 0x7E)) ++end;
      // The final byte has not come: i still points at ESC, so the sequence goes into pending_
      // from its start.
      if (end == rest.size()) break;
      Csi(rest.substr(2, end - 2), rest[end]);
      i += end + 1;
      continue;
    }
    const Utf8Character next = DecodeUtf8(rest);
    if (next.kind == Utf8Character::Kind::kIncomplete) break;
    if (next.kind != Utf8Character::Kind::kCharacter || next.character < 0x20) {
      ADD_FAILURE() << "a byte the renderer should not send: " << static_cast<int>(static_cast<unsigned char>(rest[0]));
      return;
    }
    Put(next.character);
    i += next.length;
  }
  pending_ = text.substr(i);
}

void TerminalModel::Csi(std::string_view parameters, char final) {
  if (parameters == "?25" && (final == 'l' || final == 'h')) {
    cursorVisible_ = final == 'h';
    return;
  }
  const std::vector<int> numbers = Numbers(parameters);
  // A number left out and a 0 both take the fallback, so CSI H and CSI 0;0H go to row 1, column 1.
  const auto number = [&](std::size_t index, int fallback) {
    return index < numbers.size() && numbers[index] != 0 ? numbers[index] : fallback;
  };
  switch (final) {
    case 'H':
      row_ = std::clamp(number(0, 1), 1, rows_);
      column_ = std::clamp(number(1, 1), 1, columns_);
      return;
    case 'J':
      if (number(0, 0) == 2) {
        for (Cell& cell : cells_) cell = Cell{U' ', {-1, pen_.bg, false}};
        return;
      }
      break;
    case 'm':
      Sgr(numbers.empty() ? std::vector<int>{0} : numbers);
      return;
    case 'r':
      regionTop_ = number(0, 1);
      regionBottom_ = number(1, rows_);
      EXPECT_LT(regionTop_, regionBottom_);
      // Setting the region also homes the cursor, so output has to place it again before it draws
      // elsewhere.
      row_ = 1;
      column_ = 1;
      return;
    default:
      break;
  }
  ADD_FAILURE() << "a sequence the model does not know: CSI " << parameters << final;
}

void TerminalModel::Sgr(const std::vector<int>& codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      pen_ = Attributes{};
    } else if (code == 1) {
      pen_.bold = true;
    } else if (code == 22) {
      pen_.bold = false;
    } else if (code >= 30 && code <= 37) {
      pen_.fg = code - 30;
    } else if (code >= 90 && code <= 97) {
      pen_.fg = code - 90 + 8;
    } else if (code >= 40 && code <= 47) {
      pen_.bg = code - 40;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? pen_.fg : pen_.bg) = 256 + codes[i + 2];
      // Steps over the 5 and the colour: 38;5;208 sets fg to 464. The 256 keeps xterm colour 1
      // unequal to the 1 of SGR 31.
      i += 2;
    } else {
      ADD_FAILURE() << "an SGR code the model does not know: " << code;
    }
  }
}

void TerminalModel::Put(char32_t ch) {
  CellAt(column_, row_) = Cell{ch, pen_};
  if (column_ < columns_) ++column_;  // autowrap off: the last column takes every further character
}

void TerminalModel::ScrollRegion(bool up) {
  const Cell blank{U' ', {-1, pen_.bg, false}};
  if (up) {
    // From the top down, so that a row is read before it is overwritten; the other way round, one
    // row would fill the region.
    for (int row = regionTop_; row < regionBottom_; ++row) {
      for (int column = 1; column <= columns_; ++column) CellAt(column, row) = CellAt(column, row + 1);
    }
    for (int column = 1; column <= columns_; ++column) CellAt(column, regionBottom_) = blank;
  } else {
    for (int row = regionBottom_; row > regionTop_; --row) {
      for (int column = 1; column <= columns_; ++column) CellAt(column, row) = CellAt(column, row - 1);
    }
    for (int column = 1; column <= columns_; ++column) CellAt(column, regionTop_) = blank;
  }
}

std::string TerminalModel::Difference(const TerminalModel& other) const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      if (At(column, row) == other.At(column, row)) continue;
      text += "row " + std::to_string(row) + " column " + std::to_string(column) + ": " + Describe(At(column, row)) +
              " against " + Describe(other.At(column, row)) + "\n";
    }
  }
  // A hidden cursor's place does not count: two models that both hide it match wherever it stands.
  if (cursorVisible_ != other.cursorVisible_ || (cursorVisible_ && (row_ != other.row_ || column_ != other.column_))) {
    text += "cursor at row " + std::to_string(row_) + " column " + std::to_string(column_) +
            (cursorVisible_ ? "" : " hidden") + " against row " + std::to_string(other.row_) + " column " +
            std::to_string(other.column_) + (other.cursorVisible_ ? "" : " hidden") + "\n";
  }
  return text;
}

}  // namespace cheatfolio::testing
