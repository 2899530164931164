#include "tool/cht_entities.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "codepage/cp437.h"

namespace cheatfolio {

namespace {

// The longest entity looked at, "&#x10FFFF;" and a little room for leading zeros.
constexpr std::size_t kLongestEntity = 12;

struct NamedEntity {
  std::string_view name;
  char character;
};

constexpr NamedEntity kNamed[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
};

// The character of a numeric entity's digits ("233" or "xE9"), when they name one.
std::optional<char32_t> NumberedCharacter(std::string_view digits) {
  int base = 10;
  if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // U+0000, the surrogates and what lies past U+10FFFF are no characters.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
  return static_cast<char32_t>(value);
}

// Appends the character of the entity body (what stands between "&" and ";") and says whether
// it was one.
bool AppendEntity(std::string& out, std::string_view body) {
  if (!body.empty() && body.front() == '#') {
    const auto character = NumberedCharacter(body.substr(1));
    if (!character) return false;
    AppendUtf8(out, *character);
    return true;
  }
  for (const NamedEntity& entity : kNamed) {
    if (body == entity.name) {
      out += entity.character;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      const std::size_t end = text.find(';', i + 1);
      if (end != std::string_view::npos && end - i <= kLongestEntity &&
          AppendEntity(out, text.substr(i + 1, end - i - 1))) {
        i = end + 1;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace cheatfolio
