// import: a collection from its JSON form, replacing the collection or added to it.
#include <sys/stat.h>

#include <istream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>

#include "db/quoted_name.h"
#include "tool/collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/json_fields.h"
#include "tool/merge.h"

namespace cheatfolio {

namespace {

using Json = nlohmann::json;

// The games of a listing, or what keeps it from being imported, one sentence a problem.
struct Listing {
  std::vector<GameRecord> games;
  std::vector<std::string> problems;
};

// Reads the games of a JSON listing, collecting every problem rather than stopping at the first.
class ListingReader {
 public:
  Listing Read(const Json& root) {
    if (!root.is_array()) {
      listing_.problems.push_back("the listing is not a JSON array of games");
      return std::move(listing_);
    }
    for (std::size_t index = 0; index < root.size(); ++index) ReadGame(root[index], index + 1);
    return std::move(listing_);
  }

 private:
  void ReadGame(const Json& object, std::size_t number) {
    game_ = "game " + std::to_string(number);
    if (!object.is_object()) return Problem("is not a JSON object");
    if (const auto name = object.find(json_key::kName); name != object.end() && name->is_string()) {
      game_ += " (";
      game_ += Quoted(name->get_ref<const std::string&>());
      game_ += ")";
    }
    for (const auto& [key, value] : object.items()) {
      if (!IsKey(key)) Problem("has a member " + Quoted(key) + ", which a game does not have");
    }
    GameRecord record{};
    Field(object, json_key::kName, "name", record.Name);
    UpcaseText(record.Name);
    Field(object, json_key::kCompany, "company", record.Company);
    Field(object, json_key::kType, "type", record.GameType);
    Field(object, json_key::kSystems, "systems", record.Systems);
    Page(object, json_key::kCodes, "codes", record.Codes);
    Page(object, json_key::kDescription, "description", record.Description);
    listing_.games.push_back(record);
  }

  static bool IsKey(const std::string& key) {
    for (const char* known : {json_key::kName, json_key::kCompany, json_key::kType, json_key::kSystems,
                              json_key::kCodes, json_key::kDescription}) {
      if (key == known) return true;
    }
    return false;
  }

  // A missing member stands for an empty field.
  void Field(const Json& object, const char* key, const std::string& what, Line78& line) {
    const auto member = object.find(key);
    if (member == object.end()) return;
    if (!member->is_string()) return Problem(what + " is not a string");
    Store(member->get_ref<const std::string&>(), what, line);
  }

  void Page(const Json& object, const char* key, const std::string& what, TextPage& page) {
    const auto member = object.find(key);
    if (member == object.end()) return;
    if (!member->is_array()) return Problem(what + " is not an array of lines");
    if (member->size() > kPageLines) {
      return Problem(what + " has " + std::to_string(member->size()) + " lines, more than the " +
                     std::to_string(kPageLines) + " of a page");
    }
    for (std::size_t i = 0; i < member->size(); ++i) {
      const std::string line = what + " line " + std::to_string(i + 1);
      if (!(*member)[i].is_string()) {
        Problem(line + " is not a string");
        continue;
      }
      Store((*member)[i].get_ref<const std::string&>(), line, page.lines[i]);
    }
  }

  void Store(const std::string& utf8, const std::string& what, Line78& line) {
    const std::optional<std::string> stored = Utf8ToField(utf8);
    if (!stored) return Problem(what + " holds a character that code page 437 has no form for");
    if (stored->size() > kLineCapacity) {
      return Problem(what + " has " + std::to_string(stored->size()) + " characters, more than " +
                     std::to_string(kLineCapacity));
    }
    line.Assign(*stored);
  }

  void Problem(const std::string& what) { listing_.problems.push_back(game_ + ": " + what); }

  Listing listing_;
  std::string game_;
};

Listing ReadListing(const std::string& text) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& error) {
    // A syntax error, or a number too large for a double ("1e999"), which the parser refuses as
    // out of range. The message quotes the text it stopped at, which may hold any byte.
    return {{}, {"the listing is not valid JSON: " + EscapedName(error.what())}};
  }
  return ListingReader().Read(root);
}

// The games whose names are taken, as problems.
void AddTakenNames(RecordReader& collection, const std::vector<GameRecord>& games, Listing& listing) {
  const std::vector<Taken> taken = TakenNames(collection, games);
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (taken[i] == Taken::kNo) continue;
    listing.problems.push_back("a game named " + Quoted(FieldToUtf8(games[i].Name.Text())) + " is " +
                               (taken[i] == Taken::kByTheCollection ? "in the collection already"
                                                                    : "in the listing twice"));
  }
}

// A collection of no bytes, or none at all, is the only one a plain import may make anew.
bool HoldsBytes(const CollectionPlace& place) {
  struct stat info {};
  return ::stat(place.gameFile.c_str(), &info) == 0 && info.st_size > 0;
}

int Refuse(const Listing& listing, std::ostream& err) {
  for (const std::string& problem : listing.problems) Tell(err) << problem << ".\n";
  Tell(err) << "nothing was imported; the collection is unchanged.\n";
  return tool_exit::kProblems;
}

}  // namespace

int ImportCommand(const ImportOptions& options, std::istream& in, std::ostream&, std::ostream& err) {
  const std::string text = options.json == "-" ? std::string(std::istreambuf_iterator<char>(in), {})
                                               : ReadWholeFile(options.json);
  Listing listing = ReadListing(text);
  if (!listing.problems.empty()) return Refuse(listing, err);
  SortByName(listing.games);
  const CollectionPlace place = PlaceOf(options.file);
  CollectionChange change(place);
  if (!options.merge && !options.replace && HoldsBytes(place)) {
    Tell(err) << Quoted(place.gameFile) << " is not empty: add --merge to add the listing's games to those it "
              << "holds, or --replace to replace them; nothing was imported.\n";
    return tool_exit::kProblems;
  }
  if (!options.merge) {
    if (static_cast<std::int64_t>(listing.games.size()) > kMostGames) {
      listing.problems.push_back(TooManyGames(static_cast<std::int64_t>(listing.games.size())));
      return Refuse(listing, err);
    }
    change.Write(RecordsOf(listing.games));
    return tool_exit::kSuccess;
  }
  RecordReader collection(place.gameFile, RecordReader::Missing::kIsEmpty);
  collection.RequireWholeRecords();
  const std::int64_t total = collection.Count() + static_cast<std::int64_t>(listing.games.size());
  if (total > kMostGames) listing.problems.push_back(TooManyGames(total));
  AddTakenNames(collection, listing.games, listing);
  if (!listing.problems.empty()) return Refuse(listing, err);
  collection.Rewind();
  change.Write(MergedRecords(collection, listing.games));
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
