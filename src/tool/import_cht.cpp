// import-cht: one game from each cheat file, added to the collection.
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <ostream>

#include "tool/cht_game.h"
#include "tool/collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/merge.h"

namespace cheatfolio {

namespace {

// A game made from one cheat file, with where it came from.
struct Candidate {
  std::string file;
  ChtGame game;
};

// The name of the folder that holds `file`, the current folder for a bare file name.
std::string HoldingFolderName(const std::string& file) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(file, error).lexically_normal();
  return whole.parent_path().filename().string();
}

// The game's name: the file name without its extension.
std::string GameNameOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

class ChtImport {
 public:
  ChtImport(const ImportChtOptions& options, std::ostream& out) : options_(options), out_(out) {}

  int Run() {
    for (const std::string& file : options_.chtFiles) Read(file);
    const CollectionPlace place = PlaceOf(options_.file);
    CollectionChange change(place);
    RecordReader collection(place.gameFile, RecordReader::Missing::kIsEmpty);
    collection.RequireWholeRecords();
    std::vector<GameRecord> games = AcceptedGames(collection);
    const std::int64_t total = collection.Count() + static_cast<std::int64_t>(games.size());
    if (total > kMostGames) {
      Report(TooManyGames(total) + "; nothing was imported.");
    } else if (options_.strict && refused_) {
      Report("nothing was imported, as --strict asks when a file is not imported.");
    } else if (!games.empty()) {
      collection.Rewind();
      change.Write(MergedRecords(collection, games));
      out_ << "Imported " << games.size() << (games.size() == 1 ? " game" : " games") << " into "
           << Quoted(place.gameFile) << ".\n";
    }
    return reported_ ? tool_exit::kProblems : tool_exit::kSuccess;
  }

 private:
  void Read(const std::string& file) {
    const ChtFile cht = ReadChtText(ReadWholeFile(file));
    if (cht.badLine != 0) {
      Report(Quoted(file) + ", line " + std::to_string(cht.badLine) + ": " + cht.problem +
             "; the file is not imported.");
      refused_ = true;
      return;
    }
    const std::string systems = options_.system.empty() ? HoldingFolderName(file) : options_.system;
    Candidate candidate{file, MakeChtGame(GameNameOf(file), systems, cht.cheats)};
    const std::string about = Quoted(file) + " (game " + NameOf(candidate.game.record) + "): ";
    for (const std::string& sentence : cht.notes) Report(about + sentence);
    for (const std::string& sentence : candidate.game.report) Report(about + sentence);
    candidates_.push_back(std::move(candidate));
  }

  // The games in name order, without those whose name is taken, which are reported.
  std::vector<GameRecord> AcceptedGames(RecordReader& collection) {
    std::vector<std::size_t> order(candidates_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return CompareNames(candidates_[a].game.record.Name, candidates_[b].game.record.Name) == Order::kLess;
    });
    std::vector<GameRecord> sorted;
    for (const std::size_t index : order) sorted.push_back(candidates_[index].game.record);
    const std::vector<Taken> taken = TakenNames(collection, sorted);
    std::vector<GameRecord> accepted;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (taken[i] == Taken::kNo) {
        accepted.push_back(sorted[i]);
        continue;
      }
      Report(Quoted(candidates_[order[i]].file) + ": a game named " + NameOf(sorted[i]) +
             (taken[i] == Taken::kByTheCollection ? " is in the collection already"
                                                  : " comes from another file of this import too") +
             "; not imported.");
      refused_ = true;
    }
    return accepted;
  }

  static std::string NameOf(const GameRecord& game) { return Quoted(FieldToUtf8(game.Name.Text())); }

  // One sentence, its full stop included, told as every problem of the tool is.
  void Report(const std::string& sentence) {
    Tell(out_) << sentence << '\n';
    reported_ = true;
  }

  const ImportChtOptions& options_;
  std::ostream& out_;
  std::vector<Candidate> candidates_;
  bool reported_ = false;
  bool refused_ = false;  // a file was not imported
};

}  // namespace

int ImportChtCommand(const ImportChtOptions& options, std::ostream& report) {
  return ChtImport(options, report).Run();
}

}  // namespace cheatfolio
