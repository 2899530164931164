// Stored text (code page 437 bytes) as the UTF-8 that exports and imports carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cheatfolio {

// Each byte as the character the screen draws it as, except byte 0, which the screen draws as a
// blank but which stays U+0000 here, so that every byte comes back unchanged.
std::string FieldToUtf8(std::string_view stored);

// The stored bytes of UTF-8 text; nothing when the text is not UTF-8 or holds a character that
// code page 437 has no form for.
std::optional<std::string> Utf8ToField(std::string_view utf8);

// The same, with every character that has no form (and every byte that is not UTF-8) stored as
// "?"; `replaced` tells whether that happened.
std::string Utf8ToFieldLossy(std::string_view utf8, bool& replaced);

}  // namespace cheatfolio
