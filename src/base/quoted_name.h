// A name from outside (a port typed in prnsetup, a file the user made) as the program's messages
// show it: no byte of it may reach the user's terminal as a control code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cheatfolio {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF). Plain ASCII is UTF-8 too.
bool IsValidUtf8(std::string_view text);

// `name` with every control byte (0 to 31, 127), every byte that is not part of a well-formed
// UTF-8 character, and the UTF-8 of the C1 controls (U+0080 to U+009F, which some terminals
// obey as escapes) written as a C octal escape (\033); a backslash becomes \\ so that the
// escapes cannot be confused with the name's own text.
std::string EscapedName(std::string_view name);

// The escaped name between double quotes, as a sentence shows it.
std::string QuotedName(std::string_view name);

// The characters a report line quotes of a text from outside (a name, a cheat) at most.
inline constexpr std::size_t kMostQuotedCharacters = 80;

// The first kMostQuotedCharacters characters of `text` (UTF-8) quoted as QuotedName does, with
// "\u2026" before the closing quote when there are more: so that one long text cannot make a
// report line as long.
std::string QuotedStart(std::string_view text);

}  // namespace cheatfolio
