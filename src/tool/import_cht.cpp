#include "tool/import_cht.h"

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

#include "db/durable_io.h"
#include "db/failure.h"
#include "base/quoted_name.h"
#include "base/system_calls.h"
#include "tool/cht_game.h"
#include "tool/field_text.h"
#include "tool/merge.h"

namespace cheatfolio {

namespace {

// The name of the folder that holds `file`, the current folder for a bare file name.
std::string HoldingFolderName(const std::string& file) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(file, error).lexically_normal();
  return whole.parent_path().filename().string();
}

// The game's name: the file name without its extension.
std::string GameNameOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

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

}  // namespace

std::string FileNamed(const std::string& file) { return file.size() < PATH_MAX ? QuotedName(file) : QuotedStart(file); }

std::string NameOf(const Line78& name) { return QuotedName(FieldToUtf8(name.Text())); }

int ChtImport::Run() {
  for (const std::string& file : Files()) Read(file);
  CollectionChange change(place_, out_);
  RecordReader collection = change.Records();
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
         << QuotedName(place_.gameFile) << ".\n";
  }
  return reported_ ? tool_exit::kProblems : tool_exit::kSuccess;
}

std::vector<std::string> ChtImport::Files() {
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

void ChtImport::Read(const std::string& file) {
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

void ChtImport::Report(const std::string& sentence) {
  Tell(out_) << sentence << '\n';
  reported_ = true;
}

int ImportChtCommand(const ImportChtOptions& options, std::istream& in, std::ostream& report) {
  return ChtImport(options, in, report).Run();
}

}  // namespace cheatfolio
