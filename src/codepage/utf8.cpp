#include "codepage/utf8.h"

namespace cheatfolio {

namespace {

using Kind = Utf8Character::Kind;

// The lengths and the range of the second byte of the well-formed characters, by their first
// byte: the narrower ranges after E0, ED, F0 and F4 leave out the overlong forms, the
// surrogates and what lies beyond U+10FFFF. 80 to C1 and F5 to FF start no character.
struct Form {
  std::size_t length;
  std::uint8_t low, high;
};

constexpr Form FormOf(std::uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The bits of the value a first byte carries, by the length of its character.
constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
constexpr std::uint8_t kLowestContinuation = 0x80, kHighestContinuation = 0xBF;
constexpr std::uint8_t kContinuationBits = 0x3F;

}  // namespace

Utf8Character DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {Kind::kIncomplete, 0, 0};
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  const Form form = FormOf(lead);
  if (form.length == 0) return {Kind::kInvalid, 1, 0};
  char32_t character = lead & kLeadBits[form.length];
  for (std::size_t i = 1; i < form.length; ++i) {
    if (i == bytes.size()) return {Kind::kIncomplete, i, 0};
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    const std::uint8_t low = i == 1 ? form.low : kLowestContinuation;
    const std::uint8_t high = i == 1 ? form.high : kHighestContinuation;
    if (next < low || next > high) return {Kind::kInvalid, i, 0};
    character = character << 6 | (next & kContinuationBits);
  }
  return {Kind::kCharacter, form.length, character};
}

Utf8Character DecodeUtf8InWholeText(std::string_view text) {
  const Utf8Character next = DecodeUtf8(text);
  return next.kind == Kind::kIncomplete ? Utf8Character{Kind::kInvalid, text.size(), 0} : next;
}

}  // namespace cheatfolio
