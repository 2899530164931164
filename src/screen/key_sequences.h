// The keys that a terminal's bytes stand for, once the decoder (key_decoder.h) has found where
// they begin and end: the table of the special keys' sequences, Alt with a key, a plain byte and
// a typed character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/terminal.h"

namespace cheatfolio {

// DEL: the Backspace key of most terminals, and never a character key of the keyboard protocol.
inline constexpr std::uint8_t kDelete = 0x7F;

// The PC scan codes of Alt with a letter, by the letter's place on a PC keyboard.
std::optional<KeyEvent> AltKey(std::uint8_t byte);

// The key of a byte below 0x80 that starts no sequence.
KeyEvent PlainByteKey(std::uint8_t byte);

// The key of a typed character: only characters of code page 437's upper half, so that a typed
// symbol which code page 437 keeps among the control codes (a smiley is 1) cannot act as a
// control key.
std::optional<KeyEvent> CharacterKey(char32_t character);

// The key of a whole ESC [ or ESC O sequence, by the table or, for a character key, by the
// keyboard protocol (keyboard_protocol.h); none for a sequence that is no key, which is
// swallowed whole.
std::optional<KeyEvent> SequenceKey(std::string_view sequence);

}  // namespace cheatfolio
