// import: a collection from its JSON form, replacing the collection or added to it. The listing is
// read as a stream of parser events, one game at a time: each game's record goes to the spool
// (game_spool.h) as soon as it is read, so that neither the listing nor its records are ever held
// in memory whole.
#include <fcntl.h>
#include <sys/stat.h>

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <streambuf>

#include "db/failure.h"
#include "db/quoted_name.h"
#include "db/system_calls.h"
#include "tool/collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/game_spool.h"
#include "tool/json_fields.h"
#include "tool/merge.h"

namespace cheatfolio {

namespace {

using Json = nlohmann::json;

// A JSON file read through the system-call seam, a buffer at a time.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(const std::string& path)
      : path_(path), file_(Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0)) {
    StopOnOsError(file_.Get() < 0, path_, FileOp::kOpen);
  }

 protected:
  int_type underflow() override {
    // read, not pread: the file may be a pipe (/dev/stdin, a process substitution).
    const ssize_t n = Sys().read(file_.Get(), buffer_, sizeof buffer_);
    StopOnOsError(n < 0, path_, FileOp::kRead);
    if (n <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::string path_;
  Descriptor file_;
  char buffer_[1 << 16];
};

// One member of a game object as the listing gave it: a string, an array (of which the first
// lines of a page are kept, each a string or not) or any other value.
struct Member {
  enum class Kind { kString, kArray, kOther };
  Kind kind = Kind::kOther;
  std::string text;
  std::vector<std::optional<std::string>> lines;
  std::size_t size = 0;  // the array's elements
};

// The games of a listing, spooled in the listing's order, or what keeps it from being imported,
// one sentence a problem: every problem, not only the first, except that a listing that is not
// JSON is told by that alone.
class ListingReader : public nlohmann::json_sax<Json> {
 public:
  explicit ListingReader(std::string spoolFolder) : spoolFolder_(std::move(spoolFolder)) {}

  void Read(std::istream& in) {
    Json::sax_parse(in, this);
    if (syntaxError_) {
      problems_ = {*syntaxError_};
    } else if (!isArray_) {
      problems_.insert(problems_.begin(), "the listing is not a JSON array of games");
    }
  }

  const std::vector<std::string>& Problems() const { return problems_; }
  std::vector<SpooledGame>& Games() { return games_; }
  // Holds the games' records once there is one.
  GameSpool& Spool() { return spool_ ? *spool_ : spool_.emplace(spoolFolder_); }

  // The parser's events. A value inside a value that is not looked into is skipped whole.
  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool string(string_t& text) override { return Scalar(&text); }
  bool key(string_t& name) override {
    if (skipped_ == 0 && level_ == Level::kGame) key_ = name;
    return true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // A syntax error, or a number too large for a double ("1e999"). The message quotes the text
    // the parser stopped at, which may hold any byte.
    syntaxError_ = "the listing is not valid JSON: " + EscapedName(error.what());
    return false;
  }

 private:
  // Where the parser is: outside the listing, in its array, in a game, in a game's array.
  enum class Level { kTop, kList, kGame, kPage };

  bool Scalar(const std::string* text = nullptr) {
    if (skipped_ > 0) return true;
    switch (level_) {
      case Level::kTop:
        break;
      case Level::kList:
        Problem(StartGame(), "is not a JSON object");
        break;
      case Level::kGame:
        members_[key_] = text != nullptr ? Member{Member::Kind::kString, *text, {}, 0} : Member{};
        break;
      case Level::kPage:
        AddLine(text);
        break;
    }
    return true;
  }

  bool Open(bool object) {
    if (skipped_ > 0) {
      ++skipped_;
      return true;
    }
    switch (level_) {
      case Level::kTop:
        isArray_ = !object;
        if (object) ++skipped_;
        level_ = Level::kList;
        break;
      case Level::kList:
        label_ = StartGame();
        if (object) {
          members_.clear();
          level_ = Level::kGame;
        } else {
          Problem(label_, "is not a JSON object");
          ++skipped_;
        }
        break;
      case Level::kGame:
        members_[key_] = Member{object ? Member::Kind::kOther : Member::Kind::kArray, {}, {}, 0};
        if (object) {
          ++skipped_;
        } else {
          level_ = Level::kPage;
        }
        break;
      case Level::kPage:
        AddLine(nullptr);
        ++skipped_;
        break;
    }
    return true;
  }

  bool Close() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    if (level_ == Level::kPage) {
      level_ = Level::kGame;
    } else if (level_ == Level::kGame) {
      FinishGame();
      level_ = Level::kList;
    }
    return true;
  }

  std::string StartGame() { return "game " + std::to_string(++gameNumber_); }

  void AddLine(const std::string* text) {
    Member& page = members_[key_];
    if (page.lines.size() < kPageLines) page.lines.push_back(text != nullptr ? std::optional(*text) : std::nullopt);
    ++page.size;
  }

  static bool IsKey(const std::string& key) {
    for (const char* known : {json_key::kName, json_key::kCompany, json_key::kType, json_key::kSystems,
                              json_key::kCodes, json_key::kDescription}) {
      if (key == known) return true;
    }
    return false;
  }

  // A game's members, told in the order of their names as a JSON object keeps them, then its
  // fields in the record's order. A member given twice counts as its last value.
  void FinishGame() {
    if (const auto name = members_.find(json_key::kName); name != members_.end() && name->second.kind == Member::Kind::kString) {
      label_ += " (";
      label_ += Quoted(name->second.text);
      label_ += ")";
    }
    const std::size_t problemsBefore = problems_.size();
    for (const auto& [key, value] : members_) {
      if (!IsKey(key)) Problem(label_, "has a member " + Quoted(key) + ", which a game does not have");
    }
    GameRecord record{};
    Field(json_key::kName, "name", record.Name);
    UpcaseText(record.Name);
    Field(json_key::kCompany, "company", record.Company);
    Field(json_key::kType, "type", record.GameType);
    Field(json_key::kSystems, "systems", record.Systems);
    Page(json_key::kCodes, "codes", record.Codes);
    Page(json_key::kDescription, "description", record.Description);
    // A listing with problems is not imported: its later games need no room on the disk.
    if (problems_.size() == problemsBefore && problemsBefore == 0) games_.push_back({record.Name, Spool().Add(record)});
  }

  // A missing member stands for an empty field.
  void Field(const char* key, const std::string& what, Line78& line) {
    const auto member = members_.find(key);
    if (member == members_.end()) return;
    if (member->second.kind != Member::Kind::kString) return Problem(label_, what + " is not a string");
    Store(member->second.text, what, line);
  }

  void Page(const char* key, const std::string& what, TextPage& page) {
    const auto member = members_.find(key);
    if (member == members_.end()) return;
    if (member->second.kind != Member::Kind::kArray) return Problem(label_, what + " is not an array of lines");
    if (member->second.size > kPageLines) {
      return Problem(label_, what + " has " + std::to_string(member->second.size) + " lines, more than the " +
                                 std::to_string(kPageLines) + " of a page");
    }
    for (std::size_t i = 0; i < member->second.lines.size(); ++i) {
      const std::string line = what + " line " + std::to_string(i + 1);
      if (!member->second.lines[i]) {
        Problem(label_, line + " is not a string");
        continue;
      }
      Store(*member->second.lines[i], line, page.lines[i]);
    }
  }

  void Store(const std::string& utf8, const std::string& what, Line78& line) {
    const std::optional<std::string> stored = Utf8ToField(utf8);
    if (!stored) return Problem(label_, what + " holds a character that code page 437 has no form for");
    if (stored->size() > kLineCapacity) {
      return Problem(label_, what + " has " + std::to_string(stored->size()) + " characters, more than " +
                                 std::to_string(kLineCapacity));
    }
    line.Assign(*stored);
  }

  void Problem(const std::string& game, const std::string& what) { problems_.push_back(game + ": " + what); }

  std::string spoolFolder_;
  std::optional<GameSpool> spool_;
  std::vector<SpooledGame> games_;
  std::vector<std::string> problems_;
  std::optional<std::string> syntaxError_;
  bool isArray_ = false;
  Level level_ = Level::kTop;
  int skipped_ = 0;  // open values being skipped
  std::size_t gameNumber_ = 0;
  std::string label_;  // "game 3 (\"DOOM\")"
  std::string key_;
  std::map<std::string, Member> members_;
};

// The games whose names are taken, as problems.
std::vector<std::string> TakenNameProblems(RecordReader& collection, const std::vector<SpooledGame>& games) {
  std::vector<std::string> problems;
  const std::vector<Taken> taken = TakenNames(collection, games);
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (taken[i] == Taken::kNo) continue;
    problems.push_back("a game named " + Quoted(FieldToUtf8(games[i].name.Text())) + " is " +
                       (taken[i] == Taken::kByTheCollection ? "in the collection already" : "in the listing twice"));
  }
  return problems;
}

// A collection of no bytes, or none at all, is the only one a plain import may make anew.
bool HoldsBytes(const CollectionPlace& place) {
  const RecordReader collection(place.gameFile, RecordReader::Missing::kIsEmpty);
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
    listing.Read(in);
  } else {
    FileBuffer file(options.json);
    std::istream stream(&file);
    listing.Read(stream);
  }
  std::vector<std::string> problems = listing.Problems();
  if (!problems.empty()) return Refuse(problems, err);
  std::vector<SpooledGame>& games = listing.Games();
  SortByName(games);
  CollectionChange change(place, err);
  if (!options.merge && !options.replace && HoldsBytes(place)) {
    Tell(err) << Quoted(place.gameFile) << " is not empty: add --merge to add the listing's games to those it "
              << "holds, or --replace to replace them; nothing was imported.\n";
    return tool_exit::kProblems;
  }
  if (!options.merge) {
    if (static_cast<std::int64_t>(games.size()) > kMostGames) {
      return Refuse({TooManyGames(static_cast<std::int64_t>(games.size()))}, err);
    }
    change.Write(RecordsOf(listing.Spool(), games));
    return tool_exit::kSuccess;
  }
  RecordReader collection(place.gameFile, RecordReader::Missing::kIsEmpty);
  collection.RequireWholeRecords();
  const std::int64_t total = collection.Count() + static_cast<std::int64_t>(games.size());
  if (total > kMostGames) problems.push_back(TooManyGames(total));
  for (std::string& problem : TakenNameProblems(collection, games)) problems.push_back(std::move(problem));
  if (!problems.empty()) return Refuse(problems, err);
  collection.Rewind();
  change.Write(MergedRecords(collection, listing.Spool(), games));
  return tool_exit::kSuccess;
}

}  // namespace cheatfolio
