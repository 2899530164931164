// print: one game's printout, byte for byte as cheatfolio prints it, on standard output.
#include <ostream>

#include "print_queue/printout.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"

namespace cheatfolio {

int PrintCommand(const std::string& name, const std::string& file, std::ostream& out, std::ostream& err) {
  const CollectionPlace place = PlaceOf(file);
  CollectionRead held(place, err);
  RecordReader reader(held.Records());
  const std::optional<Line78> wanted = NameToFind(name);
  if (!wanted) return NoGameNamed(place, name, err);
  const std::optional<RecordNumber> found = FindNamedGame(held.Names(), *wanted);
  if (!found) return NoGameNamed(place, name, err);
  GameRecord game;
  reader.CopyAt(*found, game);
  out << PrintoutOf(game);
  out.flush();
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
