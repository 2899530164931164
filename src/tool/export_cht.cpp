// export-cht: one game as a cheat file on standard output, or every game as a cheat file of its
// own in a folder.
#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>

#include "base/quoted_name.h"
#include "db/durable_io.h"
#include "db/failure.h"
#include "base/system_calls.h"
#include "tool/cht_export.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kExtension = ".cht";

// The names of the collection's games, in file order; the reader is at its first record after.
std::vector<Line78> NamesOf(RecordReader& reader) {
  std::vector<Line78> names;
  GameRecord game;
  reader.Rewind();
  while (reader.Next(game)) names.push_back(game.Name);
  reader.Rewind();
  return names;
}

std::vector<Line78> NamesInFileOrder(const NameIndex& names) {
  std::vector<Line78> lines;
  lines.reserve(static_cast<std::size_t>(names.Count()));
  for (RecordNumber record = 0; record < names.Count(); ++record) lines.push_back(MakeLine(names.NameAt(record)));
  return lines;
}

// The cheats of a game and of its continuation games, in order.
std::vector<ChtCheat> JoinedCheats(RecordReader& reader, const GameRecord& first, const std::vector<std::size_t>& parts) {
  std::vector<ChtCheat> cheats = CheatsOfGame(first);
  GameRecord part;
  for (const std::size_t number : parts) {
    reader.CopyAt(static_cast<std::int64_t>(number), part);
    for (ChtCheat& cheat : CheatsOfGame(part)) cheats.push_back(std::move(cheat));
  }
  return cheats;
}

// Tells of each pair of games that would have the same continuation games.
void TellAmbiguous(RecordReader& reader, const SplitGames& split, std::ostream& err) {
  GameRecord one;
  GameRecord other;
  for (const auto& [a, b] : split.ambiguous) {
    reader.CopyAt(static_cast<std::int64_t>(a), one);
    reader.CopyAt(static_cast<std::int64_t>(b), other);
    Tell(err) << "the games " << QuotedStart(FieldToUtf8(one.Name.Text())) << " and "
              << QuotedStart(FieldToUtf8(other.Name.Text()))
              << " have the same continuation games, so each is written without them.\n";
  }
}


// Writes every game of the collection to `folder`, each into a new file: nothing outside the
// folder, and no file that is there already, is ever written.
class FolderExport {
 public:
  FolderExport(const std::string& folder, std::ostream& err) : folder_(folder), err_(err) {}

  int Run(RecordReader& reader) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const SplitGames split = SplitGamesOf(NamesOf(reader));
    TellAmbiguous(reader, split, err_);
    GameRecord game;
    for (std::size_t number = 0; reader.Next(game); ++number) {
      if (split.isPart[number]) continue;
      Write(game, JoinedCheats(reader, game, split.partsOf[number]));
    }
    err_ << "Exported " << exported_ << (exported_ == 1 ? " game" : " games") << " into " << QuotedName(folder_) << ".\n";
    return skipped_ ? tool_exit::kProblems : tool_exit::kSuccess;
  }

 private:
  void Write(const GameRecord& game, const std::vector<ChtCheat>& cheats) {
    const std::string path = folder_ + "/" + UnusedName(ChtFileNameOf(game.Name)) + std::string(kExtension);
    Descriptor file(Sys().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Get() < 0 && errno == EEXIST) {
      Tell(err_) << QuotedName(path) << " is there already, so the game " << QuotedName(FieldToUtf8(game.Name.Text()))
                 << " is not exported.\n";
      skipped_ = true;
      return;
    }
    StopOnOsError(file.Get() < 0, path, FileOp::kCreate);
    const std::string text = ChtTextOf(cheats);
    WriteExactly(file.Get(), text.data(), text.size(), 0, path);
    file.Close(path);
    ++exported_;
  }

  // `name`, or with " (2)", " (3)" ... when an earlier game of this export had it.
  std::string UnusedName(const std::string& name) {
    std::string unused = name;
    for (int number = 2; used_.contains(unused); ++number) unused = name + " (" + std::to_string(number) + ")";
    used_.insert(unused);
    return unused;
  }

  std::string folder_;
  std::ostream& err_;
  std::set<std::string> used_;
  std::size_t exported_ = 0;
  bool skipped_ = false;
};

}  // namespace

int ExportChtCommand(const ExportChtOptions& options, std::ostream& out, std::ostream& err) {
  const CollectionPlace place = PlaceOf(options.file);
  CollectionRead held(place, err);
  RecordReader reader(held.Records());
  reader.RequireWholeRecords();
  if (!options.all.empty()) return FolderExport(options.all, err).Run(reader);
  const std::optional<Line78> wanted = NameToFind(options.name);
  if (!wanted) return NoGameNamed(place, options.name, err);
  const NameIndex& names = held.Names();
  const std::optional<RecordNumber> found = FindNamedGame(names, *wanted);
  if (!found) return NoGameNamed(place, options.name, err);
  const SplitGames split = SplitGamesOf(NamesInFileOrder(names));
  const auto number = static_cast<std::size_t>(*found);
  GameRecord game;
  reader.CopyAt(*found, game);
  out << ChtTextOf(JoinedCheats(reader, game, split.isPart[number] ? std::vector<std::size_t>{} : split.partsOf[number]));
  out.flush();
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
