/*
 * Renders the keys of one address cheat as a single line of text. Numeric keys pass through one
 * strict parser, and the results decide which parts are appended, in a fixed order. An unreadable
 * address or value gives up the whole cheat; other keys fall back to a default, are left out or
 * appear as written.
 */
#include "tool/cht_address.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace cheatfolio {

namespace {

constexpr int kByteBits = 8;
constexpr std::uint64_t kSetToValue = 1;
// Indexed by the cheat type's code. The empty slot holds the place of kSetToValue, which is
// skipped before the lookup.
constexpr const char* kKinds[] = {"disabled",      "",
                                  "increase",      "decrease",
                                  "next-if-equal", "next-if-not-equal",
                                  "next-if-less",  "next-if-greater"};
constexpr std::uint64_t kLargestSizeCode = 5;  // 32-bit

std::optional<std::uint64_t> Number(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  // The whole text must be digits that fit 64 bits: "12 " stops early and "-1" fails at once, so
  // both give nothing.
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string Hex(std::uint64_t value, int digits) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  // Runs once even for 0, which gives "0" rather than an empty text.
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

bool IsTrue(const std::optional<std::string>& text) {
  if (!text) return false;
  std::string lowered = *text;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "true" || lowered == "1";
}

}  // namespace

std::optional<std::string> AddressCheatText(const AddressCheatKeys& keys) {
  const auto address = Number(keys.address);
  const auto value = Number(keys.value);
  if (!address || !value) return std::nullopt;
  // A missing key means code 3, 8-bit; an unreadable one becomes the largest number, so it takes
  // the unknown-size branch below.
  const std::uint64_t sizeCode = keys.memorySearchSize ? Number(keys.memorySearchSize).value_or(~0ull) : 3;
  const bool knownSize = sizeCode <= kLargestSizeCode;
  const int bits = knownSize ? 1 << sizeCode : kByteBits;
  // Built by appending: GCC 12 misreads a literal added to a string as an overlapping copy.
  std::string text = Hex(*address, 1);
  text += '=';
  // Four bits per digit: value 300 at 16 bits is 012C, but at 8 bits 12C, since Hex pads and never
  // cuts.
  text += Hex(*value, bits < kByteBits ? 1 : bits / 4);
  text += ' ';
  if (knownSize) {
    text += std::to_string(bits);
    text += "-bit";
  } else {
    text += "size ";
    text += keys.memorySearchSize.value_or("");
  }
  if (const auto mask = Number(keys.addressBitPosition); mask && *mask != 0) {
    text += " mask ";
    text += Hex(*mask, 2);
  }
  if (IsTrue(keys.bigEndian) && bits > kByteBits) text += " big-endian";
  if (keys.cheatType) {
    const auto kind = Number(keys.cheatType);
    if (!kind || *kind >= std::size(kKinds)) {
      text += " type ";
      text += *keys.cheatType;
    } else if (*kind != kSetToValue) {
      text += ' ';
      text += kKinds[*kind];
    }
  }
  if (const auto count = Number(keys.repeatCount); count && *count > 1) {
    text += " repeat ";
    text += std::to_string(*count);
    text += " address+";
    // A missing step and an unreadable one are treated alike: 1 for the address, 0 for the value.
    text += std::to_string(Number(keys.repeatAddToAddress).value_or(1));
    text += " value+";
    text += std::to_string(Number(keys.repeatAddToValue).value_or(0));
  }
  return text;
}

}  // namespace cheatfolio
