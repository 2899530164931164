#include "collection/text_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cheatfolio {

namespace {

constexpr std::uint8_t kCaseBit = 'a' - 'A';
constexpr std::size_t kLanes = 16;

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Sixteen bytes at a time, in whatever vector registers the machine has.
using Lanes = std::uint8_t __attribute__((vector_size(kLanes)));
// What comparing two of them gives: all ones in a lane where they are equal.
using LaneMask = std::int8_t __attribute__((vector_size(kLanes)));

Lanes Load(const std::uint8_t* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

Lanes Splat(std::uint8_t c) {
  Lanes lanes;
  std::memset(&lanes, c, sizeof lanes);
  return lanes;
}

// Bit k set where lane k of `equal` (all ones or all zeros) is set.
unsigned LaneBits(LaneMask equal) {
#if defined(__SSE2__)
  __m128i v;
  std::memcpy(&v, &equal, sizeof v);
  return static_cast<unsigned>(_mm_movemask_epi8(v));
#else
  unsigned bits = 0;
  for (std::size_t k = 0; k < kLanes; ++k) bits |= (equal[k] != 0 ? 1u : 0u) << k;
  return bits;
#endif
}

// Where the characters of a record's lines begin, from the record's first byte, and how many
// bytes from there on the record holds.
constexpr std::size_t CharsOffset(std::size_t lineIndex) { return lineIndex * sizeof(Line78) + 1; }
constexpr std::size_t kRecordLines = sizeof(GameRecord) / sizeof(Line78);
static_assert(kRecordLines * sizeof(Line78) == sizeof(GameRecord), "a record is its lines, one after the other");

}  // namespace

const Line78& LineAt(const GameRecord& game, TextPlace place) {
  switch (place.field) {
    case TextPlace::Field::kName:
      return game.Name;
    case TextPlace::Field::kCompany:
      return game.Company;
    case TextPlace::Field::kGameType:
      return game.GameType;
    case TextPlace::Field::kSystems:
      return game.Systems;
    case TextPlace::Field::kCodes:
      return game.Codes.Line(place.line);
    case TextPlace::Field::kDescription:
      break;
  }
  return game.Description.Line(place.line);
}

TextSearch::TextSearch(std::string_view text) : size_(text.size()), fits_(text.size() <= kLineCapacity) {
  if (!fits_) return;
  for (std::size_t i = 0; i < size_; ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    caseBit_[i] = IsLetter(c) ? kCaseBit : 0;
    text_[i] = static_cast<std::uint8_t>(c | caseBit_[i]);
  }
}

bool TextSearch::StartsAt(const std::uint8_t* at) const {
  for (std::size_t i = 0; i < size_; ++i) {
    if ((at[i] | caseBit_[i]) != text_[i]) return false;
  }
  return true;
}

// `chars` are a line's characters, `length` of them counting; `room` bytes from `chars` on may
// be read (the line's own and those of the lines behind it in the same record), so that most of
// the sixteen-byte loads may run past the line's end. Lanes past its last starting place are
// masked off.
struct TextSearch::Probe {
  explicit Probe(const TextSearch& search)
      : last(search.size_ == 0 || !search.fits_ ? 0 : search.size_ - 1),
        firstText(Splat(search.text_[0])),
        firstBit(Splat(search.caseBit_[0])),
        lastText(Splat(search.text_[last])),
        lastBit(Splat(search.caseBit_[last])) {}
  std::size_t last;  // the place of the text's last byte
  Lanes firstText, firstBit, lastText, lastBit;
};

inline bool TextSearch::HeldBy(const Probe& probe, const std::uint8_t* chars, std::size_t length,
                               std::size_t room) const {
  if (!fits_ || length < size_) return false;
  if (size_ == 0) return true;
  const std::size_t last = probe.last;
  const std::size_t places = length - last;
  for (std::size_t at = 0; at < places; at += kLanes) {
    unsigned bits = 0;
    if (at + last + kLanes <= room) {
      bits = LaneBits(((Load(chars + at) | probe.firstBit) == probe.firstText) &
                      ((Load(chars + at + last) | probe.lastBit) == probe.lastText));
    } else {
      // The record's last line: its last places one by one, reading nothing past the record.
      for (std::size_t k = 0; k < kLanes && at + k < places; ++k) {
        const bool first = (chars[at + k] | caseBit_[0]) == text_[0];
        const bool lastToo = (chars[at + k + last] | caseBit_[last]) == text_[last];
        bits |= (first && lastToo ? 1u : 0u) << k;
      }
    }
    if (places - at < kLanes) bits &= (1u << (places - at)) - 1;
    for (; bits != 0; bits &= bits - 1) {
      if (StartsAt(chars + at + static_cast<std::size_t>(std::countr_zero(bits)))) return true;
    }
  }
  return false;
}

bool TextSearch::In(const Line78& line) const {
  return HeldBy(Probe(*this), line.chars, line.Length(), kLineCapacity);
}

std::optional<TextPlace> TextSearch::FirstIn(const GameRecord& game) const {
  using Field = TextPlace::Field;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&game);
  const Probe probe(*this);
  // The lines in the record's order, which is the order of the places.
  for (std::size_t index = 0; index < kRecordLines; ++index) {
    const std::size_t offset = CharsOffset(index);
    const std::size_t length = std::min<std::size_t>(bytes[offset - 1], kLineCapacity);
    if (!HeldBy(probe, bytes + offset, length, sizeof(GameRecord) - offset)) continue;
    constexpr std::size_t kShortFields = 4;
    if (index < kShortFields) {
      constexpr Field kFields[kShortFields] = {Field::kName, Field::kCompany, Field::kGameType, Field::kSystems};
      return TextPlace{kFields[index], 0};
    }
    const std::size_t onPages = index - kShortFields;
    if (onPages < kPageLines) return TextPlace{Field::kCodes, onPages + 1};
    return TextPlace{Field::kDescription, onPages - kPageLines + 1};
  }
  return std::nullopt;
}

}  // namespace cheatfolio
