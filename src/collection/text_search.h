// A text sought in the games of a collection, as the game list's search and the collection
// tool's find both seek it: without regard to case, where case means a to z against A to Z,
// folded as UpcaseText folds them; every other byte (an accented letter among them) matches only
// itself.
//
// The search reads the record where it lies (in a reader's batch), line by line, and looks only
// at the characters up to each line's length: no line is copied or folded. Sixteen places of a
// line are tried at a time for the text's first and last characters; only where both agree are
// the characters between compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "db/game_record.h"

namespace cheatfolio {

// Where in a game a text was found.
struct TextPlace {
  enum class Field : std::uint8_t { kName, kCompany, kGameType, kSystems, kCodes, kDescription };
  Field field = Field::kName;
  std::size_t line = 0;  // 1 to 25 on the codes or description page; 0 in the four short fields
  bool operator==(const TextPlace&) const = default;
};

// The line of `game` at `place`.
const Line78& LineAt(const GameRecord& game, TextPlace place);

class TextSearch {
 public:
  // `text` in code page 437. A text longer than a line is in no line.
  explicit TextSearch(std::string_view text);

  // True when the characters of `line` (up to its length) hold the text.
  bool In(const Line78& line) const;
  // The first line of `game` that holds the text, in the order name, company, type, systems,
  // the codes page's lines 1 to 25, the description page's lines 1 to 25; none when no line
  // does.
  std::optional<TextPlace> FirstIn(const GameRecord& game) const;

 private:
  // Whether the text starts at `at`, which has room for it.
  bool StartsAt(const std::uint8_t* at) const;
  // The text's first and last bytes and their case bits in every lane of a vector, made once
  // for the lines of a record.
  struct Probe;
  bool HeldBy(const Probe& probe, const std::uint8_t* chars, std::size_t length, std::size_t room) const;

  // The text's bytes, and for each the bit that a to z and A to Z differ by where it is a
  // letter (0 elsewhere): a byte b is the text's byte t when (b | bit) == (t | bit), which folds
  // exactly as UpcaseText does. The text is kept with its bits set.
  std::array<std::uint8_t, kLineCapacity> text_{};
  std::array<std::uint8_t, kLineCapacity> caseBit_{};
  std::size_t size_ = 0;
  bool fits_ = true;
};

}  // namespace cheatfolio
