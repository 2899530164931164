// import: a collection from its JSON form, replacing the collection or added to it. The listing is
// read as a stream of parser events (RapidJSON's reader, json_listing_reader.h), one game at a
// time: each game's record goes to the spool (game_spool.h) as soon as it is read, so that neither
// the listing nor its records are ever held in memory whole. What the reading holds is bounded
// whatever the listing (json_listing_stream.h): a string longer than any field can hold, or values
// nested deeper than any listing of games, end the reading where they are met, before the parser
// has gathered them.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "base/quoted_name.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/game_spool.h"
#include "tool/json_listing_reader.h"
#include "tool/json_listing_stream.h"
#include "tool/merge.h"
#include "tool/tool_collection.h"

namespace cheatfolio {

namespace {

// The games whose names are taken, as problems.
std::vector<std::string> TakenNameProblems(RecordReader& collection, const std::vector<SpooledGame>& games) {
  std::vector<std::string> problems;
  const std::vector<Taken> taken = TakenNames(collection, games);
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (taken[i] == Taken::kNo) continue;
    problems.push_back("a game named " + QuotedName(FieldToUtf8(games[i].name.Text())) + " is " +
                       (taken[i] == Taken::kByTheCollection ? "in the collection already" : "in the listing twice"));
  }
  return problems;
}

// A collection of no bytes, or none at all, is the only one a plain import may make anew.
bool HoldsBytes(const CollectionChange& change) {
  const RecordReader collection = change.Records();
  return collection.Count() > 0 || collection.TrailingBytes() > 0;
}

int Refuse(const std::vector<std::string>& problems, std::ostream& err) {
  for (const std::string& problem : problems) Tell(err) << problem << ".\n";
  Tell(err) << "nothing was imported; the collection is unchanged.\n";
  return tool_exit::kProblems;
}

}  // namespace

int ImportCommand(const ImportOptions& options, std::istream& in, std::ostream&, std::ostream& err) {
  const CollectionPlace place = PlaceOf(options.file);
  ListingReader listing(place.folder);
  if (options.json == "-") {
    ListingStream stream(in);
    listing.Read(stream);
  } else {
    ListingStream stream(options.json);
    listing.Read(stream);
  }
  std::vector<std::string> problems = listing.Problems();
  if (!problems.empty()) return Refuse(problems, err);
  std::vector<SpooledGame>& games = listing.Games();
  SortByName(games);
  CollectionChange change(place, err);
  if (!options.merge && !options.replace && HoldsBytes(change)) {
    Tell(err) << QuotedName(place.gameFile) << " is not empty: add --merge to add the listing's games to those it "
              << "holds, or --replace to replace them; nothing was imported.\n";
    return tool_exit::kProblems;
  }
  if (!options.merge) {
    if (listing.GameCount() > kMostGames) return Refuse({TooManyGames(listing.GameCount())}, err);
    change.Write(RecordsOf(listing.Spool(), games));
    return tool_exit::kSuccess;
  }
  RecordReader collection = change.Records();
  collection.RequireWholeRecords();
  const std::int64_t total = collection.Count() + listing.GameCount();
  if (total > kMostGames) problems.push_back(TooManyGames(total));
  for (std::string& problem : TakenNameProblems(collection, games)) problems.push_back(std::move(problem));
  if (!problems.empty()) return Refuse(problems, err);
  collection.Rewind();
  change.Write(MergedRecords(collection, listing.Spool(), games));
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
