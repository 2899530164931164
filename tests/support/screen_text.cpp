/*
 * Turns a screen image into text, the characters as UTF-8 and the colours as one hex digit per
 * cell, and compares it with a stored file. ExpectGolden builds the text and then either checks it
 * or, when the environment asks for it, stores it as the new expectation.
 */
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "codepage/cp437.h"

namespace cheatfolio::testing {

namespace {

// Indexed directly by a cell's colour, which must lie within 0 to 15; colour 14 prints as E.
const char* kHex = "0123456789ABCDEF";

std::string GoldenPath(const std::string& name) {
  return std::string(CHEATFOLIO_GOLDEN_DIR) + "/" + name + ".txt";
}

std::string ColourBlock(const ScreenImage& screen, bool foreground) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      out += kHex[foreground ? cell.fg : cell.bg];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

// Both ends count and columns start at 1; `from` beyond `to` gives an empty text.
std::string RowText(const ScreenImage& screen, int row, int from, int to) {
  std::string out;
  for (int column = from; column <= to; ++column) {
    AppendUtf8(out, Cp437ToUnicode(screen.At(column, row).ch));
  }
  return out;
}

std::string ScreenCharacters(const ScreenImage& screen) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) out += RowText(screen, row) + "\n";
  return out;
}

std::string ScreenColours(const ScreenImage& screen) {
  return "--- foreground\n" + ColourBlock(screen, true) + "--- background\n" + ColourBlock(screen, false);
}

void ExpectGolden(const ScreenImage& screen, const std::string& name, bool withColours) {
  const std::string actual = ScreenCharacters(screen) + (withColours ? ScreenColours(screen) : "");
  const std::string path = GoldenPath(name);
  // Only the exact value "1" rewrites the file, and nothing is compared in that run.
  if (const char* update = std::getenv("CHEATFOLIO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden screen " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "screen differs from " << path;
}

}  // namespace cheatfolio::testing
