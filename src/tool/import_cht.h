// import-cht: one game from each cheat file (and, split, its continuation games), added to the
// collection in one rewrite however many files there are. The games' records wait in the spool
// (game_spool.h) until the collection is written; what the user is told is kept per file and
// told in the files' order once it is known which games are written.
// The import's run and the files it reads are in import_cht.cpp, the naming of its games in
// import_cht_names.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/game_record.h"
#include "tool/commands.h"
#include "tool/game_spool.h"
#include "tool/tool_collection.h"

namespace cheatfolio {

// A file as a report names it: whole, unless it is longer than any path can be (a line of a list
// that names no file), then its first characters.
std::string FileNamed(const std::string& file);

// A game's name as a report quotes it.
std::string NameOf(const Line78& name);

class ChtImport {
 public:
  ChtImport(const ImportChtOptions& options, std::istream& in, std::ostream& out)
      : options_(options), in_(in), out_(out), place_(PlaceOf(options.file)) {}

  int Run();

 private:
  // A game made from a cheat file, waiting in the spool.
  struct Part {
    std::uint32_t place;
    Line78 name;  // as the file named it; the collection may give it another
  };

  // What one cheat file gave.
  struct Candidate {
    std::string file;
    std::string refusal;             // why the file is not imported, a whole sentence; empty: it is read
    std::vector<std::string> about;  // sentences about its game, told after the game's name
    std::vector<std::string> named;  // how its games were named, whole sentences
    std::string overflow;            // told, after the game's name, when its games are written
    std::vector<Part> parts;         // the game and its continuation games
    std::string fullName;            // the file's name upper-cased, before it is cut to a line
    Line78 systems{};
    Line78 name{};                   // the first game's name in the collection; empty: left out
    std::size_t cheats = 0;
  };

  // The cheat files named on the command line, then those of the list.
  std::vector<std::string> Files();

  void Read(const std::string& file);

  // Gives each file's game, and its continuation games, their names in the collection: all of
  // them free, and such that no other game's continuation names could be theirs once names are
  // cut to a line (so that export-cht finds each game's parts, and only them). A name that only a
  // cut made the same as another file's, or whose parts another name would claim, is told apart
  // within the line ("NAME~2"); a name that is taken is refused, or with --rename given another.
  // The continuation games of a game go wherever it goes.
  void NameGames();

  enum class Clash { kNone, kTaken, kCut };
  struct Found {
    Clash clash = Clash::kNone;
    Line78 name{};  // the name taken
  };

  // Whether the game of `candidate` can be named `first`: kTaken where a name it needs is a
  // game's already, kCut where only the cut to a line makes it another game's.
  Found ClashOf(std::size_t index, const Line78& first) const;

  // The name of the first game of candidate `index`, or nothing when it is left out (told).
  std::optional<Line78> NameOfCandidate(std::size_t index);

  // Takes `name` for candidate `index`'s games.
  void Claim(const Line78& name, std::size_t index);

  // A name of the collection that is a continuation game's, cut to make room for its part
  // number: its first game's parts are cut to the same text.
  void AddSplitKeyOfPart(std::string_view name);

  void AddCutKeys(std::string_view name);

  // One sentence, its full stop included, told as every problem of the tool is.
  void Report(const std::string& sentence);

  const ImportChtOptions& options_;
  std::istream& in_;
  std::ostream& out_;
  CollectionPlace place_;
  std::optional<GameSpool> spool_;
  std::vector<Candidate> candidates_;
  std::vector<std::string> listProblems_;  // lines of the list that name no file
  std::unordered_set<std::string> collectionNames_;
  std::unordered_map<std::string, std::size_t> importNames_;  // the candidate that took each
  // CutKey of every name held or taken, and of the first games of split games.
  std::unordered_set<std::string> cutKeys_;
  std::unordered_set<std::string> splitKeys_;
  std::vector<SpooledGame> accepted_;
  bool reported_ = false;
  bool refused_ = false;  // a file or a game was not imported
};

}  // namespace cheatfolio
