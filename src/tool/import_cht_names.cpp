// How import-cht names the games it makes: every name free, continuation games whose names no
// other game's could be cut to, names told apart within the line ("NAME~2"), and with --rename
// another name for one that is taken (import_cht.h).
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/game_record.h"
#include "tool/cht_game.h"
#include "tool/import_cht.h"

namespace cheatfolio {

namespace {

// Room a new name keeps for its number and brackets: " (" and ")" around the systems, " (99999)".
constexpr std::size_t kRenameRoom = 12;
// The longest part suffix, " (32767/32767)": a name no longer than a line less this is never cut
// when a part suffix is added to it.
constexpr std::size_t kLongestPartSuffix = 14;
// The most other names tried for one game before it is left out.
constexpr int kMostTries = 99999;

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

}  // namespace

void ChtImport::NameGames() {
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

ChtImport::Found ChtImport::ClashOf(std::size_t index, const Line78& first) const {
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

std::optional<Line78> ChtImport::NameOfCandidate(std::size_t index) {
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

void ChtImport::Claim(const Line78& name, std::size_t index) {
  const std::string text(name.Text());
  importNames_.emplace(text, index);
  AddCutKeys(text);
}

void ChtImport::AddSplitKeyOfPart(std::string_view name) {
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

void ChtImport::AddCutKeys(std::string_view name) {
  for (std::size_t size = PartSuffix(2, 2).size(); size <= kLongestPartSuffix; ++size) {
    if (const auto key = CutKey(name, size)) cutKeys_.insert(*key);
  }
}

}  // namespace cheatfolio
