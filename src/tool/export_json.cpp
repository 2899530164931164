// export: the collection as JSON on standard output.
#include <nlohmann/json.hpp>

#include "db/printout.h"
#include "tool/collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/json_fields.h"

namespace cheatfolio {

namespace {

using Json = nlohmann::ordered_json;

Json PageLines(const TextPage& page) {
  Json lines = Json::array();
  for (int number = 1; number <= LastUsedLine(page); ++number) {
    lines.push_back(FieldToUtf8(page.Line(static_cast<std::size_t>(number)).Text()));
  }
  return lines;
}

Json GameObject(const GameRecord& game) {
  Json object = Json::object();
  object[json_key::kName] = FieldToUtf8(game.Name.Text());
  object[json_key::kCompany] = FieldToUtf8(game.Company.Text());
  object[json_key::kType] = FieldToUtf8(game.GameType.Text());
  object[json_key::kSystems] = FieldToUtf8(game.Systems.Text());
  object[json_key::kCodes] = PageLines(game.Codes);
  object[json_key::kDescription] = PageLines(game.Description);
  return object;
}

// One game at a time, so that a full collection is never held in memory: each object as the
// array's element, indented one step.
void WriteElement(std::ostream& out, const GameRecord& game) {
  std::string text = GameObject(game).dump(2);
  // Strings in the text have their line ends escaped: every line end here is the layout's.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3)) {
    text.replace(at, 1, "\n  ");
  }
  out << "  " << text;
}

}  // namespace

int ExportCommand(const std::string& file, std::ostream& out, std::ostream& err) {
  const CollectionPlace place = PlaceOf(file);
  const CollectionRead held(place, err);
  RecordReader reader(place.gameFile);
  reader.RequireWholeRecords();
  GameRecord game;
  bool first = true;
  out << '[';
  while (reader.Next(game)) {
    out << (first ? "\n" : ",\n");
    WriteElement(out, game);
    first = false;
  }
  out << (first ? "]\n" : "\n]\n");
  out.flush();
  return 0;
}

}  // namespace cheatfolio
