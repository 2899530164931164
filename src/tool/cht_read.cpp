// Reading a cheat file. The rules, as the files that front-ends write and users edit need them;
// the reader keeps whatever can be kept, tells the user what it could not read, and refuses only
// a file that yields no cheat at all:
//
// - Lines end in LF, CR LF or CR alone; a byte order mark at the very start is skipped. Blanks
//   (spaces and tabs) around a line do not count. Blank lines, and lines whose first character
//   is "#", are comments.
// - Every other line is `key = value`. A line without "=", with nothing before it, or with a key
//   that holds a blank or a quote is skipped, with a note (a trailing "EOF", a pasted header, a
//   stray tail of a value).
// - A value that starts with a quote ends at a quote. There is no escape inside: when the line
//   ends in a quote, the value runs to that last quote, quotes inside included
//   ("Max "L""); otherwise to the first quote that only blanks or a "#" comment follow; otherwise
//   to the last quote, and the text behind it is left out with a note. A value whose quote is not
//   closed on its line goes on over the next lines (closed by the same rules); each line break,
//   with the blanks around it, becomes one blank (none next to a "+" of a code list), and blank
//   lines inside vanish. Such a value may not swallow a line that is plainly the next key of the
//   file ("cheat3_desc = ...", "cheats = ..."), nor run past the end of the file: then it ends
//   there, with a note at the line where it opened.
// - A value without quotes is the rest of the line (`cheat0_enable = false`); a number may be
//   followed by a "#" comment (`cheats = 3 # note`).
// - Keys are matched without regard to case and may come in any order. "cheats" holds the count;
//   "cheatK_desc" and "cheatK_code" hold cheat K's texts; "cheatK_address", "cheatK_value" and
//   the keys that say how the front-end applies them (cht_address.h, which names them all, the
//   handler and rumble keys among them) are read as the front-end reads them, and a value it
//   reads otherwise than it is written (a minus sign, a word, a number too large) is noted;
//   every other key (cheatK_enable, keys of other programs) is read past and carries nothing. A key given
//   again for the same cheat (or a second count) is left out with a note: the first stands. A
//   count that is not a whole number and a cheat number too large to hold are left out with a
//   note too.
// - The cheats are those numbers that have a description, a code or an address key that the
//   front-end reads as other than missing, in the order of their numbers; a number with only other keys holds nothing to keep. A description
//   without a code, or the reverse, is a cheat all the same (files use such entries as headings).
// - "cheats = N" is the count the front-end goes by, but the importer takes every cheat the file
//   holds: a missing count is fine, and one that disagrees with the cheat numbers the keys name
//   (a cheat added or removed by hand, a file cut short) is only told as a note, since no cheat
//   is lost by it.
// - Entities are decoded in descriptions and codes (see cht_entities.h); a name HTML does not
//   have is noted.
// - Each kind of note is told once per file, at the first line it concerns, with how many more
//   lines it holds for.
// - A file that yields no cheat and has a line that could not be read (a file of another format)
//   is refused, at that line.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/quoted_name.h"
#include "tool/cht_address.h"
#include "tool/cht_entities.h"
#include "tool/cht_game.h"
#include "tool/cht_lines.h"
#include "tool/cht_text.h"

namespace cheatfolio {

namespace {

// A key as a note names it: as it stands, or quoted and cut where it is long.
std::string ShownKey(const std::string& key) { return key.size() <= kMostQuotedCharacters ? key : QuotedStart(key); }

// The key of a memory-address cheat named `name` ("value"), or nothing.
const AddressKey* AddressKeyNamed(std::string_view name) {
  for (const AddressKey& key : AddressKeys()) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

struct CheatFields {
  std::optional<std::string> description;
  std::optional<std::string> code;
  AddressFields address;
  std::map<std::string, std::size_t> lines;  // the line of each key given, by its lower-cased name
};

// A note of one kind, told at its first line.
struct Note {
  std::string sentence;  // without its full stop
  std::size_t lastLine = 0;
  std::size_t more = 0;  // further lines it holds for
};

class ChtReader {
 public:
  explicit ChtReader(std::string_view text) : lines_(SplitLines(text)) {}

  ChtFile Read() {
    for (std::size_t index = 0; index < lines_.size(); ++index) ReadEntry(index);
    Collect();
    return std::move(file_);
  }

 private:
  // Reads the line at `index`, and the lines a value runs over (moving `index` past them).
  void ReadEntry(std::size_t& index) {
    const std::size_t number = index + 1;
    const std::string_view line = Trimmed(lines_[index]);
    if (line.empty() || line.front() == '#') return;
    const auto key = KeyOf(line);
    if (!key) return Skip(number, "is neither a comment nor \"key = value\"");
    if (key->empty()) return Skip(number, "has no key before \"=\"");
    if (std::any_of(key->begin(), key->end(), [](char c) { return IsBlank(c) || c == '"'; })) {
      return Skip(number, "has a key that holds a blank or a quote");
    }
    std::string_view rest = Trimmed(line.substr(line.find('=') + 1));
    if (!rest.starts_with('"')) return Store(*key, std::string(rest), number);
    rest.remove_prefix(1);
    if (const Closing closing = FindClosing(rest); closing.quote != std::string_view::npos) {
      if (closing.textLeftOut) LeftOutAfterQuote(number);
      return Store(*key, std::string(rest.substr(0, closing.quote)), number);
    }
    std::vector<std::string_view> pieces{rest};
    for (++index; index < lines_.size(); ++index) {
      const std::string_view next = lines_[index];
      if (IsCheatKeyLine(next)) break;
      const Closing closing = FindClosing(next);
      if (closing.quote == std::string_view::npos) {
        pieces.push_back(next);
        continue;
      }
      if (closing.textLeftOut) LeftOutAfterQuote(index + 1);
      pieces.push_back(next.substr(0, closing.quote));
      return Store(*key, JoinPieces(pieces), number);
    }
    --index;  // the line that ended the value is read on its own
    Tell("unclosed", number, "Line " + std::to_string(number) + " opens a quoted value that is never closed; it is read to line " +
             std::to_string(index + 1));
    Store(*key, JoinPieces(pieces), number);
  }

  void Store(std::string_view key, std::string value, std::size_t number) {
    const std::string lowered = Lowered(key);
    if (lowered == kCountKey) {
      if (countLine_ != 0) return Repeated(lowered, countLine_, number);
      countLine_ = number;
      count_ = WholeNumber<std::size_t>(WithoutComment(value));
      if (!count_) Tell("count", number, "Line " + std::to_string(number) + " gives a number of cheats that is not a whole number, which is left out");
      return;
    }
    const auto cheatKey = SplitCheatKey(lowered);
    if (!cheatKey) return;
    const auto cheatNumber = WholeNumber<std::uint64_t>(cheatKey->number);
    if (!cheatNumber) return Skip(number, "names a cheat by a number too large to hold");
    numbers_.insert(*cheatNumber);
    const std::string name(cheatKey->name);
    const AddressKey* address = AddressKeyNamed(name);
    if (name != "desc" && name != "code" && address == nullptr) return;
    CheatFields& cheat = cheats_[*cheatNumber];
    if (const auto given = cheat.lines.find(name); given != cheat.lines.end()) {
      return Repeated(lowered, given->second, number);
    }
    cheat.lines[name] = number;
    if (address != nullptr) {
      const std::string_view text = WithoutComment(value);
      const FrontEndNumber read = ReadFrontEndNumber(text, address->name == "big_endian");
      cheat.address.*(address->field) = read.number;
      if (!read.plain) {
        Tell("number", number, "Line " + std::to_string(number) + " gives " + QuotedStart(lowered) + " as " +
                                   QuotedStart(text) + ", which the front-end reads as " +
                                   std::to_string(cheat.address.*(address->field)) + "; it is imported so");
      }
      return;
    }
    std::vector<std::string> unknown;
    (name == "desc" ? cheat.description : cheat.code) = DecodeEntities(value, &unknown);
    for (const std::string& entity : unknown) {
      Tell("entity", number, "Line " + std::to_string(number) + " holds " + QuotedName(entity) +
                                 ", which HTML does not name; it stays as written");
    }
  }

  void Repeated(const std::string& key, std::size_t first, std::size_t number) {
    Tell("repeated", number, "Line " + std::to_string(number) + " gives " + ShownKey(key) + " again, which line " +
                                 std::to_string(first) + " gave; the first stands");
  }

  void LeftOutAfterQuote(std::size_t number) {
    Tell("after quote", number, "Line " + std::to_string(number) + " has text after the closing quote, which is left out");
  }

  // A line that is not read: a note, and the reason a file without cheats is refused.
  void Skip(std::size_t number, const std::string& why) {
    if (firstSkipped_ == 0) {
      firstSkipped_ = number;
      skippedBecause_ = "the line " + why;
    }
    Tell("skipped " + why, number, "Line " + std::to_string(number) + " " + why + " and is skipped");
  }

  void Tell(const std::string& kind, std::size_t number, std::string sentence) {
    const auto [it, added] = noteIndex_.try_emplace(kind, notes_.size());
    if (added) {
      notes_.push_back({std::move(sentence), number, 0});
    } else if (Note& note = notes_[it->second]; note.lastLine != number) {
      note.lastLine = number;
      ++note.more;
    }
  }

  void Collect() {
    for (auto& [cheatNumber, fields] : cheats_) {
      if (!fields.description && !fields.code && !HoldsAddress(fields.address)) continue;
      file_.cheats.push_back({fields.description.value_or(""), fields.code.value_or(""), fields.address});
    }
    if (count_ && *count_ != numbers_.size()) {
      std::string note = "Line ";
      note += std::to_string(countLine_);
      note += " says the file holds ";
      note += std::to_string(*count_);
      note += *count_ == 1 ? " cheat" : " cheats";
      note += ", but it holds ";
      note += std::to_string(numbers_.size());
      note += "; every cheat found is imported";
      notes_.push_back({std::move(note), countLine_, 0});
    }
    if (file_.cheats.empty() && firstSkipped_ != 0) {
      file_ = ChtFile{};
      file_.badLine = firstSkipped_;
      file_.problem = skippedBecause_ + ", and the file holds no cheat";
      return;
    }
    for (const Note& note : notes_) {
      std::string sentence = note.sentence;
      if (note.more > 0) sentence += " (" + std::to_string(note.more) + (note.more == 1 ? " more line alike)" : " more lines alike)");
      file_.notes.push_back(sentence + ".");
    }
  }

  std::vector<std::string_view> lines_;
  ChtFile file_;
  std::map<std::uint64_t, CheatFields> cheats_;
  // Every cheat number that any key names, for comparing with the count.
  std::set<std::uint64_t> numbers_;
  std::optional<std::size_t> count_;
  std::size_t countLine_ = 0;
  std::size_t firstSkipped_ = 0;
  std::string skippedBecause_;
  std::vector<Note> notes_;
  std::map<std::string, std::size_t> noteIndex_;
};

}  // namespace

ChtFile ReadChtText(std::string_view text) { return ChtReader(text).Read(); }

}  // namespace cheatfolio
