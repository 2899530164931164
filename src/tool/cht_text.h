// A cheat as one text of a page, and back: the form import-cht writes and export-cht reads.
//
//   DESCRIPTION: CODE            a description and a code (taken apart at the last ": ")
//   DESCRIPTION                  a description alone, without ": " in it
//   DESCRIPTION (no code)        a description alone that holds ": " (or ends so itself)
//   (no description): CODE       a code alone
//
// In the code's place stands the address text of a memory-address cheat (cht_address.h), or,
// where the cheat has a code too, the code followed by its address text between braces:
// "Infinite Credits: 802D9DDF 0009 {0=00 8-bit}"; a code that would read as an address text, or
// as a code with one, is followed by empty braces: "Odd: C8=3C 8-bit {}". Texts are tidied first: no blanks around
// them, and one blank for each run of blanks (a tab counting as a blank) inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tool/cht_game.h"

namespace cheatfolio {

// A blank of a cheat file and of a page's text: a space or a tab.
bool IsBlank(char c);

// `text` without the blanks around it.
std::string_view Trimmed(std::string_view text);

// `text` without the blanks around it and with one blank for each run of them.
std::string Tidied(std::string_view text);

// The cheat's tidied texts: what it is on a page.
ChtCheat TidiedCheat(const ChtCheat& cheat);

// The text of the cheat's tidied texts (empty for a cheat with nothing in it), or nothing when
// no text gives them back (a code that holds ": " beside a description), so that the cheat's
// description and code could not be told apart again.
std::optional<std::string> CheatPageText(const ChtCheat& cheat);

// The text of the cheat, `apart` telling whether it gives the cheat back; where it does not, the
// text of what its description and code read as with ": " between them (or, failing that, of
// that text as a description alone), so that the text read and written again stays the same.
std::string StablePageText(const ChtCheat& cheat, bool& apart);

// The cheat a text of a page says (in UTF-8).
ChtCheat CheatOfPageText(std::string_view text);

}  // namespace cheatfolio
