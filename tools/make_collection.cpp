// Builds a "Game.dat" from a text listing of games (see sample/games.txt for the format).
// Usage: make_collection LISTING GAME_DAT
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "db/game_record.h"

namespace {

using cheatfolio::GameRecord;
using cheatfolio::kLineCapacity;
using cheatfolio::kPageLines;

// An empty error means the listing was read to its end. Otherwise games holds only what was read
// up to the bad line, unsorted.
struct Listing {
  std::vector<GameRecord> games;
  std::string error;
};

// A text shorter than the prefix simply compares unequal, so short lines need no check of their
// own.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Reads line by line, filling the game added last, and stops at the first error, which names its
// line.
Listing ReadListing(std::istream& in) {
  Listing listing;
  enum class Section { kNone, kCodes, kDescription } section = Section::kNone;
  // Index of the next free line of the current page. Each page heading sets it back to 0, so a
  // heading repeated within a game overwrites that page from its first line.
  std::size_t pageLine = 0;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    listing.error = "line " + std::to_string(number) + ": " + why;
    return listing;
  };
  // The length is checked before anything is assigned, so a text that is too long leaves the
  // target as it was.
  auto field = [&](cheatfolio::Line78& target, const std::string& text) {
    if (text.size() > kLineCapacity) return false;
    target.Assign(text);
    return true;
  };
  while (std::getline(in, line)) {
    ++number;
    // Blank lines are skipped even within a page; an empty page line has to be written as "|".
    if (line.empty() || line[0] == '#') continue;
    if (StartsWith(line, "game: ")) {
      listing.games.push_back(GameRecord{});
      section = Section::kNone;
      if (!field(listing.games.back().Name, line.substr(6))) return fail("name too long");
      cheatfolio::UpcaseText(listing.games.back().Name);
      continue;
    }
    if (listing.games.empty()) return fail("text before the first game");
    GameRecord& game = listing.games.back();
    bool ok = true;
    if (StartsWith(line, "company: ")) {
      ok = field(game.Company, line.substr(9));
    } else if (StartsWith(line, "type: ")) {
      ok = field(game.GameType, line.substr(6));
    } else if (StartsWith(line, "systems: ")) {
      ok = field(game.Systems, line.substr(9));
    } else if (line == "codes:") {
      section = Section::kCodes;
      pageLine = 0;
    } else if (line == "description:") {
      section = Section::kDescription;
      pageLine = 0;
    } else if (line == "|" || StartsWith(line, "| ")) {
      if (section == Section::kNone) return fail("page line outside a page");
      // Checked before the index is used: after 25 lines pageLine is 25, one past the last, and
      // another line is refused.
      if (pageLine == kPageLines) return fail("more than 25 page lines");
      cheatfolio::TextPage& page = section == Section::kCodes ? game.Codes : game.Description;
      // "| IDDQD" stores "IDDQD", while "|" and "| " both store an empty line.
      ok = field(page.lines[pageLine++], line.size() > 2 ? line.substr(2) : "");
    } else {
      return fail("not understood: " + line);
    }
    if (!ok) return fail("longer than 78 characters");
  }
  // The file is kept in name order; games of equal name keep the listing's order.
  std::stable_sort(listing.games.begin(), listing.games.end(), [](const GameRecord& a, const GameRecord& b) {
    return cheatfolio::CompareNames(a.Name, b.Name) == cheatfolio::Order::kLess;
  });
  return listing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_collection LISTING GAME_DAT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_collection: cannot read " << argv[1] << "\n";
    return 1;
  }
  const Listing listing = ReadListing(in);
  // Checked before the output is opened, so a faulty listing does not empty an existing
  // collection.
  if (!listing.error.empty()) {
    std::cerr << "make_collection: " << argv[1] << ", " << listing.error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  for (const GameRecord& game : listing.games) {
    // Records are written as they lie in memory, one after another with no header, so any change
    // to GameRecord's layout changes the file format.
    out.write(reinterpret_cast<const char*>(&game), sizeof game);
  }
  if (!out) {
    std::cerr << "make_collection: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
