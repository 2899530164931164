// A name from outside (a port typed in prnsetup, a file the user made) as the program's messages
// show it: no byte of it may reach the user's terminal as a control code.
#pragma once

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

}  // namespace cheatfolio
