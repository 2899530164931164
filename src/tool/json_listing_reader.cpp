/*
 * Sorts the parser's events into the members of one game at a time. Read runs the parser with this
 * reader as its handler; plain values go to Scalar, opening and closing brackets to Open and
 * Close. These share level_, skipped_ and member_, which tell where an event belongs, so a value
 * lands in the member that the Key before it chose. The slots of members_ are reused from game to
 * game, and Close has FinishGame use them before the next game overwrites them.
 */
#include "tool/json_listing_reader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace cheatfolio {

void ListingReader::Read(ListingStream& in) {
  rapidjson::Reader reader;
  const rapidjson::ParseResult result =
      reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(in, *this);
  // Asked first, because a listing the stream cut short also looks like a parse error to the
  // reader.
  if (in.Stopped() != ListingStream::Stop::kNo) {
    Problem(WhereStopped(in));
  } else if (result.IsError()) {
    // The reader's own words ("Invalid value."), and where it stopped.
    std::string words = loneSurrogate_ ? "Half of a surrogate pair in a string." : rapidjson::GetParseError_En(result.Code());
    if (words.ends_with('.')) words.pop_back();
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
    // Replaces the problems gathered so far, so the untold count starts over too.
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

bool ListingReader::String(const char* text, rapidjson::SizeType length, bool) {
  return !HoldsLoneSurrogate({text, length}) && Scalar(std::string_view(text, length));
}

// Returning false makes the parser stop with an error, which Read then words through
// loneSurrogate_.
bool ListingReader::Key(const char* name, rapidjson::SizeType length, bool) {
  if (HoldsLoneSurrogate({name, length})) return false;
  if (skipped_ == 0 && level_ == Level::kGame) {
    expectingValue_ = true;
    key_.assign(name, length);
    member_ = MemberOf(key_);
    if (member_ == kMemberCount) unknown_.insert(key_);
  }
  return true;
}

// U+D7FF is ED 9F BF and U+DC00 is ED B0 80, so a second byte from A0 up marks a surrogate. ED is
// never a continuation byte in UTF-8, so each one found starts a character.
bool ListingReader::HoldsLoneSurrogate(std::string_view text) {
  for (std::size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1)) {
    if (at + 1 < text.size() && static_cast<std::uint8_t>(text[at + 1]) >= 0xA0) {
      loneSurrogate_ = true;
      return true;
    }
  }
  return false;
}

std::size_t ListingReader::MemberOf(const std::string& key) {
  for (std::size_t i = 0; i < kMemberCount; ++i) {
    if (key == kMembers[i].key) return i;
  }
  return kMemberCount;
}

bool ListingReader::Scalar(std::optional<std::string_view> text) {
  if (skipped_ > 0) return true;
  switch (level_) {
    case Level::kTop:
      break;
    case Level::kList:
      Problem(StartGame(), "is not a JSON object");
      break;
    case Level::kGame:
      // Cleared only once the value is read, so that WhereStopped can tell an overlong value from
      // an overlong key.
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

bool ListingReader::Open(bool object) {
  if (skipped_ > 0) {
    ++skipped_;
    return true;
  }
  switch (level_) {
    case Level::kTop:
      isArray_ = !object;
      // Skipping the whole top-level object keeps its members from being taken for games.
      if (object) ++skipped_;
      level_ = Level::kList;
      break;
    case Level::kList:
      label_ = StartGame();
      if (object) {
        // Resetting the kind is enough: what an earlier game left in a slot is not looked at while
        // it is missing.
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

// Undoes one Open: skipped values are counted down first, so level_ moves only for brackets that
// had set it.
bool ListingReader::Close() {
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

void ListingReader::Keep(std::string_view utf8, FieldValue& value) {
  value.isString = true;
  value.line = {};
  value.stored = Utf8ToLine(utf8, value.line);
}

// Counts lines past the page as well but keeps none of them: for 30 lines size ends at 30, which
// Page reports.
void ListingReader::AddLine(std::optional<std::string_view> text) {
  Member& page = members_[member_];
  if (page.size < kPageLines) {
    FieldValue& line = page.lines[page.size];
    line.isString = false;
    if (text) Keep(*text, line);
  }
  ++page.size;
}

}  // namespace cheatfolio
