/*
 * Converts between stored code page 437 bytes and UTF-8. Going out, each byte becomes one
 * character appended to the caller's string. Coming in, text is decoded from the front, each
 * decoded length being removed until nothing is left. Utf8ToField relies on Utf8ToFieldLossy and
 * its `replaced` flag, while Utf8ToLine fills a fixed line and only counts what lies beyond it.
 */
#include "tool/field_text.h"

#include <algorithm>
#include <cstdint>

#include "codepage/cp437.h"
#include "codepage/utf8.h"

namespace cheatfolio {

namespace {

constexpr char kReplacement = '?';

std::optional<std::uint8_t> StoredByteOf(char32_t character) {
  // Byte 0 goes out as U+0000, so it has to come back as byte 0 without asking UnicodeToCp437.
  if (character == 0) return 0;
  return UnicodeToCp437(character);
}

}  // namespace

std::string FieldToUtf8(std::string_view stored) {
  std::string out;
  AppendFieldUtf8(out, stored);
  return out;
}

void AppendFieldUtf8(std::string& out, std::string_view stored) {
  for (const char c : stored) {
    const auto code = static_cast<std::uint8_t>(c);
    // The printable ASCII characters are their own bytes, in UTF-8 and in code page 437 alike.
    if (code >= ' ' && code < 0x7f) {
      out += c;
    } else {
      AppendUtf8(out, code == 0 ? U'\0' : Cp437ToUnicode(code));
    }
  }
}

std::optional<std::string> Utf8ToField(std::string_view utf8) {
  bool replaced = false;
  std::string stored = Utf8ToFieldLossy(utf8, replaced);
  if (replaced) return std::nullopt;
  return stored;
}

StoredText Utf8ToLine(std::string_view utf8, Line78& line) {
  StoredText stored;
  const auto keep = [&](std::uint8_t code) {
    // The count runs on past the line's capacity, so it is checked before it serves as an index.
    if (stored.characters < kLineCapacity) line.chars[stored.characters] = code;
    ++stored.characters;
  };
  while (!utf8.empty()) {
    // The printable ASCII characters are their own bytes, in UTF-8 and in code page 437 alike.
    const auto first = static_cast<std::uint8_t>(utf8.front());
    if (first >= ' ' && first < 0x7f) {
      keep(first);
      utf8.remove_prefix(1);
      continue;
    }
    const Utf8Character next = DecodeUtf8InWholeText(utf8);
    const std::optional<std::uint8_t> code =
        next.kind == Utf8Character::Kind::kCharacter ? StoredByteOf(next.character) : std::nullopt;
    if (code) {
      keep(*code);
    } else {
      // The character's place in `line` is not written, so the line's content can be relied on
      // only while `unstorable` is false.
      stored.unstorable = true;
      ++stored.characters;
    }
    utf8.remove_prefix(next.length);
  }
  // 100 characters give a length of 78 while `characters` stays 100, which lets a caller see the
  // cut.
  line.length = static_cast<std::uint8_t>(std::min(stored.characters, kLineCapacity));
  return stored;
}

std::string Utf8ToFieldLossy(std::string_view utf8, bool& replaced) {
  std::string stored;
  while (!utf8.empty()) {
    const Utf8Character next = DecodeUtf8InWholeText(utf8);
    const std::optional<std::uint8_t> code =
        next.kind == Utf8Character::Kind::kCharacter ? StoredByteOf(next.character) : std::nullopt;
    if (code) {
      stored += static_cast<char>(*code);
    } else {
      // One "?" for a character without a form, one for each byte that is not UTF-8.
      stored.append(next.kind == Utf8Character::Kind::kCharacter ? 1 : next.length, kReplacement);
      replaced = true;
    }
    utf8.remove_prefix(next.length);
  }
  return stored;
}

}  // namespace cheatfolio
