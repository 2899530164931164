// The checks of each game of a JSON listing once the parser has read it, its record spooled when
// it passes them, and the words of the listing's problems (json_listing_reader.h).
#include <algorithm>
#include <string>
#include <string_view>

#include "base/quoted_name.h"
#include "codepage/utf8.h"
#include "tool/json_listing_reader.h"

namespace cheatfolio {

namespace {

// The first 80 characters of a name from the listing, quoted, then "..." where it goes on (after
// the closing quote, where QuotedStart puts its ellipsis before it).
std::string QuotedListingStart(std::string_view utf8) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < utf8.size() && characters < kMostQuotedCharacters; ++characters) {
    end += std::max<std::size_t>(1, DecodeUtf8InWholeText(utf8.substr(end)).length);
  }
  if (end >= utf8.size()) return QuotedName(utf8);
  return QuotedName(utf8.substr(0, end)) + "...";
}

}  // namespace

std::string ListingReader::Label() const {
  std::string label = "game " + std::to_string(gameNumber_);
  if (members_[kNameMember].kind == Member::Kind::kString) label += " (" + QuotedListingStart(name_) + ")";
  return label;
}

void ListingReader::FinishGame() {
  label_ = Label();
  const std::size_t problemsBefore = problems_.size() + untold_;
  for (const std::string& key : unknown_) {
    Problem(label_, "has a member " + QuotedListingStart(key) + ", which a game does not have");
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

void ListingReader::Field(std::size_t index, Line78& line) {
  const Member& member = members_[index];
  if (member.kind == Member::Kind::kMissing) return;
  const std::string what = kMembers[index].what;
  if (member.kind != Member::Kind::kString) return Problem(label_, what + " is not a string");
  Store(member.text, what, line);
}

void ListingReader::Page(std::size_t index, TextPage& page) {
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

void ListingReader::Store(const FieldValue& value, const std::string& what, Line78& line) {
  if (value.stored.unstorable) return Problem(label_, what + " holds a character that code page 437 has no form for");
  if (value.stored.characters > kLineCapacity) {
    return Problem(label_, what + " has " + std::to_string(value.stored.characters) + " characters, more than " +
                               std::to_string(kLineCapacity));
  }
  line = value.line;
}

std::string ListingReader::WhereStopped(const ListingStream& in) const {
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

void ListingReader::Problem(std::string what) {
  if (problems_.size() < kMostProblemsTold) {
    problems_.push_back(std::move(what));
  } else {
    ++untold_;
  }
}

}  // namespace cheatfolio
