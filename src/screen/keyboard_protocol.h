// The keyboard protocol's form of a key, which kitty, foot, WezTerm and Ghostty send once the
// program has asked for it: the key's number, its modifiers and its event, read from the
// sequence, and the PC key of a character key sent so.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/terminal.h"

namespace cheatfolio {

// A key of the keyboard protocol: CSI key[:alternates] ; modifiers[:event] [; text] u, of
// which only the key's number, the modifiers and the event count here.
struct ProtocolKey {
  std::uint32_t number = 0;
  unsigned modifiers = 0;  // bits: Shift 1, Alt 2, Ctrl 4, Super 8, Hyper 16, Meta 32; locks left out
  bool release = false;
};

// The protocol numbers a character key by its character, from the first that is no control.
inline constexpr char32_t kFirstCharacterKey = 0x20;
// The protocol numbers the keys that make no text from here on (in Unicode's private use area).
inline constexpr std::uint32_t kFirstFunctionalKey = 57344;

// The key that the parameters of CSI ... u (the bytes between CSI and u) give; none where they
// start with no key number up to U+10FFFF, or give modifiers that are no number from 1 to 256.
std::optional<ProtocolKey> ParseProtocolKey(std::string_view parameters);

// A character key in the protocol's form, which it takes only with Alt or Ctrl: Alt with it is
// the PC's Alt chord, Ctrl with it the control code. Ctrl and Alt together, Shift alone and the
// Super, Hyper and Meta keys make no PC key.
std::optional<KeyEvent> ProtocolCharacterKey(const ProtocolKey& key);

}  // namespace cheatfolio
