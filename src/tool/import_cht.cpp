// import-cht: one game from each cheat file (and, split, its continuation games), added to the
// collection in one rewrite however many files there are. The games' records wait in the spool
// (game_spool.h) until the collection is written; what the user is told is kept per file and
// told in the files' order once it is known which games are written.
#include <algorithm>
#include <filesystem>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <unordered_set>

#include "tool/cht_game.h"
#include "tool/collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/game_spool.h"
#include "tool/merge.h"

namespace cheatfolio {

namespace {

// Room a new name keeps for its number and brackets: " (" and ")" around the systems, " (99999)".
constexpr std::size_t kRenameRoom = 12;

// A game made from a cheat file, waiting in the spool.
struct Part {
  std::uint32_t place;
  Line78 name;  // as the file named it; the collection may give it another
};

// What one cheat file gave.
struct Candidate {
  std::string file;
  std::vector<std::string> told;  // sentences told whatever happens to its games
  std::string overflow;           // told when its first game is written
  std::vector<Part> parts;        // empty: the file was not imported
  Line78 systems{};
};

// The name of the folder that holds `file`, the current folder for a bare file name.
std::string HoldingFolderName(const std::string& file) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(file, error).lexically_normal();
  return whole.parent_path().filename().string();
}

// The game's name: the file name without its extension.
std::string GameNameOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

std::string NameOf(const Line78& name) { return Quoted(FieldToUtf8(name.Text())); }

// The paths of a list, one a line or each ended by NUL; empty entries are left out.
std::vector<std::string> PathsOf(const std::string& list, char separator) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = std::min(list.find(separator, start), list.size());
    if (end > start) paths.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

class ChtImport {
 public:
  ChtImport(const ImportChtOptions& options, std::istream& in, std::ostream& out)
      : options_(options), in_(in), out_(out), place_(PlaceOf(options.file)) {}

  int Run() {
    for (const std::string& file : Files()) Read(file);
    CollectionChange change(place_, out_);
    RecordReader collection(place_.gameFile, RecordReader::Missing::kIsEmpty);
    collection.RequireWholeRecords();
    GameRecord record;
    while (collection.Next(record)) collectionNames_.emplace(record.Name.Text());
    NameGames();
    const std::int64_t total = collection.Count() + static_cast<std::int64_t>(accepted_.size());
    const bool written = total <= kMostGames && !(options_.strict && refused_) && !accepted_.empty();
    for (const Candidate& candidate : candidates_) {
      for (const std::string& sentence : candidate.told) Report(sentence);
      if (written && !candidate.overflow.empty()) Report(candidate.overflow);
    }
    if (total > kMostGames) {
      Report(TooManyGames(total) + " (this import would make " + std::to_string(accepted_.size()) +
             (accepted_.size() == 1 ? " game" : " games") + "); nothing was imported.");
    } else if (options_.strict && refused_) {
      Report("nothing was imported, as --strict asks when a file is not imported.");
    } else if (written) {
      SortByName(accepted_);
      collection.Rewind();
      change.Write(MergedRecords(collection, *spool_, accepted_));
      out_ << "Imported " << accepted_.size() << (accepted_.size() == 1 ? " game" : " games") << " into "
           << Quoted(place_.gameFile) << ".\n";
    }
    return reported_ ? tool_exit::kProblems : tool_exit::kSuccess;
  }

 private:
  // The cheat files named on the command line, then those of the list.
  std::vector<std::string> Files() const {
    std::vector<std::string> files = options_.chtFiles;
    if (options_.filesFrom.empty()) return files;
    const std::string list = options_.filesFrom == "-" ? std::string(std::istreambuf_iterator<char>(in_), {})
                                                       : ReadWholeFile(options_.filesFrom);
    for (std::string& path : PathsOf(list, options_.nullSeparated ? '\0' : '\n')) files.push_back(std::move(path));
    return files;
  }

  void Read(const std::string& file) {
    Candidate& candidate = candidates_.emplace_back();
    candidate.file = file;
    const ChtFile cht = ReadChtText(ReadWholeFile(file));
    if (cht.badLine != 0) {
      candidate.told.push_back(Quoted(file) + ", line " + std::to_string(cht.badLine) + ": " + cht.problem +
                               "; the file is not imported.");
      refused_ = true;
      return;
    }
    const std::string systems = options_.system.empty() ? HoldingFolderName(file) : options_.system;
    const ChtGame game =
        MakeChtGame(GameNameOf(file), systems, cht.cheats, {.split = options_.split, .verbose = options_.verbose});
    const std::string about = Quoted(file) + " (game " + NameOf(game.parts.front().Name) + "): ";
    for (const std::string& sentence : cht.notes) candidate.told.push_back(about + sentence);
    for (const std::string& sentence : game.report) candidate.told.push_back(about + sentence);
    if (!game.overflow.empty()) candidate.overflow = about + game.overflow;
    candidate.systems = game.parts.front().Systems;
    if (!spool_) spool_.emplace(place_.folder);
    for (const GameRecord& part : game.parts) candidate.parts.push_back({spool_->Add(part), part.Name});
  }

  // Gives each game its name in the collection, or leaves it out where the name is taken; the
  // continuation games of a game left out are left out with it.
  void NameGames() {
    for (Candidate& candidate : candidates_) {
      if (candidate.parts.empty()) continue;
      const std::optional<Line78> first = FreeName(candidate, candidate.parts.front().name);
      if (!first) {
        candidate.overflow.clear();
        continue;
      }
      for (std::size_t i = 0; i < candidate.parts.size(); ++i) {
        // A continuation game is named after its first game, which a new name may have changed.
        const std::optional<Line78> name =
            i == 0 ? first : FreeName(candidate, NameWithSuffix(*first, PartSuffix(i + 1, candidate.parts.size())));
        if (!name) continue;
        importNames_.emplace(name->Text());
        accepted_.push_back({*name, candidate.parts[i].place});
      }
    }
  }

  // `wanted`, or the first free one of its other names with --rename; nothing when it is taken.
  std::optional<Line78> FreeName(Candidate& candidate, const Line78& wanted) {
    if (IsFree(wanted)) return wanted;
    const std::string where = collectionNames_.contains(std::string(wanted.Text()))
                                  ? " is in the collection already"
                                  : " comes from another file of this import too";
    const std::string taken = Quoted(candidate.file) + ": a game named " + NameOf(wanted) + where;
    if (!options_.rename) {
      candidate.told.push_back(taken + "; not imported.");
      refused_ = true;
      return std::nullopt;
    }
    // " (SYSTEMS)", then " (SYSTEMS) (2)" and so on; the systems cut so that a number always fits.
    Line78 systems = candidate.systems;
    UpcaseText(systems);
    const std::string_view systemsText = systems.Text().substr(0, kLineCapacity - kRenameRoom);
    const std::string bySystems = systemsText.empty() ? "" : " (" + std::string(systemsText) + ")";
    for (int number = 1;; ++number) {
      std::string suffix = bySystems;
      if (number > 1 || bySystems.empty()) suffix += " (" + std::to_string(bySystems.empty() ? number + 1 : number) + ")";
      const Line78 name = NameWithSuffix(wanted, suffix);
      if (!IsFree(name)) continue;
      const bool cut = wanted.Length() + suffix.size() > kLineCapacity;
      candidate.told.push_back(taken + "; imported as " + NameOf(name) + (cut ? ", its name cut to 78 characters." : "."));
      return name;
    }
  }

  bool IsFree(const Line78& name) const {
    const std::string text(name.Text());
    return !collectionNames_.contains(text) && !importNames_.contains(text);
  }

  // One sentence, its full stop included, told as every problem of the tool is.
  void Report(const std::string& sentence) {
    Tell(out_) << sentence << '\n';
    reported_ = true;
  }

  const ImportChtOptions& options_;
  std::istream& in_;
  std::ostream& out_;
  CollectionPlace place_;
  std::optional<GameSpool> spool_;
  std::vector<Candidate> candidates_;
  std::unordered_set<std::string> collectionNames_;
  std::unordered_set<std::string> importNames_;
  std::vector<SpooledGame> accepted_;
  bool reported_ = false;
  bool refused_ = false;  // a file or a game was not imported
};

}  // namespace

int ImportChtCommand(const ImportChtOptions& options, std::istream& in, std::ostream& report) {
  return ChtImport(options, in, report).Run();
}

}  // namespace cheatfolio
