// The reading of a JSON listing of games for import (import_json.cpp), as the handler of the
// parser's events (RapidJSON's reader): the events follow where in the listing the parser is and
// keep each game's members as they come (json_listing_reader.cpp); once a game is read its
// members are checked and its record spooled, and the problems are told in words of their own
// (json_listing_checks.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/rapidjson.h>

#include "db/game_record.h"
#include "tool/field_text.h"
#include "tool/game_spool.h"
#include "tool/json_fields.h"
#include "tool/json_listing_stream.h"

namespace cheatfolio {

// The games of a listing, spooled in the listing's order, or what keeps it from being imported,
// one sentence a problem: every problem, not only the first (up to kMostProblemsTold), except that
// a listing that is not JSON is told by that alone, and that a string too long for any field or a
// nesting too deep ends the reading where it is met.
class ListingReader {
 public:
  explicit ListingReader(std::string spoolFolder) : spoolFolder_(std::move(spoolFolder)) {}

  void Read(ListingStream& in);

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
  bool String(const char* text, rapidjson::SizeType length, bool);
  bool Key(const char* name, rapidjson::SizeType length, bool);
  bool StartObject() { return Open(true); }
  bool StartArray() { return Open(false); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  // Where the parser is: outside the listing, in its array, in a game, in a page of a game.
  enum class Level { kTop, kList, kGame, kPage };

  // The problems told one by one; past them only how many more there are.
  static constexpr std::size_t kMostProblemsTold = 1000;

  // The members of a game that the record has, in the record's order, and what the problems call
  // them.
  struct KnownMember {
    const char* key;
    const char* what;
  };
  static constexpr KnownMember kMembers[] = {{json_key::kName, "name"},       {json_key::kCompany, "company"},
                                             {json_key::kType, "type"},       {json_key::kSystems, "systems"},
                                             {json_key::kCodes, "codes"},     {json_key::kDescription, "description"}};
  static constexpr std::size_t kMemberCount = std::size(kMembers);
  static constexpr std::size_t kNameMember = 0;
  static constexpr std::size_t kFirstPage = 4;  // codes, then description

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

  // The reader checks the listing's own bytes as UTF-8, and a surrogate pair written as two
  // escapes, but turns a lone second half of a pair ("\udc00") into the bytes of a surrogate,
  // which is no character: such a listing is not JSON (RFC 8259 strings are characters).
  bool HoldsLoneSurrogate(std::string_view text);

  static std::size_t MemberOf(const std::string& key);

  bool Scalar(std::optional<std::string_view> text = std::nullopt);

  bool Open(bool object);

  bool Close();

  std::string StartGame() { return "game " + std::to_string(++gameNumber_); }

  static void Keep(std::string_view utf8, FieldValue& value);

  void AddLine(std::optional<std::string_view> text);

  // "game 3", with the game's name where it has one so far.
  std::string Label() const;

  // A game's members, told in the order of their names as a JSON object keeps them, then its
  // fields in the record's order. A member given twice counts as its last value.
  void FinishGame();

  // A missing member stands for an empty field.
  void Field(std::size_t index, Line78& line);

  void Page(std::size_t index, TextPage& page);

  void Store(const FieldValue& value, const std::string& what, Line78& line);

  // What ended the reading early, and where.
  std::string WhereStopped(const ListingStream& in) const;

  void Problem(std::string what);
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

}  // namespace cheatfolio
