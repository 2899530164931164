// PC scan codes of the extended keys the screens use.
#pragma once

#include <cstdint>

#include "screen/terminal.h"

namespace cheatfolio::scan {

// Scan codes overlap the plain key codes, so a number means one of these only when the key is
// known to be extended: 32 is Alt-D here but a space as a plain key.
inline constexpr std::uint8_t kAltQ = 16;
inline constexpr std::uint8_t kAltE = 18;
inline constexpr std::uint8_t kAltA = 30;
inline constexpr std::uint8_t kAltD = 32;
inline constexpr std::uint8_t kAltH = 35;
// F1 to F10 are numbered in a row, so F3 is 59 + 2 and F10 is 59 + 9.
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF10 = 68;
// From here the codes follow the keypad row by row; 74, 76 and 78 are its minus, 5 and plus keys.
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;

}  // namespace cheatfolio::scan

namespace cheatfolio {

// Plain key codes that the screens test for.
inline constexpr std::uint8_t kBackspaceKey = 8;
inline constexpr std::uint8_t kEnterKey = 13;
inline constexpr std::uint8_t kEscapeKey = 27;

// Letters are matched by their upper case: a to z become A to Z; every other code stays.
constexpr std::uint8_t UpcaseKey(std::uint8_t key) {
  // The range test keeps other codes out of the subtraction: a, 97, less 32 gives A, 65, but an
  // opening brace, 123, would become an opening bracket, 91.
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - ('a' - 'A')) : key;
}

}  // namespace cheatfolio

namespace cheatfolio::keys {

// Whole key events, built from the codes above; the kind matters as much as the number, since Up
// and a typed H are both 72.
inline constexpr KeyEvent kEnter = KeyEvent::Char(kEnterKey);
inline constexpr KeyEvent kEsc = KeyEvent::Char(kEscapeKey);
inline constexpr KeyEvent kBackspace = KeyEvent::Char(kBackspaceKey);
inline constexpr KeyEvent kUp = KeyEvent::Extended(scan::kUp);
inline constexpr KeyEvent kDown = KeyEvent::Extended(scan::kDown);
inline constexpr KeyEvent kLeft = KeyEvent::Extended(scan::kLeft);
inline constexpr KeyEvent kRight = KeyEvent::Extended(scan::kRight);
inline constexpr KeyEvent kPgUp = KeyEvent::Extended(scan::kPgUp);
inline constexpr KeyEvent kPgDn = KeyEvent::Extended(scan::kPgDn);
inline constexpr KeyEvent kHome = KeyEvent::Extended(scan::kHome);
inline constexpr KeyEvent kEnd = KeyEvent::Extended(scan::kEnd);
inline constexpr KeyEvent kDel = KeyEvent::Extended(scan::kDel);
inline constexpr KeyEvent kF1 = KeyEvent::Extended(scan::kF1);
inline constexpr KeyEvent kF3 = KeyEvent::Extended(scan::kF3);
inline constexpr KeyEvent kAltA = KeyEvent::Extended(scan::kAltA);
inline constexpr KeyEvent kAltD = KeyEvent::Extended(scan::kAltD);
inline constexpr KeyEvent kAltE = KeyEvent::Extended(scan::kAltE);
inline constexpr KeyEvent kAltH = KeyEvent::Extended(scan::kAltH);
// Break takes no code: the real terminal's key loop knows it by its kind alone.
inline constexpr KeyEvent kBreak = KeyEvent::Break();

}  // namespace cheatfolio::keys
