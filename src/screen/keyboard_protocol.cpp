/*
 * Reads the parameters of a CSI u key report and turns a character key among them into a PC key.
 * SequenceKey parses first, drops releases and unreadable reports, tries its table, and only then
 * asks for a character key. Alt and Ctrl go through AltKey and PlainByteKey, so they give the same
 * keys as the older byte forms.
 */
#include "screen/keyboard_protocol.h"

#include "screen/key_sequences.h"

namespace cheatfolio {

namespace {

constexpr unsigned kShiftBit = 1, kAltBit = 2, kCtrlBit = 4, kLockBits = 64 | 128;
constexpr std::uint32_t kLargestKeyNumber = 0x10FFFF;
constexpr unsigned kReleaseEvent = 3;

// The number a field of digits starts with, up to `limit`; none when there are no digits.
std::optional<std::uint32_t> LeadingNumber(std::string_view field, std::uint32_t limit) {
  std::uint32_t number = 0;
  std::size_t i = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    number = number * 10 + static_cast<std::uint32_t>(field[i] - '0');
    // Checked after each digit, so the next multiplication cannot overflow 32 bits.
    if (number > limit) return std::nullopt;
  }
  // Whatever follows the digits is ignored: "97:65" gives 97.
  if (i == 0) return std::nullopt;
  return number;
}

// The key of Ctrl with a character in the protocol: the control code a terminal of old sends
// for it (Ctrl-C is Ctrl-Break, Ctrl-Space Ctrl-@).
std::optional<KeyEvent> ControlKey(char32_t character) {
  if ((character >= 'a' && character <= 'z') || character == ' ' || (character >= '@' && character <= '_')) {
    // Keeping the low five bits makes 'c' (0x63) 3, which PlainByteKey turns into Break, and a
    // space 0.
    return PlainByteKey(static_cast<std::uint8_t>(character & 0x1F));
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProtocolKey> ParseProtocolKey(std::string_view parameters) {
  const std::string_view keyField = parameters.substr(0, parameters.find(';'));
  const std::optional<std::uint32_t> number = LeadingNumber(keyField, kLargestKeyNumber);
  if (!number) return std::nullopt;
  ProtocolKey key{*number, 0, false};
  // Without a ';' the key field is the whole string, and the substr below would start past its end
  // and throw.
  if (keyField.size() == parameters.size()) return key;
  std::string_view modifierField = parameters.substr(keyField.size() + 1);
  modifierField = modifierField.substr(0, modifierField.find(';'));
  if (modifierField.empty()) return key;
  const std::optional<std::uint32_t> modifiers = LeadingNumber(modifierField, 256);
  if (!modifiers || *modifiers == 0) return std::nullopt;
  // The field is one more than the modifier bits, so 0 was refused above. With Ctrl and a lock
  // bit, 69 becomes 68, then 4; a lock bit left in would match no case of ProtocolCharacterKey.
  key.modifiers = (*modifiers - 1) & ~kLockBits;
  const std::size_t colon = modifierField.find(':');
  if (colon != std::string_view::npos) {
    // A missing or unreadable event type compares unequal, so the key counts as pressed.
    key.release = LeadingNumber(modifierField.substr(colon + 1), 256) == kReleaseEvent;
  }
  return key;
}

std::optional<KeyEvent> ProtocolCharacterKey(const ProtocolKey& key) {
  const auto character = static_cast<char32_t>(key.number);
  // Shift is masked out, so Ctrl-Shift-C is still Break; Shift alone falls into case 0 and gives
  // no key.
  switch (key.modifiers & ~kShiftBit) {
    case 0:
      if (key.modifiers != 0) return std::nullopt;
      return character < 0x80 ? std::optional(PlainByteKey(static_cast<std::uint8_t>(character)))
                              : CharacterKey(character);
    case kAltBit:
      return character < 0x80 ? AltKey(static_cast<std::uint8_t>(character)) : std::nullopt;
    case kCtrlBit:
      return ControlKey(character);
    default:
      return std::nullopt;
  }
}

}  // namespace cheatfolio
