// Code page 437, the character set of every screen text and record field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cheatfolio {

// The Unicode character a code page 437 byte is drawn as. Codes 1 to 31 and 127 are the PC's
// symbols (smileys, arrows, the house), not control characters.
char32_t Cp437ToUnicode(std::uint8_t code);

// Whether a byte is one of ASCII's control codes (0 to 31, and 127), which a terminal or a
// printer acts on where code page 437 draws a symbol.
constexpr bool IsControlCode(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// The code page 437 byte of a Unicode character, when the code page has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// UTF-8 of one Unicode character.
void AppendUtf8(std::string& out, char32_t character);

// A UTF-8 rendering of code page 437 text.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace cheatfolio
