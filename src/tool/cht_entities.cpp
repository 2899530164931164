#include "tool/cht_entities.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "codepage/cp437.h"

namespace cheatfolio {

namespace {

// The longest entity looked at: HTML 4's longest names ("&thetasym;") and "&#x10FFFF;" with a
// little room for leading zeros.
constexpr std::size_t kLongestEntity = 12;

bool IsNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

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

// The character HTML 4 names `name` ("eacute"), from libxml2's table; names are matched in their
// case ("&Eacute;" is another letter).
std::optional<char32_t> NamedCharacter(std::string_view name) {
  const std::string terminated(name);
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(terminated.c_str()));
  if (entity == nullptr) return std::nullopt;
  return static_cast<char32_t>(entity->value);
}

enum class Entity { kDecoded, kUnknownName, kNone };

// Appends the character of the entity body (what stands between "&" and ";") and says what it was.
Entity AppendEntity(std::string& out, std::string_view body) {
  if (!body.empty() && body.front() == '#') {
    const auto character = NumberedCharacter(body.substr(1));
    if (!character) return Entity::kNone;
    AppendUtf8(out, *character);
    return Entity::kDecoded;
  }
  if (body.empty() || !std::all_of(body.begin(), body.end(), IsNameCharacter)) return Entity::kNone;
  const auto character = NamedCharacter(body);
  if (!character) return Entity::kUnknownName;
  AppendUtf8(out, *character);
  return Entity::kDecoded;
}

}  // namespace

std::string DecodeEntities(std::string_view text, std::vector<std::string>* unknown) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      const std::size_t end = text.find(';', i + 1);
      if (end != std::string_view::npos && end - i <= kLongestEntity) {
        const Entity entity = AppendEntity(out, text.substr(i + 1, end - i - 1));
        if (entity == Entity::kDecoded) {
          i = end + 1;
          continue;
        }
        if (entity == Entity::kUnknownName && unknown != nullptr) unknown->emplace_back(text.substr(i, end - i + 1));
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace cheatfolio
