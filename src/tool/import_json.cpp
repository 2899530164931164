// import: a collection from its JSON form, replacing the collection or added to it. The listing is
// read as a stream of parser events (RapidJSON's reader), one game at a time: each game's record
// goes to the spool (game_spool.h) as soon as it is read, so that neither the listing nor its
// records are ever held in memory whole. What the reading holds is bounded whatever the listing:
// a string longer than any field can hold, or values nested deeper than any listing of games, end
// the reading where they are met, before the parser has gathered them.
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <istream>
#include <optional>
#include <ostream>
#include <set>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "codepage/utf8.h"
#include "db/failure.h"
#include "base/quoted_name.h"
#include "base/system_calls.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/game_spool.h"
#include "tool/json_fields.h"
#include "tool/merge.h"

namespace cheatfolio {

namespace {

// A field's 78 characters written in the longest JSON form a storable character has (the escape
// \uXXXX, 6 bytes); a string of more bytes than that has more characters than a field holds.
constexpr std::size_t kLongestString = kLineCapacity * 6;
// A listing nests three deep (the array of games, a game, a page); deeper values are never
// imported, and a bound keeps the parser's own stack small.
constexpr int kDeepest = 100;
// The problems told one by one; past them only how many more there are.
constexpr std::size_t kMostProblemsTold = 1000;
// How much of a name from the listing a refusal quotes.
constexpr std::size_t kQuotedCharacters = 80;

// The first 80 characters of a name from the listing, quoted, then "..." where it goes on.
std::string QuotedStart(std::string_view utf8) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < utf8.size() && characters < kQuotedCharacters; ++characters) {
    end += std::max<std::size_t>(1, DecodeUtf8InWholeText(utf8.substr(end)).length);
  }
  if (end >= utf8.size()) return Quoted(utf8);
  return Quoted(utf8.substr(0, end)) + "...";
}

// The listing's bytes as RapidJSON's reader takes them, a buffer at a time, from a file (through
// the system-call seam; read, not pread: it may be a pipe, /dev/stdin, a process substitution)
// or from standard input. It follows the strings and the nesting as the bytes go by, and ends
// the listing early (as if it ended there, which the reader then reports) where a string grows
// past kLongestString or the nesting past kDeepest.
class ListingStream {
 public:
  using Ch = char;
  enum class Stop { kNo, kLongString, kTooDeep };

  explicit ListingStream(const std::string& path)
      : path_(path), file_(Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0)) {
    StopOnOsError(file_.Get() < 0, path_, FileOp::kOpen);
    Fill();
  }
  explicit ListingStream(std::istream& in) : file_(-1), in_(&in) { Fill(); }

  Ch Peek() const { return *current_; }
  Ch Take() {
    const Ch c = *current_;
    Follow(c);
    if (current_ < last_) {
      ++current_;
    } else if (!ended_) {
      Fill();
    }
    return c;
  }
  std::size_t Tell() const { return before_ + static_cast<std::size_t>(current_ - buffer_.data()); }
  // A reader never writes into its stream.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

  Stop Stopped() const { return stop_; }
  // Where the byte the reading stopped at is (the next one to take), counted from 1.
  std::size_t Line() const { return line_; }
  std::size_t Column() const { return Tell() - lineStart_ + 1; }

 private:
  void Follow(Ch c) {
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
        return;
      }
      if (++stringBytes_ > kLongestString) End(Stop::kLongString);
    } else if (c == '"') {
      inString_ = true;
      stringBytes_ = 0;
    } else if (c == '[' || c == '{') {
      if (++depth_ > kDeepest) End(Stop::kTooDeep);
    } else if (c == ']' || c == '}') {
      --depth_;
    } else if (c == '\n') {
      ++line_;
      lineStart_ = Tell() + 1;
    }
  }

  // The listing ends at the byte being taken, where Line and Column point.
  void End(Stop why) {
    stop_ = why;
    before_ = Tell();
    SetEnd();
  }

  void SetEnd() {
    ended_ = true;
    filled_ = 0;
    buffer_[0] = '\0';
    current_ = last_ = buffer_.data();
  }

  void Fill() {
    before_ += filled_;
    std::size_t n = 0;
    if (in_ != nullptr) {
      in_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
      n = static_cast<std::size_t>(in_->gcount());
    } else {
      const ssize_t got = Sys().read(file_.Get(), buffer_.data(), buffer_.size());
      StopOnOsError(got < 0, path_, FileOp::kRead);
      n = static_cast<std::size_t>(got);
    }
    if (n == 0) return SetEnd();
    filled_ = n;
    current_ = buffer_.data();
    last_ = buffer_.data() + n - 1;
  }

  std::string path_;
  Descriptor file_;
  std::istream* in_ = nullptr;
  std::array<Ch, 1 << 16> buffer_{};
  Ch* current_ = buffer_.data();
  Ch* last_ = buffer_.data();  // the buffer's last byte, or its end mark ('\0') once the listing ends
  std::size_t filled_ = 0;     // the bytes in the buffer
  std::size_t before_ = 0;     // the listing's bytes before them
  bool ended_ = false;
  Stop stop_ = Stop::kNo;
  bool inString_ = false;
  bool escaped_ = false;
  std::size_t stringBytes_ = 0;
  int depth_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
};

// The members of a game that the record has, in the record's order, and what the problems call
// them.
struct KnownMember {
  const char* key;
  const char* what;
};
constexpr KnownMember kMembers[] = {{json_key::kName, "name"},       {json_key::kCompany, "company"},
                                    {json_key::kType, "type"},       {json_key::kSystems, "systems"},
                                    {json_key::kCodes, "codes"},     {json_key::kDescription, "description"}};
constexpr std::size_t kMemberCount = std::size(kMembers);
constexpr std::size_t kNameMember = 0;
constexpr std::size_t kFirstPage = 4;  // codes, then description

// A string of the listing as a field stores it.
struct FieldValue {
  bool isString = false;
  Line78 line{};
  StoredText stored;
};

// One member of a game as the listing gave it (the last value where it was given twice): a
// string, an array (whose first 25 elements are kept, each a string or not) or any other value.
struct Member {
  enum class Kind { kMissing, kString, kArray, kOther };
  Kind kind = Kind::kMissing;
  FieldValue text;
  std::array<FieldValue, kPageLines> lines;
  std::size_t size = 0;  // the array's elements
};

// The games of a listing, spooled in the listing's order, or what keeps it from being imported,
// one sentence a problem: every problem, not only the first (up to kMostProblemsTold), except that
// a listing that is not JSON is told by that alone, and that a string too long for any field or a
// nesting too deep ends the reading where it is met.
class ListingReader {
 public:
  explicit ListingReader(std::string spoolFolder) : spoolFolder_(std::move(spoolFolder)) {}

  void Read(ListingStream& in) {
    rapidjson::Reader reader;
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(in, *this);
    if (in.Stopped() != ListingStream::Stop::kNo) {
      Problem(WhereStopped(in));
    } else if (result.IsError()) {
      // The reader's own words ("Invalid value."), and where it stopped.
      std::string words = loneSurrogate_ ? "Half of a surrogate pair in a string." : rapidjson::GetParseError_En(result.Code());
      if (words.ends_with('.')) words.pop_back();
      if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
      problems_ = {"the listing is not valid JSON: " + words + " at line " + std::to_string(in.Line()) + ", column " +
                   std::to_string(in.Column())};
      untold_ = 0;
    } else if (!isArray_) {
      problems_.insert(problems_.begin(), "the listing is not a JSON array of games");
    }
    if (untold_ > 0) {
      problems_.push_back(std::to_string(untold_) + (untold_ == 1 ? " more problem is" : " more problems are") +
                          " not told");
    }
  }

  const std::vector<std::string>& Problems() const { return problems_; }
  std::vector<SpooledGame>& Games() { return games_; }
  // All the games the listing holds, also those past a full collection, which are only counted.
  std::int64_t GameCount() const { return gameCount_; }
  // Holds the games' records once there is one.
  GameSpool& Spool() { return spool_ ? *spool_ : spool_.emplace(spoolFolder_); }

  // The parser's events. A value inside a value that is not looked into is skipped whole.
  bool Null() { return Scalar(); }
  bool Bool(bool) { return Scalar(); }
  bool Int(int) { return Scalar(); }
  bool Uint(unsigned) { return Scalar(); }
  bool Int64(std::int64_t) { return Scalar(); }
  bool Uint64(std::uint64_t) { return Scalar(); }
  bool Double(double) { return Scalar(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Scalar(); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return !HoldsLoneSurrogate({text, length}) && Scalar(std::string_view(text, length));
  }
  bool Key(const char* name, rapidjson::SizeType length, bool) {
    if (HoldsLoneSurrogate({name, length})) return false;
    if (skipped_ == 0 && level_ == Level::kGame) {
      expectingValue_ = true;
      key_.assign(name, length);
      member_ = MemberOf(key_);
      if (member_ == kMemberCount) unknown_.insert(key_);
    }
    return true;
  }
  bool StartObject() { return Open(true); }
  bool StartArray() { return Open(false); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  // Where the parser is: outside the listing, in its array, in a game, in a page of a game.
  enum class Level { kTop, kList, kGame, kPage };

  // The reader checks the listing's own bytes as UTF-8, and a surrogate pair written as two
  // escapes, but turns a lone second half of a pair ("\udc00") into the bytes of a surrogate,
  // which is no character: such a listing is not JSON (RFC 8259 strings are characters).
  bool HoldsLoneSurrogate(std::string_view text) {
    for (std::size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1)) {
      if (at + 1 < text.size() && static_cast<std::uint8_t>(text[at + 1]) >= 0xA0) {
        loneSurrogate_ = true;
        return true;
      }
    }
    return false;
  }

  static std::size_t MemberOf(const std::string& key) {
    for (std::size_t i = 0; i < kMemberCount; ++i) {
      if (key == kMembers[i].key) return i;
    }
    return kMemberCount;
  }

  bool Scalar(std::optional<std::string_view> text = std::nullopt) {
    if (skipped_ > 0) return true;
    switch (level_) {
      case Level::kTop:
        break;
      case Level::kList:
        Problem(StartGame(), "is not a JSON object");
        break;
      case Level::kGame:
        expectingValue_ = false;
        if (member_ < kMemberCount) {
          Member& member = members_[member_];
          member.kind = text ? Member::Kind::kString : Member::Kind::kOther;
          if (text) Keep(*text, member.text);
          if (member_ == kNameMember && text) name_.assign(*text);
        }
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
          for (Member& member : members_) member.kind = Member::Kind::kMissing;
          unknown_.clear();
          member_ = kMemberCount;
          level_ = Level::kGame;
        } else {
          Problem(label_, "is not a JSON object");
          ++skipped_;
        }
        break;
      case Level::kGame:
        expectingValue_ = false;
        if (member_ < kMemberCount) {
          Member& member = members_[member_];
          member.kind = object ? Member::Kind::kOther : Member::Kind::kArray;
          member.size = 0;
        }
        // Only a page's lines are looked into.
        if (!object && member_ >= kFirstPage && member_ < kMemberCount) {
          level_ = Level::kPage;
        } else {
          ++skipped_;
        }
        break;
      case Level::kPage:
        AddLine(std::nullopt);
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

  static void Keep(std::string_view utf8, FieldValue& value) {
    value.isString = true;
    value.line = {};
    value.stored = Utf8ToLine(utf8, value.line);
  }

  void AddLine(std::optional<std::string_view> text) {
    Member& page = members_[member_];
    if (page.size < kPageLines) {
      FieldValue& line = page.lines[page.size];
      line.isString = false;
      if (text) Keep(*text, line);
    }
    ++page.size;
  }

  // "game 3", with the game's name where it has one so far.
  std::string Label() const {
    std::string label = "game " + std::to_string(gameNumber_);
    if (members_[kNameMember].kind == Member::Kind::kString) label += " (" + QuotedStart(name_) + ")";
    return label;
  }

  // A game's members, told in the order of their names as a JSON object keeps them, then its
  // fields in the record's order. A member given twice counts as its last value.
  void FinishGame() {
    label_ = Label();
    const std::size_t problemsBefore = problems_.size() + untold_;
    for (const std::string& key : unknown_) {
      Problem(label_, "has a member " + QuotedStart(key) + ", which a game does not have");
    }
    GameRecord record{};
    Line78* const fields[] = {&record.Name, &record.Company, &record.GameType, &record.Systems};
    for (std::size_t i = 0; i < kFirstPage; ++i) Field(i, *fields[i]);
    UpcaseText(record.Name);
    Page(kFirstPage, record.Codes);
    Page(kFirstPage + 1, record.Description);
    ++gameCount_;
    // A listing with problems is not imported: its later games need no room on the disk; nor
    // do those past a full collection, which is refused for their number.
    if (problemsBefore == 0 && problems_.size() + untold_ == 0 && gameCount_ <= kMostGames) {
      games_.push_back({record.Name, Spool().Add(record)});
    }
  }

  // A missing member stands for an empty field.
  void Field(std::size_t index, Line78& line) {
    const Member& member = members_[index];
    if (member.kind == Member::Kind::kMissing) return;
    const std::string what = kMembers[index].what;
    if (member.kind != Member::Kind::kString) return Problem(label_, what + " is not a string");
    Store(member.text, what, line);
  }

  void Page(std::size_t index, TextPage& page) {
    const Member& member = members_[index];
    if (member.kind == Member::Kind::kMissing) return;
    const std::string what = kMembers[index].what;
    if (member.kind != Member::Kind::kArray) return Problem(label_, what + " is not an array of lines");
    if (member.size > kPageLines) {
      return Problem(label_, what + " has " + std::to_string(member.size) + " lines, more than the " +
                                 std::to_string(kPageLines) + " of a page");
    }
    for (std::size_t i = 0; i < member.size; ++i) {
      const std::string line = what + " line " + std::to_string(i + 1);
      if (!member.lines[i].isString) {
        Problem(label_, line + " is not a string");
        continue;
      }
      Store(member.lines[i], line, page.lines[i]);
    }
  }

  void Store(const FieldValue& value, const std::string& what, Line78& line) {
    if (value.stored.unstorable) return Problem(label_, what + " holds a character that code page 437 has no form for");
    if (value.stored.characters > kLineCapacity) {
      return Problem(label_, what + " has " + std::to_string(value.stored.characters) + " characters, more than " +
                                 std::to_string(kLineCapacity));
    }
    line = value.line;
  }

  // What ended the reading early, and where.
  std::string WhereStopped(const ListingStream& in) const {
    const std::string at = " (line " + std::to_string(in.Line()) + ", column " + std::to_string(in.Column()) + ")";
    if (in.Stopped() == ListingStream::Stop::kTooDeep) {
      return "the listing nests its values more than " + std::to_string(kDeepest) + " deep" + at +
             ", where a listing of games nests them 3 deep";
    }
    const std::string more = " has more than " + std::to_string(kLineCapacity) + " characters" + at;
    if (skipped_ == 0 && level_ == Level::kGame && member_ < kMemberCount && expectingValue_) {
      return Label() + ": " + kMembers[member_].what + more;
    }
    if (skipped_ == 0 && level_ == Level::kPage) {
      return Label() + ": " + kMembers[member_].what + " line " + std::to_string(members_[member_].size + 1) + more;
    }
    std::string where = "the listing";
    if (level_ == Level::kList) where = "game " + std::to_string(gameNumber_ + 1);
    if (level_ == Level::kGame || level_ == Level::kPage) where = Label();
    return where + ": a string" + more + ", longer than any field can hold";
  }

  void Problem(std::string what) {
    if (problems_.size() < kMostProblemsTold) {
      problems_.push_back(std::move(what));
    } else {
      ++untold_;
    }
  }
  void Problem(const std::string& game, const std::string& what) { Problem(game + ": " + what); }

  std::string spoolFolder_;
  std::optional<GameSpool> spool_;
  std::vector<SpooledGame> games_;
  std::int64_t gameCount_ = 0;
  std::vector<std::string> problems_;
  std::size_t untold_ = 0;  // problems past kMostProblemsTold
  bool isArray_ = false;
  Level level_ = Level::kTop;
  int skipped_ = 0;  // open values being skipped
  std::size_t gameNumber_ = 0;
  std::string label_;  // "game 3 (\"DOOM\")"
  std::string key_;
  std::size_t member_ = kMemberCount;  // the member of key_; kMemberCount for one a game lacks
  bool expectingValue_ = false;
  bool loneSurrogate_ = false;
  std::array<Member, kMemberCount> members_;
  std::set<std::string> unknown_;  // the members a game lacks, in the order of their names
  std::string name_;               // the name's UTF-8, as the listing gave it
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
  if (!options.merge && !options.replace && HoldsBytes(place)) {
    Tell(err) << Quoted(place.gameFile) << " is not empty: add --merge to add the listing's games to those it "
              << "holds, or --replace to replace them; nothing was imported.\n";
    return tool_exit::kProblems;
  }
  if (!options.merge) {
    if (listing.GameCount() > kMostGames) return Refuse({TooManyGames(listing.GameCount())}, err);
    change.Write(RecordsOf(listing.Spool(), games));
    return tool_exit::kSuccess;
  }
  RecordReader collection(place.gameFile, RecordReader::Missing::kIsEmpty);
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
