// Stored text (code page 437 bytes) as the UTF-8 that exports and imports carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/game_record.h"

namespace cheatfolio {

// Each byte as the character the screen draws it as, except byte 0, which the screen draws as a
// blank but which stays U+0000 here, so that every byte comes back unchanged.
std::string FieldToUtf8(std::string_view stored);
// The same, added to the end of `out`.
void AppendFieldUtf8(std::string& out, std::string_view stored);

// The stored bytes of UTF-8 text; nothing when the text is not UTF-8 or holds a character that
// code page 437 has no form for.
std::optional<std::string> Utf8ToField(std::string_view utf8);

// What UTF-8 text comes to as a stored field, counted without building it: its first 78
// characters go into `line`; `characters` counts them all; `unstorable` tells that one of them
// has no form in code page 437, or that a byte is not UTF-8 (Utf8ToField would give nothing).
struct StoredText {
  std::size_t characters = 0;
  bool unstorable = false;
};
StoredText Utf8ToLine(std::string_view utf8, Line78& line);

// The same, with every character that has no form (and every byte that is not UTF-8) stored as
// "?"; `replaced` tells whether that happened.
std::string Utf8ToFieldLossy(std::string_view utf8, bool& replaced);

}  // namespace cheatfolio
