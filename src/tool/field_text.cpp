/*
 * Converts text between stored code page 437 bytes and UTF-8. Zero bypasses the code page tables
 * in both directions, so a zero byte survives a round trip. The strict conversion runs the lossy
 * one and drops its result if anything was replaced.
 */
#include "tool/field_text.h"

#include <cstdint>

#include "codepage/cp437.h"
#include "codepage/utf8.h"

namespace cheatfolio {

namespace {

constexpr char kReplacement = '?';

std::optional<std::uint8_t> StoredByteOf(char32_t character) {
  if (character == 0) return 0;
  return UnicodeToCp437(character);
}

}  // namespace

std::string FieldToUtf8(std::string_view stored) {
  std::string out;
  for (const char c : stored) {
    const auto code = static_cast<std::uint8_t>(c);
    AppendUtf8(out, code == 0 ? U'\0' : Cp437ToUnicode(code));
  }
  return out;
}

std::optional<std::string> Utf8ToField(std::string_view utf8) {
  bool replaced = false;
  std::string stored = Utf8ToFieldLossy(utf8, replaced);
  if (replaced) return std::nullopt;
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
      // The flag is raised here and never cleared, so a caller must pass it in as false, as
      // Utf8ToField does, to learn about this text alone.
      replaced = true;
    }
    utf8.remove_prefix(next.length);
  }
  return stored;
}

}  // namespace cheatfolio
