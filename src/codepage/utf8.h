// UTF-8, read one character at a time and validated: the one reader of UTF-8 in the programs,
// for keys typed, names from outside and the collection tool's texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cheatfolio {

// What the bytes at the start of a text are as UTF-8.
struct Utf8Character {
  enum class Kind : std::uint8_t {
    // A well-formed character: `length` bytes (1 to 4), its value `character`.
    kCharacter,
    // All the bytes there are (`length` of them) begin a well-formed character; the rest of it
    // has not come. Nothing when the text is empty.
    kIncomplete,
    // No character: the `length` bytes (at least 1) are a byte no character starts with, or the
    // longest start of a well-formed character that the byte after them breaks off. That byte
    // is no part of them: it is read afresh.
    kInvalid,
  };
  Kind kind;
  std::size_t length;
  char32_t character;  // 0 unless a character
  bool operator==(const Utf8Character&) const = default;
};

// The character at the start of `bytes`. Overlong forms, the UTF-16 surrogates (U+D800 to
// U+DFFF) and values past U+10FFFF are refused at the first byte that shows them, so that more
// bytes never change what an invalid start is, and an incomplete one always could still be a
// character.
Utf8Character DecodeUtf8(std::string_view bytes);

// The same for a text that is all there (not empty): a character cut short by its end is
// invalid, all its bytes; never incomplete.
Utf8Character DecodeUtf8InWholeText(std::string_view text);

}  // namespace cheatfolio
