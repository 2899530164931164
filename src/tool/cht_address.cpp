/*
 * Turns the fields of a memory cheat into one line of text and back, and reads the number values
 * they come from. AddressText writes the address, value and width, then the optional groups in a
 * fixed order, leaving out those at their defaults. AddressOfText walks the same order through a
 * Words cursor, fills the gaps with the same defaults, and finally writes its result out again to
 * compare with the input. The two must therefore change together: text with a group known to one
 * alone is refused on reading.
 */
#include "tool/cht_address.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace cheatfolio {

namespace {

constexpr std::uint32_t kByteBits = 8;
constexpr std::uint32_t kSetToValue = 1;
constexpr std::uint32_t kLargestSizeCode = 5;  // 32-bit
// Indexed by cheat type. The entry at kSetToValue is skipped by both writer and parser, since that
// kind is told by the absence of a word.
constexpr const char* kKinds[] = {"disabled",      "",
                                  "increase",      "decrease",
                                  "next-if-equal", "next-if-not-equal",
                                  "next-if-less",  "next-if-greater"};
constexpr std::size_t kKindCount = std::size(kKinds);

// `digits` is a minimum, filled with zeros on the left: Hex(6, 2) is "06" and Hex(0x123, 2) is
// "123". The do loop makes 0 come out as "0", not as no digits.
std::string Hex(std::uint32_t value, std::size_t digits = 1) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

// Code 3 gives 1 << 3 = 8 bits. A code above 5 is counted as a byte, which also sets its value's
// least digits to 2.
std::uint32_t BitsOf(std::uint32_t sizeCode) { return sizeCode <= kLargestSizeCode ? 1u << sizeCode : kByteBits; }

std::size_t ValueDigits(std::uint32_t sizeCode) {
  const std::uint32_t bits = BitsOf(sizeCode);
  return bits < kByteBits ? 1 : bits / 4;
}

bool RumbleSaid(const AddressFields& f) {
  return f.rumbleType != 0 || f.rumbleValue != 0 || f.rumblePort != 0 || f.rumblePrimaryStrength != 0 ||
         f.rumblePrimaryDuration != 0 || f.rumbleSecondaryStrength != 0 || f.rumbleSecondaryDuration != 0;
}

// The words of an address text, read one after another.
class Words {
 public:
  // A space ends a word every time, so doubled or trailing spaces give empty words. The words are
  // views into `text`, which must outlive this object.
  explicit Words(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find(' ', start), text.size());
      words_.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  bool Done() const { return next_ == words_.size(); }
  // Moves on only when the word matches, so a caller can try optional words in turn.
  bool Next(std::string_view word) {
    if (Done() || words_[next_] != word) return false;
    ++next_;
    return true;
  }
  std::optional<std::string_view> Take() {
    if (Done()) return std::nullopt;
    return words_[next_++];
  }
  std::string_view Peek() const { return Done() ? std::string_view() : words_[next_]; }

 private:
  std::vector<std::string_view> words_;
  std::size_t next_ = 0;
};

// Upper-case hexadecimal digits that fit in 32 bits.
std::optional<std::uint32_t> HexNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !(c >= 'A' && c <= 'F')) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit ? c - '0' : c - 'A' + 10);
    // Checked at each digit, so value stays below 2^32 before the next multiplication and cannot
    // overflow its 64 bits.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// "PREFIX" followed by a number: "address+1".
std::optional<std::uint32_t> Prefixed(std::optional<std::string_view> word, std::string_view prefix) {
  if (!word || !word->starts_with(prefix)) return std::nullopt;
  return HexNumber(word->substr(prefix.size()));
}

// "S/D": a motor's strength and duration.
bool Motor(Words& words, std::uint32_t& strength, std::uint32_t& duration) {
  const auto word = words.Take();
  if (!word) return false;
  const std::size_t slash = word->find('/');
  if (slash == std::string_view::npos) return false;
  const auto s = HexNumber(word->substr(0, slash));
  const auto d = HexNumber(word->substr(slash + 1));
  if (!s || !d) return false;
  strength = *s;
  duration = *d;
  return true;
}

// The name is consumed even when its number turns out bad, so a caller has to give up the text on
// false rather than try something else.
bool NamedNumber(Words& words, std::string_view name, std::uint32_t& into) {
  if (!words.Next(name)) return false;
  const auto word = words.Take();
  const auto number = word ? HexNumber(*word) : std::nullopt;
  if (!number) return false;
  into = *number;
  return true;
}

}  // namespace

const std::vector<AddressKey>& AddressKeys() {
  static const std::vector<AddressKey> keys = {
      {"address", &AddressFields::address},
      {"address_bit_position", &AddressFields::addressBitPosition},
      {"big_endian", &AddressFields::bigEndian},
      {"cheat_type", &AddressFields::cheatType},
      {"handler", &AddressFields::handler},
      {"memory_search_size", &AddressFields::memorySearchSize},
      {"repeat_add_to_address", &AddressFields::repeatAddToAddress},
      {"repeat_add_to_value", &AddressFields::repeatAddToValue},
      {"repeat_count", &AddressFields::repeatCount},
      {"rumble_port", &AddressFields::rumblePort},
      {"rumble_primary_duration", &AddressFields::rumblePrimaryDuration},
      {"rumble_primary_strength", &AddressFields::rumblePrimaryStrength},
      {"rumble_secondary_duration", &AddressFields::rumbleSecondaryDuration},
      {"rumble_secondary_strength", &AddressFields::rumbleSecondaryStrength},
      {"rumble_type", &AddressFields::rumbleType},
      {"rumble_value", &AddressFields::rumbleValue},
      {"value", &AddressFields::value},
  };
  return keys;
}

FrontEndNumber ReadFrontEndNumber(std::string_view text, bool boolean) {
  if (boolean) {
    const bool set = text == "true" || text == "1";
    return {set ? 1u : 0u, set || text == "false" || text == "0"};
  }
  // strtoul as the front-end calls it: any base its prefix names, a sign allowed (a minus wraps
  // round), leading blanks skipped, what follows the digits ignored, the result cut to 32 bits.
  const std::string terminated(text);
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise be taken for this call's.
  errno = 0;
  const unsigned long long whole = std::strtoull(terminated.c_str(), &end, 0);
  const bool overflowed = errno == ERANGE;
  // Plain: digits alone, and no leading 0 that makes them octal unawares ("010" is 8).
  const bool octal = terminated.size() > 1 && terminated[0] == '0' && terminated[1] >= '0' && terminated[1] <= '9';
  const bool plain = !terminated.empty() && terminated.front() >= '0' && terminated.front() <= '9' && !octal &&
                     *end == '\0' && !overflowed && whole <= UINT32_MAX;
  // The cast keeps the low 32 bits: "4294967296" gives 0 and "-1" gives 4294967295, both with
  // plain false.
  return {static_cast<std::uint32_t>(overflowed ? ~0ull : whole), plain};
}

std::uint32_t ImpliedHandler(bool hasCode) { return hasCode ? 0 : 1; }

bool HoldsAddress(const AddressFields& fields) { return !(fields == AddressFields{}); }

std::string AddressText(const AddressFields& f, bool hasCode) {
  // Built by appending: GCC 12 misreads a literal added to a string as an overlapping copy.
  std::string text = Hex(f.address);
  text += '=';
  text += Hex(f.value, ValueDigits(f.memorySearchSize));
  text += ' ';
  if (f.memorySearchSize <= kLargestSizeCode) {
    text += std::to_string(BitsOf(f.memorySearchSize));
    text += "-bit";
  } else {
    text += "size ";
    text += Hex(f.memorySearchSize);
  }
  if (f.addressBitPosition != 0) {
    text += " mask ";
    text += Hex(f.addressBitPosition, 2);
  }
  if (f.bigEndian != 0) text += " big-endian";
  if (f.cheatType >= kKindCount) {
    text += " type ";
    text += Hex(f.cheatType);
  } else if (f.cheatType != kSetToValue) {
    text += ' ';
    text += kKinds[f.cheatType];
  }
  // One field off its default brings in the whole group, so the parser can ask for its three parts
  // together.
  if (f.repeatCount != 1 || f.repeatAddToAddress != 1 || f.repeatAddToValue != 0) {
    text += " repeat ";
    text += Hex(f.repeatCount);
    text += " address+";
    text += Hex(f.repeatAddToAddress);
    text += " value+";
    text += Hex(f.repeatAddToValue);
  }
  if (f.handler != ImpliedHandler(hasCode)) {
    text += " handler ";
    text += Hex(f.handler);
  }
  if (RumbleSaid(f)) {
    text += " rumble type " + Hex(f.rumbleType) + " value " + Hex(f.rumbleValue) + " port " + Hex(f.rumblePort);
    text += " primary " + Hex(f.rumblePrimaryStrength) + "/" + Hex(f.rumblePrimaryDuration);
    text += " secondary " + Hex(f.rumbleSecondaryStrength) + "/" + Hex(f.rumbleSecondaryDuration);
  }
  return text;
}

std::optional<AddressFields> AddressOfText(std::string_view text, bool hasCode) {
  AddressFields f;
  // The text leaves out the implied handler, so it has to be in place before any "handler" word
  // replaces it.
  f.handler = ImpliedHandler(hasCode);
  Words words(text);
  const auto first = words.Take();
  const std::size_t equals = first ? first->find('=') : std::string_view::npos;
  if (equals == std::string_view::npos) return std::nullopt;
  const auto address = HexNumber(first->substr(0, equals));
  const auto value = HexNumber(first->substr(equals + 1));
  if (!address || !value) return std::nullopt;
  f.address = *address;
  f.value = *value;
  const auto width = words.Take();
  if (!width) return std::nullopt;
  if (*width == "size") {
    const auto code = words.Take();
    const auto size = code ? HexNumber(*code) : std::nullopt;
    // Codes 0 to 5 have a width word, so "size 3" is refused in favour of "8-bit".
    if (!size || *size <= kLargestSizeCode) return std::nullopt;
    f.memorySearchSize = *size;
  } else {
    // Tries the codes in turn: "8-bit" stops at 3, and a word matching none leaves 6.
    std::uint32_t code = 0;
    while (code <= kLargestSizeCode && *width != std::to_string(BitsOf(code)) + "-bit") ++code;
    if (code > kLargestSizeCode) return std::nullopt;
    f.memorySearchSize = code;
  }
  // No kind word means setting the value, which is 1, while the field itself starts at 0.
  f.cheatType = kSetToValue;
  // Peek lets the mask be absent, but once the word is there a number must follow. A mask of 0 is
  // refused since the writer leaves it out.
  if (words.Peek() == "mask" && (!NamedNumber(words, "mask", f.addressBitPosition) || f.addressBitPosition == 0)) {
    return std::nullopt;
  }
  if (words.Next("big-endian")) f.bigEndian = 1;
  if (words.Peek() == "type") {
    if (!NamedNumber(words, "type", f.cheatType) || f.cheatType < kKindCount) return std::nullopt;
  } else {
    // The loop runs on after a match, so "increase decrease" takes both words and ends as 3; the
    // comparison at the end then refuses it.
    for (std::uint32_t kind = 0; kind < kKindCount; ++kind) {
      if (kind != kSetToValue && words.Next(kKinds[kind])) f.cheatType = kind;
    }
  }
  if (words.Peek() == "repeat") {
    if (!NamedNumber(words, "repeat", f.repeatCount)) return std::nullopt;
    const auto addTo = Prefixed(words.Take(), "address+");
    const auto addValue = Prefixed(words.Take(), "value+");
    if (!addTo || !addValue) return std::nullopt;
    f.repeatAddToAddress = *addTo;
    f.repeatAddToValue = *addValue;
  }
  if (words.Peek() == "handler" && !NamedNumber(words, "handler", f.handler)) return std::nullopt;
  if (words.Next("rumble")) {
    if (!NamedNumber(words, "type", f.rumbleType) || !NamedNumber(words, "value", f.rumbleValue) ||
        !NamedNumber(words, "port", f.rumblePort) || !words.Next("primary") ||
        !Motor(words, f.rumblePrimaryStrength, f.rumblePrimaryDuration) || !words.Next("secondary") ||
        !Motor(words, f.rumbleSecondaryStrength, f.rumbleSecondaryDuration)) {
      return std::nullopt;
    }
  }
  // Words left over mean an unknown or misplaced part. What passes can still be refused below:
  // "209E=6 8-bit" parses, but is written as "209E=06 8-bit".
  if (!words.Done()) return std::nullopt;
  // Only the text the tool writes for these keys is theirs: anything else is a code.
  if (AddressText(f, hasCode) != text) return std::nullopt;
  return f;
}

}  // namespace cheatfolio
