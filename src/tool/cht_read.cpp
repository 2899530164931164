// Reading a cheat file. The rules, as the files that front-ends write and users edit need them:
//
// - Lines end in LF or CR LF; a byte order mark at the very start is skipped. Blanks (spaces and
//   tabs) around a line do not count. Blank lines, and lines whose first character is "#", are
//   comments.
// - Every other line is `key = value`. A line without "=", with nothing before it, or with a key
//   that holds a blank or a quote cannot be read.
// - A value that starts with a quote runs to the next quote: there is no escape inside, a quote in
//   a description is written "&quot;". After the closing quote only blanks or a "#" comment may
//   follow. A value whose quote is not closed on its line goes on over the next lines; each line
//   break, with the blanks around it, becomes one blank (none next to a "+" of a code list), and
//   blank lines inside vanish. Such a
//   value may not swallow a line that is plainly the next key of the file ("cheat3_desc = ...",
//   "cheats = ..."), nor run to the end of the file: then its quote is never closed, and that is
//   told at the line where it opened.
// - A value without quotes is the rest of the line (`cheat0_enable = false`).
// - Keys are matched without regard to case and may come in any order. "cheats" holds the count;
//   "cheatK_desc" and "cheatK_code" hold cheat K's texts; every other key (cheatK_enable,
//   cheatK_address, cheatK_handler, cheatK_rumble_..., keys of other programs) is read past and
//   carries nothing. A count that is not a whole number, a cheat number too large to hold, and a
//   count, description or code given twice cannot be read: which of the two was meant is unknown.
// - The cheats are those numbers that have a description or a code, in the order of their
//   numbers; a number with only other keys holds nothing to keep. A description without a code,
//   or the reverse, is a cheat all the same (files use such entries as headings).
// - "cheats = N" is the count the front-end goes by, but the importer takes every cheat the file
//   holds: a missing count is fine, and one that disagrees with the cheat numbers the keys name
//   (a cheat added or removed by hand, a file cut short) is only told as a note, since no cheat
//   is lost by it.
// - Entities are decoded in descriptions and codes (see cht_entities.h).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tool/cht_entities.h"
#include "tool/cht_game.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCountKey = "cheats";
constexpr std::string_view kCheatPrefix = "cheat";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The file's lines without their line ends, the first numbered 1 at index 0.
std::vector<std::string_view> SplitLines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

template <typename Number>
std::optional<Number> WholeNumber(std::string_view digits) {
  Number value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// What may follow a closing quote: nothing but blanks and a comment.
bool OnlyCommentAfter(std::string_view rest) {
  rest = Trimmed(rest);
  return rest.empty() || rest.front() == '#';
}

// The key of a line that reads as `key = ...`, or nothing.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trimmed(line.substr(0, equals));
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A lower-cased key of a cheat, "cheat12_desc", taken apart: "12" and "desc".
struct CheatKey {
  std::string_view number;
  std::string_view name;
};

std::optional<CheatKey> SplitCheatKey(std::string_view lowered) {
  if (!lowered.starts_with(kCheatPrefix)) return std::nullopt;
  lowered.remove_prefix(kCheatPrefix.size());
  const std::size_t underscore = lowered.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const CheatKey key{lowered.substr(0, underscore), lowered.substr(underscore + 1)};
  if (!AllDigits(key.number) || key.name.empty()) return std::nullopt;
  return key;
}

// A line that is plainly one of the file's own keys, as opposed to text inside a value.
bool IsCheatKeyLine(std::string_view line) {
  const auto key = KeyOf(Trimmed(line));
  if (!key) return false;
  const std::string lowered = Lowered(*key);
  return lowered == kCountKey || SplitCheatKey(lowered).has_value();
}

// The pieces of a value that ran over several lines, joined by one blank each.
std::string JoinPieces(const std::vector<std::string_view>& pieces) {
  std::string joined;
  for (const std::string_view piece : pieces) {
    const std::string_view trimmed = Trimmed(piece);
    if (trimmed.empty()) continue;
    // Codes joined by "+" are one code list whichever side of the break the "+" stands on.
    if (!joined.empty() && !joined.ends_with('+') && !trimmed.starts_with('+')) joined += ' ';
    joined += trimmed;
  }
  return joined;
}

struct Field {
  std::optional<std::string> text;
  std::size_t line = 0;
};

struct CheatFields {
  Field description;
  Field code;
};

class ChtReader {
 public:
  explicit ChtReader(std::string_view text) : lines_(SplitLines(text)) {}

  ChtFile Read() {
    for (std::size_t index = 0; index < lines_.size(); ++index) {
      if (!ReadEntry(index)) return std::move(file_);
    }
    Collect();
    return std::move(file_);
  }

 private:
  // Reads the line at `index`, and the lines a value runs over (moving `index` past them).
  bool ReadEntry(std::size_t& index) {
    const std::size_t number = index + 1;
    const std::string_view line = Trimmed(lines_[index]);
    if (line.empty() || line.front() == '#') return true;
    const auto key = KeyOf(line);
    if (!key) return Fail(number, "the line is neither a comment nor \"key = value\"");
    if (key->empty()) return Fail(number, "there is no key before \"=\"");
    if (std::any_of(key->begin(), key->end(), [](char c) { return IsBlank(c) || c == '"'; })) {
      return Fail(number, "the key holds a blank or a quote");
    }
    std::string_view rest = Trimmed(line.substr(line.find('=') + 1));
    if (!rest.starts_with('"')) return Store(*key, std::string(rest), number);
    rest.remove_prefix(1);
    const std::size_t close = rest.find('"');
    if (close != std::string_view::npos) {
      if (!OnlyCommentAfter(rest.substr(close + 1))) return Fail(number, "text follows the closing quote");
      return Store(*key, std::string(rest.substr(0, close)), number);
    }
    std::vector<std::string_view> pieces{rest};
    for (++index; index < lines_.size(); ++index) {
      const std::string_view next = lines_[index];
      if (IsCheatKeyLine(next)) break;
      const std::size_t end = next.find('"');
      if (end == std::string_view::npos) {
        pieces.push_back(next);
        continue;
      }
      if (!OnlyCommentAfter(next.substr(end + 1))) {
        std::string problem = "text follows the closing quote of the value that opens on line ";
        problem += std::to_string(number);
        return Fail(index + 1, problem);
      }
      pieces.push_back(next.substr(0, end));
      return Store(*key, JoinPieces(pieces), number);
    }
    return Fail(number, "a quoted value is never closed");
  }

  bool Store(std::string_view key, std::string value, std::size_t number) {
    const std::string lowered = Lowered(key);
    if (lowered == kCountKey) {
      if (countLine_ != 0) return Repeated(lowered, countLine_, number);
      count_ = WholeNumber<std::size_t>(value);
      if (!count_) return Fail(number, "the number of cheats is not a whole number");
      countLine_ = number;
      return true;
    }
    const auto cheatKey = SplitCheatKey(lowered);
    if (!cheatKey) return true;
    const auto cheatNumber = WholeNumber<std::uint64_t>(cheatKey->number);
    if (!cheatNumber) return Fail(number, "the cheat's number is too large");
    numbers_.insert(*cheatNumber);
    if (cheatKey->name != "desc" && cheatKey->name != "code") return true;
    CheatFields& cheat = cheats_[*cheatNumber];
    Field& field = cheatKey->name == "desc" ? cheat.description : cheat.code;
    if (field.text) return Repeated(lowered, field.line, number);
    field.text = DecodeEntities(value);
    field.line = number;
    return true;
  }

  bool Repeated(const std::string& key, std::size_t first, std::size_t number) {
    std::string problem = key;
    problem += " was already given on line ";
    problem += std::to_string(first);
    return Fail(number, problem);
  }

  bool Fail(std::size_t number, std::string problem) {
    file_ = ChtFile{};
    file_.badLine = number;
    file_.problem = std::move(problem);
    return false;
  }

  void Collect() {
    for (auto& [cheatNumber, fields] : cheats_) {
      file_.cheats.push_back({fields.description.text.value_or(""), fields.code.text.value_or("")});
    }
    if (count_ && *count_ != numbers_.size()) {
      std::string note = "Line ";
      note += std::to_string(countLine_);
      note += " says the file holds ";
      note += std::to_string(*count_);
      note += *count_ == 1 ? " cheat" : " cheats";
      note += ", but it holds ";
      note += std::to_string(numbers_.size());
      note += "; every cheat found is imported.";
      file_.notes.push_back(std::move(note));
    }
  }

  std::vector<std::string_view> lines_;
  ChtFile file_;
  std::map<std::uint64_t, CheatFields> cheats_;
  // Every cheat number that any key names, for comparing with the count.
  std::set<std::uint64_t> numbers_;
  std::optional<std::size_t> count_;
  std::size_t countLine_ = 0;
};

}  // namespace

ChtFile ReadChtText(std::string_view text) { return ChtReader(text).Read(); }

}  // namespace cheatfolio
