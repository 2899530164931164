#include "tool/field_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "codepage/cp437.h"

namespace cheatfolio {

namespace {

constexpr char kReplacement = '?';

// Decodes UTF-8 with the C library's converter, which refuses overlong forms, surrogates and
// anything past U+10FFFF. A byte that cannot start or continue a character becomes nothing, and
// `bad` is set; decoding goes on after it.
std::vector<char32_t> DecodeUtf8(std::string_view utf8, bool& bad) {
  std::vector<char32_t> characters;
  const iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    bad = true;
    return characters;
  }
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char out[256];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const std::size_t produced = sizeof out - outLeft;
    for (std::size_t i = 0; i + 4 <= produced; i += 4) {
      const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(out[i + k])); };
      characters.push_back(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    }
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ (not UTF-8) or EINVAL (cut short at the end): skip one byte and go on.
      bad = true;
      characters.push_back(0xFFFD);
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return characters;
}

std::optional<std::uint8_t> StoredByteOf(char32_t character) {
  if (character == 0) return 0;
  if (character == 0xFFFD) return std::nullopt;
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
  bool bad = false;
  std::string stored;
  for (const char32_t character : DecodeUtf8(utf8, bad)) {
    const auto code = StoredByteOf(character);
    stored += code ? static_cast<char>(*code) : kReplacement;
    if (!code) replaced = true;
  }
  if (bad) replaced = true;
  return stored;
}

}  // namespace cheatfolio
