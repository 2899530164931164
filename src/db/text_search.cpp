/*
 * Seeks a text in a game's lines without regard to case: the constructor folds the text once, and
 * each line tested is folded as a copy, so the game stays unchanged. FirstIn reports a hit as a
 * place, which LineAt turns back into the line.
 */
#include "db/text_search.h"

#include <utility>

namespace cheatfolio {

namespace {

Line78 Folded(const Line78& line) {
  Line78 folded = line;
  UpcaseText(folded);
  return folded;
}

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
  // Reached by kDescription, whose case only leaves the switch.
  return game.Description.Line(place.line);
}

TextSearch::TextSearch(std::string_view text) : fits_(text.size() <= kLineCapacity) {
  if (fits_) folded_ = Folded(MakeLine(text));
}

bool TextSearch::In(const Line78& line) const {
  // Spares the copy and fold: a 5-character text cannot be in a 3-character line. An empty text
  // passes and is found at position 0.
  if (!fits_ || line.Length() < folded_.Length()) return false;
  return Folded(line).Text().find(folded_.Text()) != std::string_view::npos;
}

std::optional<TextPlace> TextSearch::FirstIn(const GameRecord& game) const {
  using Field = TextPlace::Field;
  const std::pair<Field, const Line78*> fields[] = {
      {Field::kName, &game.Name}, {Field::kCompany, &game.Company}, {Field::kGameType, &game.GameType},
      {Field::kSystems, &game.Systems}};
  for (const auto& [field, line] : fields) {
    if (In(*line)) return TextPlace{field, 0};
  }
  const std::pair<Field, const TextPage*> pages[] = {{Field::kCodes, &game.Codes},
                                                     {Field::kDescription, &game.Description}};
  for (const auto& [field, page] : pages) {
    for (std::size_t line = 1; line <= kPageLines; ++line) {
      if (In(page->Line(line))) return TextPlace{field, line};
    }
  }
  return std::nullopt;
}

}  // namespace cheatfolio
