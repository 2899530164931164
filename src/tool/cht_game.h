// Games made from the cheat files that emulator front-ends share: plain text with "cheats = N",
// then per cheat "cheatK_desc" and "cheatK_code" (codes joined by "+"), and in files of newer
// front-ends further keys per cheat, which carry nothing for a collection.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/game_record.h"

namespace cheatfolio {

// One cheat, its texts as UTF-8 with HTML entities ("&amp;") decoded.
struct ChtCheat {
  std::string description;
  std::string code;
};

// A cheat file read whole, or the first line that could not be read and why.
struct ChtFile {
  std::vector<ChtCheat> cheats;
  std::size_t badLine = 0;  // counted from 1; 0 when the file was read
  std::string problem;      // plain words, e.g. "a quoted value is never closed"
  // What the user should be told about a file that was read, one plain sentence each: so far
  // only a "cheats = N" that disagrees with the cheats the file holds.
  std::vector<std::string> notes;
};

ChtFile ReadChtText(std::string_view text);

// A game made of one cheat file, and what the user must be told about it, one plain sentence
// per line: the cheats that did not fit, characters stored as "?". The cheats are named in it as
// the file wrote them, quoted, with control characters escaped: the lines can be printed as
// they are.
struct ChtGame {
  GameRecord record;
  std::vector<std::string> report;
};

// The game `name` (UTF-8: the file name without its extension; upper-cased and cut to 78
// characters here) with `systems` as its Systems: each cheat "DESCRIPTION: CODE" on the codes
// page, wrapped at word or "+" boundaries to 78 characters, continuing on the description page
// when the codes page is full. Every byte behind a length is 0.
ChtGame MakeChtGame(std::string_view name, std::string_view systems,
                    const std::vector<ChtCheat>& cheats);

}  // namespace cheatfolio
