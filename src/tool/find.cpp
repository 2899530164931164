// find: the games that hold a text, as the game list's "/" finds them, with the first line of
// each that holds it.
#include <optional>
#include <ostream>

#include "base/quoted_name.h"
#include "collection/text_search.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

std::string PlaceName(TextPlace place) {
  switch (place.field) {
    case TextPlace::Field::kName:
      return "name";
    case TextPlace::Field::kCompany:
      return "company";
    case TextPlace::Field::kGameType:
      return "type";
    case TextPlace::Field::kSystems:
      return "systems";
    case TextPlace::Field::kCodes:
      return "codes " + std::to_string(place.line);
    case TextPlace::Field::kDescription:
      break;
  }
  return "description " + std::to_string(place.line);
}

// A stored text as a line of the listing shows it: UTF-8, its control bytes (a tab among them)
// escaped, so that the tabs between the columns are the only ones.
std::string Shown(const Line78& line) { return EscapedName(FieldToUtf8(line.Text())); }

}  // namespace

int FindCommand(const std::string& text, const std::string& file, std::ostream& out, std::ostream& err) {
  const CollectionPlace place = PlaceOf(file);
  const CollectionRead held(place, err);
  RecordReader reader(held.Records());
  // A text that code page 437 cannot write is in no game.
  const std::optional<std::string> stored = Utf8ToField(text);
  bool found = false;
  if (stored) {
    const TextSearch search(*stored);
    // Each game is looked at where it lies in the reader's batch.
    while (const GameRecord* game = reader.NextInPlace()) {
      const std::optional<TextPlace> where = search.FirstIn(*game);
      if (!where) continue;
      out << Shown(game->Name) << '\t' << PlaceName(*where) << '\t' << Shown(LineAt(*game, *where)) << '\n';
      found = true;
    }
  }
  if (found) return tool_exit::kSuccess;
  Tell(err) << "no game in " << QuotedName(place.gameFile) << " holds " << QuotedName(text) << ".\n";
  return tool_exit::kProblems;
}

}  // namespace cheatfolio
