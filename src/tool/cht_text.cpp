/*
 * Turns a cheat into one line of page text and reads such a line back. Writing tidies the cheat,
 * lets BodyOf build what follows the description, joins the two and parses the result again with
 * CheatOfPageText, so that a text counts only when it gives the same cheat back. Reading cuts off
 * the description first and leaves the rest to CheatOfBody. Both directions share the marker
 * constants, and the order of the reader's tests decides which cheats the writer can express.
 */
#include "tool/cht_text.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kBetween = ": ";
constexpr std::string_view kNoCode = " (no code)";
constexpr std::string_view kNoDescription = "(no description): ";
constexpr std::string_view kAddressOpen = " {";
constexpr char kAddressClose = '}';

ChtCheat CheatOfBody(std::string_view description, std::string_view body) {
  ChtCheat cheat{std::string(description), std::string(body), {}};
  // Empty braces are tested first because they mark a code that would otherwise read as an
  // address: "C8=3C 8-bit {}" gives the code "C8=3C 8-bit" and no address. The body must be longer
  // than the 3 characters of the marker, so the marker alone never yields an empty code.
  if (body.size() > kAddressOpen.size() + 1 && body.ends_with(std::string(kAddressOpen) + kAddressClose)) {
    cheat.code = std::string(body.substr(0, body.size() - kAddressOpen.size() - 1));
    return cheat;
  }
  if (const auto address = AddressOfText(body, false)) {
    cheat.code.clear();
    cheat.address = *address;
    return cheat;
  }
  const std::size_t open = body.rfind(kAddressOpen);
  if (open == std::string_view::npos || open == 0 || !body.ends_with(kAddressClose)) return cheat;
  const std::string_view inside = body.substr(open + kAddressOpen.size(), body.size() - open - kAddressOpen.size() - 1);
  if (const auto address = AddressOfText(inside, true)) {
    cheat.code = std::string(body.substr(0, open));
    cheat.address = *address;
  }
  return cheat;
}

// What stands in the code's place: the code, its address text, or both; a code that would read
// as something else (an address text, a code with one) followed by empty braces.
std::string BodyOf(const ChtCheat& cheat) {
  if (!HoldsAddress(cheat.address)) {
    // The parser itself decides whether braces are needed: a code that it gives back unchanged is
    // written bare.
    if (cheat.code.empty() || CheatOfBody("", cheat.code).code == cheat.code) return cheat.code;
    return cheat.code + std::string(kAddressOpen) + kAddressClose;
  }
  const std::string address = AddressText(cheat.address, !cheat.code.empty());
  if (cheat.code.empty()) return address;
  std::string body = cheat.code;
  body += kAddressOpen;
  body += address;
  body += kAddressClose;
  return body;
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Tidied(std::string_view text) {
  std::string out;
  for (const char c : Trimmed(text)) {
    const char blank = c == '\t' ? ' ' : c;
    if (blank == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += blank;
  }
  return out;
}

ChtCheat TidiedCheat(const ChtCheat& cheat) { return {Tidied(cheat.description), Tidied(cheat.code), cheat.address}; }

std::optional<std::string> CheatPageText(const ChtCheat& original) {
  const ChtCheat cheat = TidiedCheat(original);
  const std::string body = BodyOf(cheat);
  std::string text;
  if (body.empty()) {
    text = cheat.description;
    // "Note: see below" would be split when read, so it becomes "Note: see below (no code)".
    if (text.find(kBetween) != std::string::npos || text.ends_with(kNoCode)) text += kNoCode;
  } else if (cheat.description.empty()) {
    text = std::string(kNoDescription) + body;
  } else {
    text = cheat.description;
    text += kBetween;
    text += body;
  }
  // The description "A" with the code "B: C" gives "A: B: C", which reads back as "A: B" and "C",
  // so that cheat has no text.
  const ChtCheat back = CheatOfPageText(text);
  if (back.description != cheat.description || back.code != cheat.code || !(back.address == cheat.address)) {
    return std::nullopt;
  }
  return text;
}

std::string StablePageText(const ChtCheat& cheat, bool& apart) {
  const std::optional<std::string> text = CheatPageText(cheat);
  apart = text.has_value();
  if (apart) return *text;
  const ChtCheat tidied = TidiedCheat(cheat);
  const std::string plain = tidied.description + std::string(kBetween) + BodyOf(tidied);
  if (const auto again = CheatPageText(CheatOfPageText(plain))) return *again;
  return CheatPageText(ChtCheat(plain, "")).value_or(plain);  // a description alone always has one
}

ChtCheat CheatOfPageText(std::string_view text) {
  text = Trimmed(text);
  // The suffix is tested before the search for ": ", since the description in front of it may hold
  // one.
  if (text.ends_with(kNoCode)) return {std::string(Trimmed(text.substr(0, text.size() - kNoCode.size()))), "", {}};
  if (text.starts_with(kNoDescription)) return CheatOfBody("", Trimmed(text.substr(kNoDescription.size())));
  const std::size_t between = text.rfind(kBetween);
  if (between == std::string_view::npos || between == 0) return {std::string(text), "", {}};
  return CheatOfBody(Trimmed(text.substr(0, between)), Trimmed(text.substr(between + kBetween.size())));
}

}  // namespace cheatfolio
