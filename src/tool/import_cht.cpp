// import-cht: one game from each cheat file (and, split, its continuation games), added to the
// collection in one rewrite however many files there are. The games' records wait in the spool
// (game_spool.h) until the collection is written; what the user is told is kept per file and
// told in the files' order once it is known which games are written.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "db/durable_io.h"
#include "db/failure.h"
#include "base/system_calls.h"
#include "tool/cht_game.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/game_spool.h"
#include "tool/merge.h"

namespace cheatfolio {

namespace {

// Room a new name keeps for its number and brackets: " (" and ")" around the systems, " (99999)".
constexpr std::size_t kRenameRoom = 12;
// The longest part suffix, " (32767/32767)": a name no longer than a line less this is never cut
// when a part suffix is added to it.
constexpr std::size_t kLongestPartSuffix = 14;
// The most other names tried for one game before it is left out.
constexpr int kMostTries = 99999;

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

// The key under which names that a part suffix of `suffixSize` characters cuts to the same text
// are found: the part of the name that suffix keeps, when it cuts the name.
std::optional<std::string> CutKey(std::string_view name, std::size_t suffixSize) {
  if (name.size() + suffixSize <= kLineCapacity) return std::nullopt;
  std::string key = std::to_string(suffixSize);
  key += '|';
  key += name.substr(0, kLineCapacity - suffixSize);
  return key;
}

// The sizes of the suffixes of the parts of a game of `parts` parts, " (2/12)" to " (12/12)".
std::vector<std::size_t> PartSuffixSizes(std::size_t parts) {
  std::vector<std::size_t> sizes;
  for (std::size_t part = 2; part <= parts; ++part) {
    const std::size_t size = PartSuffix(part, parts).size();
    if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
  }
  return sizes;
}

// `base` followed by `suffix`, `base` cut so that both fit into `room` characters.
Line78 NameWithSuffixIn(const Line78& base, std::string_view suffix, std::size_t room) {
  std::string name(base.Text().substr(0, room - std::min(suffix.size(), room)));
  name += suffix;
  return MakeLine(name);
}

// A file as a report names it: whole, unless it is longer than any path can be (a line of a list
// that names no file), then its first characters.
std::string FileNamed(const std::string& file) { return file.size() < PATH_MAX ? Quoted(file) : QuotedStart(file); }

// The name of the folder that holds `file`, the current folder for a bare file name.
std::string HoldingFolderName(const std::string& file) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(file, error).lexically_normal();
  return whole.parent_path().filename().string();
}

// The game's name: the file name without its extension.
std::string GameNameOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

std::string NameOf(const Line78& name) { return Quoted(FieldToUtf8(name.Text())); }

// The paths of a list, each ended by NUL, or one a line (LF or CR LF); empty entries are left
// out. A line that holds a NUL names no file: it is left out and told in `problems`.
std::vector<std::string> PathsOf(const std::string& list, bool nullSeparated, const std::string& listName,
                                 std::vector<std::string>& problems) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  for (std::size_t line = 1; start < list.size(); ++line) {
    const std::size_t end = std::min(list.find(nullSeparated ? '\0' : '\n', start), list.size());
    std::string path = list.substr(start, end - start);
    start = end + 1;
    if (!nullSeparated && path.ends_with('\r')) path.pop_back();
    if (!nullSeparated && path.find('\0') != std::string::npos) {
      problems.push_back("line " + std::to_string(line) + " of " + FileNamed(listName) +
                         " holds a NUL byte, which no file name can hold, and is skipped (-0 reads a list whose "
                         "names end in NUL, as find -print0 writes it).");
      continue;
    }
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// What kind of file a path names that is not a plain file, in a few words.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// The content of a cheat file, or why it cannot be read. Only a plain file is opened, and without
// waiting (a FIFO, a device or a folder is refused at once, before anything reads it).
std::optional<std::string> ReadCheatFile(const std::string& path, std::string& why) {
  struct stat info {};
  if (Sys().lstat(path.c_str(), &info) != 0) {
    why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  // A link is followed by the open below (which cannot wait) and checked after it.
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    why = "is " + KindOf(info.st_mode) + ", not a cheat file";
    return std::nullopt;
  }
  Descriptor in(Sys().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
  if (in.Get() < 0) {
    why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  // Checked again on what was opened: the name may have been given to another file meanwhile.
  StopOnOsError(Sys().fstat(in.Get(), &info) != 0, path, FileOp::kOpen);
  if (!S_ISREG(info.st_mode)) {
    why = "is " + KindOf(info.st_mode) + ", not a cheat file";
    return std::nullopt;
  }
  return ReadToEnd(in.Get(), path);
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
    while (collection.Next(record)) {
      collectionNames_.emplace(record.Name.Text());
      AddCutKeys(record.Name.Text());
      AddSplitKeyOfPart(record.Name.Text());
    }
    NameGames();
    const std::int64_t total = collection.Count() + static_cast<std::int64_t>(accepted_.size());
    if (!listProblems_.empty()) refused_ = true;
    for (const std::string& problem : listProblems_) Report(problem);
    const bool written = total <= kMostGames && !(options_.strict && refused_) && !accepted_.empty();
    for (const Candidate& candidate : candidates_) {
      if (!candidate.refusal.empty()) Report(candidate.refusal);
      const Line78& name = candidate.name.Empty() && !candidate.parts.empty() ? candidate.parts.front().name : candidate.name;
      const std::string about = FileNamed(candidate.file) + " (game " + NameOf(name) + "): ";
      for (const std::string& sentence : candidate.about) Report(about + sentence);
      for (const std::string& sentence : candidate.named) Report(sentence);
      if (written && !candidate.name.Empty() && !candidate.overflow.empty()) Report(about + candidate.overflow);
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
  std::vector<std::string> Files() {
    std::vector<std::string> files = options_.chtFiles;
    if (options_.filesFrom.empty()) return files;
    const std::string list = options_.filesFrom == "-" ? std::string(std::istreambuf_iterator<char>(in_), {})
                                                       : ReadWholeFile(options_.filesFrom);
    std::vector<std::string> problems;
    const std::string listName = options_.filesFrom == "-" ? "standard input" : options_.filesFrom;
    for (std::string& path : PathsOf(list, options_.nullSeparated, listName, problems)) files.push_back(std::move(path));
    for (const std::string& problem : problems) listProblems_.push_back(problem);
    return files;
  }

  void Read(const std::string& file) {
    Candidate& candidate = candidates_.emplace_back();
    candidate.file = file;
    std::string why;
    const std::optional<std::string> text = ReadCheatFile(file, why);
    if (!text) {
      candidate.refusal = FileNamed(file) + " " + why + "; it is not imported.";
      refused_ = true;
      return;
    }
    const ChtFile cht = ReadChtText(*text);
    if (cht.badLine != 0) {
      candidate.refusal = FileNamed(file) + ", line " + std::to_string(cht.badLine) + ": " + cht.problem +
                          "; the file is not imported.";
      refused_ = true;
      return;
    }
    if (cht.cheats.empty()) {
      candidate.refusal = FileNamed(file) + ": the file holds no cheat; it is not imported.";
      refused_ = true;
      return;
    }
    const std::string systems = options_.system.empty() ? HoldingFolderName(file) : options_.system;
    const ChtGame game =
        MakeChtGame(GameNameOf(file), systems, cht.cheats, {.split = options_.split, .verbose = options_.verbose});
    candidate.about = cht.notes;
    candidate.about.insert(candidate.about.end(), game.report.begin(), game.report.end());
    candidate.overflow = game.overflow;
    candidate.systems = game.parts.front().Systems;
    candidate.fullName = GameNameOf(file);
    for (char& c : candidate.fullName) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    candidate.cheats = cht.cheats.size();
    if (!spool_) spool_.emplace(place_.folder);
    for (const GameRecord& part : game.parts) candidate.parts.push_back({spool_->Add(part), part.Name});
  }

  // Gives each file's game, and its continuation games, their names in the collection: all of
  // them free, and such that no other game's continuation names could be theirs once names are
  // cut to a line (so that export-cht finds each game's parts, and only them). A name that only a
  // cut made the same as another file's, or whose parts another name would claim, is told apart
  // within the line ("NAME~2"); a name that is taken is refused, or with --rename given another.
  // The continuation games of a game go wherever it goes.
  void NameGames() {
    for (std::size_t index = 0; index < candidates_.size(); ++index) {
      Candidate& candidate = candidates_[index];
      if (candidate.parts.empty()) continue;
      const std::optional<Line78> first = NameOfCandidate(index);
      if (!first) {
        refused_ = true;
        continue;
      }
      candidate.name = *first;
      const std::size_t parts = candidate.parts.size();
      for (std::size_t i = 0; i < parts; ++i) {
        const Line78 name = i == 0 ? *first : NameWithSuffix(*first, PartSuffix(i + 1, parts));
        Claim(name, index);
        accepted_.push_back({name, candidate.parts[i].place});
      }
      for (const std::size_t size : PartSuffixSizes(parts)) {
        if (const auto key = CutKey(first->Text(), size)) splitKeys_.insert(*key);
      }
    }
  }

  enum class Clash { kNone, kTaken, kCut };
  struct Found {
    Clash clash = Clash::kNone;
    Line78 name{};  // the name taken
  };

  // Whether the game of `candidate` can be named `first`: kTaken where a name it needs is a
  // game's already, kCut where only the cut to a line makes it another game's.
  Found ClashOf(std::size_t index, const Line78& first) const {
    const Candidate& candidate = candidates_[index];
    const std::size_t parts = candidate.parts.size();
    for (std::size_t i = 0; i < parts; ++i) {
      const Line78 name = i == 0 ? first : NameWithSuffix(first, PartSuffix(i + 1, parts));
      const std::string text(name.Text());
      if (collectionNames_.contains(text)) return {Clash::kTaken, name};
      if (const auto owner = importNames_.find(text); owner != importNames_.end()) {
        return {candidates_[owner->second].fullName == candidate.fullName ? Clash::kTaken : Clash::kCut, name};
      }
      // A name whose parts, were it split, would be cut to those of another game.
      for (std::size_t size = PartSuffix(2, 2).size(); size <= kLongestPartSuffix; ++size) {
        const auto key = CutKey(text, size);
        if (key && splitKeys_.contains(*key)) return {Clash::kCut, name};
      }
    }
    // Parts whose names another game's name would be cut to as well.
    for (const std::size_t size : PartSuffixSizes(parts)) {
      const auto key = CutKey(first.Text(), size);
      if (key && cutKeys_.contains(*key)) return {Clash::kCut, first};
    }
    return {};
  }

  // The name of the first game of candidate `index`, or nothing when it is left out (told).
  std::optional<Line78> NameOfCandidate(std::size_t index) {
    Candidate& candidate = candidates_[index];
    const Line78 wanted = candidate.parts.front().name;
    const std::size_t parts = candidate.parts.size();
    // A name this short is never cut by a part suffix, nor by that of another game.
    const std::size_t room = kLineCapacity - (parts > 1 ? PartSuffix(parts, parts).size() : kLongestPartSuffix);
    const Found found = ClashOf(index, wanted);
    const Clash clash = found.clash;
    if (clash == Clash::kNone) return wanted;
    if (clash == Clash::kCut) {
      for (int number = 2; number <= kMostTries; ++number) {
        std::string tag = "~";  // built by appending: GCC 12 misreads a literal added to a string
        tag += std::to_string(number);
        const Line78 name = NameWithSuffixIn(wanted, tag, room);
        if (ClashOf(index, name).clash != Clash::kNone) continue;
        candidate.named.push_back(FileNamed(candidate.file) + ": the name " + NameOf(wanted) +
                                  " cannot be told from another game's within 78 characters, continuation games' names "
                                  "included; imported as " +
                                  NameOf(name) + ".");
        return name;
      }
    }
    const bool inCollection = collectionNames_.contains(std::string(found.name.Text()));
    const std::string where = inCollection ? " is in the collection already" : " comes from another file of this import too";
    const std::string taken = FileNamed(candidate.file) + ": a game named " + NameOf(found.name) + where;
    if (!options_.rename || clash == Clash::kCut) {
      candidate.named.push_back(taken + "; not imported (" + std::to_string(candidate.cheats) +
                                (candidate.cheats == 1 ? " cheat" : " cheats") + ").");
      return std::nullopt;
    }
    // " (SYSTEMS)", then " (SYSTEMS) (2)" and so on; the systems cut so that a number always fits,
    // and a split game's name cut so that its part numbers do too.
    Line78 systems = candidate.systems;
    UpcaseText(systems);
    const std::string_view systemsText = systems.Text().substr(0, kLineCapacity - kRenameRoom);
    const std::string bySystems = systemsText.empty() ? "" : " (" + std::string(systemsText) + ")";
    for (int number = 1; number <= kMostTries; ++number) {
      std::string suffix = bySystems;
      if (number > 1 || bySystems.empty()) suffix += " (" + std::to_string(bySystems.empty() ? number + 1 : number) + ")";
      const std::size_t renameRoom = parts > 1 ? room : kLineCapacity;
      const Line78 name = NameWithSuffixIn(wanted, suffix, renameRoom);
      if (ClashOf(index, name).clash != Clash::kNone) continue;
      std::string sentence = taken + "; imported as " + NameOf(name);
      if (wanted.Length() + suffix.size() > name.Length()) {
        sentence += ", its name cut to " + std::to_string(renameRoom) + " characters";
        if (parts > 1) sentence += " so that its part numbers fit";
      }
      candidate.named.push_back(sentence + ".");
      return name;
    }
    candidate.named.push_back(taken + "; no other name is free, so it is not imported.");
    return std::nullopt;
  }

  // Takes `name` for candidate `index`'s games.
  void Claim(const Line78& name, std::size_t index) {
    const std::string text(name.Text());
    importNames_.emplace(text, index);
    AddCutKeys(text);
  }

  // A name of the collection that is a continuation game's, cut to make room for its part
  // number: its first game's parts are cut to the same text.
  void AddSplitKeyOfPart(std::string_view name) {
    if (name.size() != kLineCapacity || !name.ends_with(')')) return;
    const std::size_t open = name.rfind(" (");
    const std::size_t slash = name.find('/', open == std::string_view::npos ? name.size() : open);
    if (open == std::string_view::npos || slash == std::string_view::npos) return;
    const auto digits = [](std::string_view text) {
      return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(name.substr(open + 2, slash - open - 2)) || !digits(name.substr(slash + 1, name.size() - slash - 2))) return;
    const std::size_t size = name.size() - open;
    splitKeys_.insert(std::to_string(size) + "|" + std::string(name.substr(0, open)));
  }

  void AddCutKeys(std::string_view name) {
    for (std::size_t size = PartSuffix(2, 2).size(); size <= kLongestPartSuffix; ++size) {
      if (const auto key = CutKey(name, size)) cutKeys_.insert(*key);
    }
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

}  // namespace

int ImportChtCommand(const ImportChtOptions& options, std::istream& in, std::ostream& report) {
  return ChtImport(options, in, report).Run();
}

}  // namespace cheatfolio
