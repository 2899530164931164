/*
 * Converts between code page 437 and Unicode, and writes UTF-8. The forward direction indexes a
 * 256-entry table; the reverse searches a sorted copy of it, built on first use and shared by
 * later calls. Text conversion sends each byte through the forward table and appends its encoding.
 */
#include "codepage/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace cheatfolio {

namespace {

constexpr std::array<char32_t, 256> kToUnicode = {
#include "codepage/cp437_table.inc"
};

// The reverse table, sorted by Unicode character for a binary search. Code 0 is drawn as a
// blank but typed blanks are 32, so the blank maps to 32.
struct ReverseTable {
  std::array<std::pair<char32_t, std::uint8_t>, 256> entries{};
  ReverseTable() {
    // The counter is an int because a std::uint8_t would wrap at 255 and never end the loop.
    for (int code = 0; code < 256; ++code) {
      entries[static_cast<std::size_t>(code)] = {kToUnicode[static_cast<std::size_t>(code)],
                                                 static_cast<std::uint8_t>(code)};
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      // Among equal characters the higher code sorts first, and lower_bound stops at the first of
      // them, so 32 wins over 0.
      return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
  }
};

const ReverseTable& Reverse() {
  static const ReverseTable table;
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return kToUnicode[code]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  const auto& entries = Reverse().entries;
  const auto it = std::lower_bound(entries.begin(), entries.end(), character,
                                   [](const auto& entry, char32_t c) { return entry.first < c; });
  // lower_bound may stop at a greater character or at the end; both mean the code page lacks this
  // one.
  if (it == entries.end() || it->first != character) return std::nullopt;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2502 becomes E2 94 82.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  for (const char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace cheatfolio
