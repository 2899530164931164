// How the cells' characters reach the terminal, and how its high bytes come back as keys: UTF-8
// in a UTF-8 locale; in any other, the locale's own character set for the characters and the
// terminal's alternate character set (its line-drawing set) for the frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/key_decoder.h"

namespace cheatfolio {

// What terminfo says of the terminal's line-drawing set: smacs and rmacs switch it on and off,
// enacs makes it ready (few terminals need it), and acsc pairs each VT100 line-drawing letter
// (q is a horizontal line, l the top left corner) with the byte the terminal draws it with.
// Empty where the terminal has none.
struct LineDrawingSet {
  std::string enter;   // smacs
  std::string exit;    // rmacs
  std::string enable;  // enacs
  std::string pairs;   // acsc
};

class CellCharset {
 public:
  // UTF-8, as in a UTF-8 locale.
  CellCharset() = default;
  // The locale's character set `codeset` (as nl_langinfo names it: "ISO-8859-1", or
  // "ANSI_X3.4-1968" in the C locale), with the terminal's line-drawing set. That set has
  // single lines only: a double frame is drawn single. Where it lacks a line character, the
  // character is drawn in ASCII (+, - and |); a character the locale's set lacks is a '?'.
  static CellCharset ForCodeset(const std::string& codeset, const LineDrawingSet& lineDrawing);

  bool IsUtf8() const { return utf8_; }
  // Appends the character of code page 437 byte `code` to a frame. `lineDrawingOn` says whether
  // the terminal's line-drawing set is on, and follows what the appended bytes do to it.
  void AppendCell(std::string& out, std::uint8_t code, bool& lineDrawingOn) const;
  // Switches the line-drawing set off at the end of a frame, so that between frames it is off.
  void EndFrame(std::string& out, bool& lineDrawingOn) const;
  // The character as plain text, with no line-drawing set: for text left on the terminal's own
  // screen.
  void AppendPlain(std::string& out, std::uint8_t code) const;
  // What makes the line-drawing set ready when the terminal is taken, and what switches it off
  // when it is given back; empty where none is used.
  const std::string& EnableLineDrawing() const { return enable_; }
  const std::string& LineDrawingOff() const { return lineDrawing_ ? exit_ : empty_; }
  // In an 8-bit locale (one whose characters are one byte each, not ASCII alone), the code page
  // 437 characters of its high bytes; false in UTF-8, in ASCII-only locales (C and POSIX,
  // where a high byte is an 8-bit Meta key) and in the locales of several bytes a character.
  bool TypedHighBytes(HighByteKeys& keys) const;

 private:
  struct Glyph {
    std::string bytes;        // in the frame
    std::string plain;        // as plain text
    bool lineDrawing = false;  // drawn with the line-drawing set on
  };
  bool utf8_ = true;
  bool lineDrawing_ = false;  // some character uses the line-drawing set
  bool singleByte_ = false;
  std::string enter_, exit_, enable_, empty_;
  std::array<Glyph, 256> glyphs_{};
  HighByteKeys highBytes_{};
};

}  // namespace cheatfolio
