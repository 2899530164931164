// Memory-address cheats: a cheat that the front-end applies itself, by writing a value at an
// address of the emulated machine's memory, given by the keys cheatN_address and cheatN_value
// and the keys that say how, instead of (or beside) a code. The front-end reads every one of
// these keys as an unsigned 32-bit number (decimal, "0x" hexadecimal or "0" octal, as C's
// strtoul reads it; what is not a number is 0), except big_endian, which is true for "true" or
// "1"; a key that is missing is 0, except repeat_count and repeat_add_to_address, which are 1.
//
// The tool writes the keys that differ from those defaults as one line of text, in the code's
// place (or after the code, between braces), so that a player can read it, type it into an
// emulator's cheat editor, and export it again to the same keys:
//
//   ADDRESS=VALUE WIDTH [mask MASK] [big-endian] [KIND] [repeat N address+A value+V]
//       [handler H] [rumble type T value V port P primary S/D secondary S/D]
//
// - Every number in hexadecimal, upper case; the value with as many digits as its width holds
//   (2 for 8 bits, 4 for 16, 8 for 32, 1 below 8 bits) or more when it is larger.
// - WIDTH from memory_search_size, whose codes 0 to 5 are 1-, 2-, 4-, 8-, 16- and 32-bit (the
//   value's bits are 2 to the power of the code); "size N" for a code the front-end does not
//   have.
// - "mask MASK", two hexadecimal digits or more, from address_bit_position where it is not 0:
//   the bits of the byte that a cheat of fewer than 8 bits writes.
// - "big-endian" where big_endian is true.
// - KIND from cheat_type where it is not 1, setting the value: 0 "disabled", 2 "increase" (adds
//   the value), 3 "decrease" (subtracts it), 4 to 7 "next-if-equal", "next-if-not-equal",
//   "next-if-less", "next-if-greater" (the next cheat runs only when the memory is equal to, not
//   equal to, less than or greater than the value), "type N" for another code.
// - "repeat N address+A value+V" where repeat_count is not 1, repeat_add_to_address not 1 or
//   repeat_add_to_value not 0: the cheat is applied N times, the address moving on by A widths
//   and the value growing by V each time.
// - "handler H" where the handler is not the one the cheat's form implies: 1 (the front-end
//   writes the memory) for a cheat without a code, 0 (the code goes to the emulator) for one
//   with a code.
// - The "rumble" group where any of the seven rumble keys is not 0: rumble_type,
//   rumble_value, rumble_port, and each motor's strength and duration.
//
// For example, cheat_type 1, memory_search_size 3, address 8350 and value 6 are "209E=06 8-bit";
// memory_search_size 2, address_bit_position 15, address 1049694 and value 6 are
// "10045E=6 4-bit mask 0F".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cheatfolio {

// The keys of one cheat as the front-end reads them.
struct AddressFields {
  std::uint32_t address = 0;
  std::uint32_t value = 0;
  std::uint32_t memorySearchSize = 0;
  std::uint32_t addressBitPosition = 0;
  std::uint32_t bigEndian = 0;  // 0 or 1
  std::uint32_t cheatType = 0;
  std::uint32_t handler = 0;
  std::uint32_t repeatCount = 1;
  std::uint32_t repeatAddToAddress = 1;
  std::uint32_t repeatAddToValue = 0;
  std::uint32_t rumbleType = 0;
  std::uint32_t rumbleValue = 0;
  std::uint32_t rumblePort = 0;
  std::uint32_t rumblePrimaryStrength = 0;
  std::uint32_t rumblePrimaryDuration = 0;
  std::uint32_t rumbleSecondaryStrength = 0;
  std::uint32_t rumbleSecondaryDuration = 0;

  bool operator==(const AddressFields&) const = default;
};

// The keys (the part of "cheatN_KEY" after the number), in the order the front-end writes them,
// with where each goes.
struct AddressKey {
  std::string_view name;
  std::uint32_t AddressFields::*field;
};
const std::vector<AddressKey>& AddressKeys();

// How the front-end reads a number key's value, and whether the text says that number plainly
// (digits in range, no sign, nothing after them), which the tool notes where it does not.
struct FrontEndNumber {
  std::uint32_t number = 0;
  bool plain = false;
};
FrontEndNumber ReadFrontEndNumber(std::string_view text, bool boolean);

// The handler a cheat's form implies: 1 without a code, 0 with one.
std::uint32_t ImpliedHandler(bool hasCode);

// Whether the front-end reads any of the keys as other than missing: a cheat with such keys
// carries them as an address text, and is written back with every key.
bool HoldsAddress(const AddressFields& fields);

// The text of the keys (above).
std::string AddressText(const AddressFields& fields, bool hasCode);

// The keys of an address text, or nothing when `text` is not one, whole.
std::optional<AddressFields> AddressOfText(std::string_view text, bool hasCode);

}  // namespace cheatfolio
