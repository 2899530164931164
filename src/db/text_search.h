// A text sought in the games of a collection, as the game list's search and the collection
// tool's find both seek it: without regard to case, where case means a to z against A to Z,
// folded as UpcaseText folds them; every other byte (an accented letter among them) matches only
// itself.
#pragma once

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
  Line78 folded_{};
  bool fits_ = true;
};

}  // namespace cheatfolio
