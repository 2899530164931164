// clear-mark: takes away the mark of a copy that an earlier run did not finish, where the
// collection refuses it (no scratch file proves it), so that the user who has looked at the
// collection and at "Deter.pee" can use the collection again. Every scratch file stays as it is.
#include <ostream>

#include "base/quoted_name.h"
#include "collection/collection.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"

namespace cheatfolio {

int ClearMarkCommand(const std::string& file, std::ostream& err) {
  const CollectionPlace place = PlaceOf(file);
  Collection collection;
  collection.Open(place.gameFile, place.folder, Collection::Use::kClearMarks);
  TellNotices(collection, err);
  if (collection.Notices().empty()) Tell(err) << QuotedName(place.gameFile) << " carries no mark of an unfinished copy.\n";
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
