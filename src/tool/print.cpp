// print: one game's printout, byte for byte as cheatfolio prints it, on standard output.
#include <ostream>

#include "db/printout.h"
#include "tool/collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"

namespace cheatfolio {

int PrintCommand(const std::string& name, const std::string& file, std::ostream& out, std::ostream& err) {
  const CollectionPlace place = PlaceOf(file);
  const CollectionRead held(place);
  RecordReader reader(place.gameFile);
  // A name that code page 437 cannot write, or longer than a name can be, names no game.
  const std::optional<std::string> stored = Utf8ToField(name);
  if (stored && stored->size() <= kLineCapacity) {
    Line78 wanted = MakeLine(*stored);
    UpcaseText(wanted);
    GameRecord game;
    // The first game of that name in file order, as cheatfolio finds it.
    while (reader.Next(game)) {
      if (!SameName(game.Name, wanted)) continue;
      out << PrintoutOf(game);
      out.flush();
      return tool_exit::kSuccess;
    }
  }
  Tell(err) << "no game in " << Quoted(place.gameFile) << " is named " << Quoted(name) << ".\n";
  return tool_exit::kProblems;
}

}  // namespace cheatfolio
