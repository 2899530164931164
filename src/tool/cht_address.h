// Memory-address cheats: a cheat that the front-end applies itself, by writing a value at an
// address of the emulated machine's memory, given by the keys cheatN_address and cheatN_value
// (decimal) and the keys that say how, instead of a code. The tool writes it as one line of text
// in the code's place, so that a player can type it into an emulator's cheat editor:
//
//   ADDRESS=VALUE WIDTH [mask MASK] [big-endian] [KIND] [repeat N address+A value+V]
//
// - ADDRESS and VALUE in hexadecimal, upper case; the value with as many digits as its width
//   holds (2 for 8 bits, 4 for 16, 8 for 32, 1 below 8 bits) or more when it is larger.
// - WIDTH from memory_search_size, whose codes 0 to 5 are 1-, 2-, 4-, 8-, 16- and 32-bit (the
//   value's bits are 2 to the power of the code); "8-bit" when the key is missing, "size N" for
//   a code the front-end does not have.
// - "mask MASK", two hexadecimal digits, from address_bit_position where it is not 0: the bits of
//   the byte that a cheat of fewer than 8 bits writes.
// - "big-endian" where big_endian is true and the width is more than 8 bits (one byte has no
//   order).
// - KIND from cheat_type where it is not 1, setting the value: 0 "disabled", 2 "increase" (adds
//   the value), 3 "decrease" (subtracts it), 4 to 7 "next-if-equal", "next-if-not-equal",
//   "next-if-less", "next-if-greater" (the next cheat runs only when the memory is equal to, not
//   equal to, less than or greater than the value), "type N" for another code.
// - "repeat N address+A value+V" where repeat_count is more than 1: the cheat is applied N times,
//   the address moving on by A widths (repeat_add_to_address, 1 when missing) and the value
//   growing by V (repeat_add_to_value, 0 when missing) each time.
//
// For example, cheat_type 1, memory_search_size 3, address 8350 and value 6 are "209E=06 8-bit";
// memory_search_size 2, address_bit_position 15, address 1049694 and value 6 are
// "10045E=6 4-bit mask 0F".
#pragma once

#include <optional>
#include <string>

namespace cheatfolio {

// The keys of one cheat as the file wrote them (without quotes), nothing where a key is missing.
struct AddressCheatKeys {
  std::optional<std::string> address;
  std::optional<std::string> value;
  std::optional<std::string> memorySearchSize;
  std::optional<std::string> addressBitPosition;
  std::optional<std::string> bigEndian;
  std::optional<std::string> cheatType;
  std::optional<std::string> repeatCount;
  std::optional<std::string> repeatAddToAddress;
  std::optional<std::string> repeatAddToValue;
};

// The cheat's text, or nothing when it has no address and value that are whole numbers.
std::optional<std::string> AddressCheatText(const AddressCheatKeys& keys);

}  // namespace cheatfolio
