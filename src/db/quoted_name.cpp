/*
 * Turns a name into text fit for a message: well-formed printable UTF-8 passes through unchanged,
 * while control characters and malformed bytes become octal escapes. The validity check and the
 * escaping both walk the text through Utf8CharacterAt, whose length of 0 marks a byte that starts
 * no character.
 */
#include "db/quoted_name.h"

#include <cstdint>
#include <cstdio>

namespace cheatfolio {

namespace {

constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr std::uint8_t kDelete = 0x7F;

// The length of the well-formed UTF-8 character at the start of `text`, and the character;
// a length of 0 when none starts there.
std::size_t Utf8CharacterAt(std::string_view text, char32_t& character) {
  // `text` must not be empty; both callers loop only while something is left.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    character = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    character = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    character = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    character = (character << 6) | (next & 0x3Fu);
  }
  // The minimum refuses overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes must
  // reach.
  if (character < minimum || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return 0;
  return length;
}

void AppendOctal(std::string& out, std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\%03o", byte);
  out += text;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    char32_t character = 0;
    const std::size_t length = Utf8CharacterAt(text, character);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string EscapedName(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    char32_t character = 0;
    std::size_t length = Utf8CharacterAt(name, character);
    const bool control = length == 0 || character < 0x20 || character == kDelete ||
                         (character >= kFirstC1 && character <= kLastC1);
    // A malformed byte is escaped alone and the scan resumes right after it, so FF followed by "a"
    // gives \377a.
    if (length == 0) length = 1;
    if (control) {
      // A control character of two bytes gets one escape for each: U+0085, stored as C2 85,
      // becomes \302\205.
      for (std::size_t i = 0; i < length; ++i) AppendOctal(out, static_cast<std::uint8_t>(name[i]));
    } else if (character == '\\') {
      // Doubled, so that a backslash in the name cannot be taken for the start of an escape.
      out += "\\\\";
    } else {
      out.append(name.substr(0, length));
    }
    name.remove_prefix(length);
  }
  return out;
}

std::string QuotedName(std::string_view name) {
  std::string quoted = "\"";
  quoted += EscapedName(name);
  quoted += '"';
  return quoted;
}

}  // namespace cheatfolio
