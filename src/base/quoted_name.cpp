/*
 * Turns outside text into printable text by walking it one decoded character at a time. The
 * decoder reports at least one byte for non-empty text, malformed or not, so the loops here always
 * advance and end.
 */
#include "base/quoted_name.h"

#include <cstdint>
#include <cstdio>

#include "codepage/utf8.h"

namespace cheatfolio {

namespace {

constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kDelete = 0x7F;

bool IsControl(char32_t character) {
  return character < 0x20 || character == kDelete || (character >= kFirstC1 && character <= kLastC1);
}

void AppendOctal(std::string& out, std::uint8_t byte) {
  char text[8];
  // Always three digits, so a digit that follows in the name stays apart: byte 27 and then "1"
  // give \0331.
  std::snprintf(text, sizeof text, "\\%03o", byte);
  out += text;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character next = DecodeUtf8InWholeText(text);
    if (next.kind != Utf8Character::Kind::kCharacter) return false;
    text.remove_prefix(next.length);
  }
  return true;
}

std::string EscapedName(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    const Utf8Character next = DecodeUtf8InWholeText(name);
    if (next.kind != Utf8Character::Kind::kCharacter || IsControl(next.character)) {
      // Byte by byte, as one character may span several: U+0085 is C2 85 and becomes \302\205.
      for (std::size_t i = 0; i < next.length; ++i) AppendOctal(out, static_cast<std::uint8_t>(name[i]));
    } else if (next.character == '\\') {
      out += "\\\\";
    } else {
      out.append(name.substr(0, next.length));
    }
    name.remove_prefix(next.length);
  }
  return out;
}

std::string QuotedName(std::string_view name) {
  std::string quoted = "\"";
  quoted += EscapedName(name);
  quoted += '"';
  return quoted;
}

std::string QuotedStart(std::string_view text) {
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;  // inside a character
    // Checked only where another character starts, so a text of exactly 80 reaches its end and
    // gets no ellipsis.
    if (characters == kMostQuotedCharacters) break;
    ++characters;
  }
  if (end == text.size()) return QuotedName(text);
  std::string quoted = "\"";
  // Cut before escaping, so no escape is split; 80 control bytes still make 320 characters.
  quoted += EscapedName(text.substr(0, end));
  quoted += "\u2026\"";
  return quoted;
}

}  // namespace cheatfolio
