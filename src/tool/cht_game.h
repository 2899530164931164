// Games made from the cheat files that emulator front-ends share: plain text with "cheats = N",
// then per cheat "cheatK_desc" and "cheatK_code" (codes joined by "+"), and in files of newer
// front-ends further keys per cheat, which carry nothing for a collection.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/game_record.h"
#include "tool/cht_address.h"

namespace cheatfolio {

// One cheat, its texts as UTF-8 with HTML entities ("&amp;") decoded, and the keys of a
// memory-address cheat as the front-end reads them (all missing for a plain code).
struct ChtCheat {
  ChtCheat() = default;
  ChtCheat(std::string description_, std::string code_, AddressFields address_ = {})
      : description(std::move(description_)), code(std::move(code_)), address(address_) {}

  std::string description;
  std::string code;
  AddressFields address;
};

// A cheat file read, with what the user should be told about it, or the line that keeps it from
// being imported and why.
struct ChtFile {
  std::vector<ChtCheat> cheats;
  std::size_t badLine = 0;  // counted from 1; 0 when the file was read
  std::string problem;      // plain words, e.g. "the line is neither a comment nor ..."
  // One plain sentence for each kind of note, at the first line it concerns: lines skipped, keys
  // given twice, a "cheats = N" that disagrees with the cheats the file holds, names that HTML
  // does not have.
  std::vector<std::string> notes;
};

ChtFile ReadChtText(std::string_view text);

struct ChtLayout {
  // Cheats that do not fit on the two pages go on to continuation games, "NAME (2/5)" and so on,
  // rather than being left out.
  bool split = false;
  // Every cheat left out, or stored with "?", named in the report; otherwise the first three.
  bool verbose = false;
};

// A game made of one cheat file, and what the user must be told about it, one plain sentence
// per line. The cheats are named in it as the file wrote them, quoted, with control characters
// escaped: the lines can be printed as they are.
struct ChtGame {
  // The game, and its continuation games when the layout splits it, in order; every part has the
  // first one's systems.
  std::vector<GameRecord> parts;
  // "N of M cheats did not fit: ..." when cheats were left out, else empty.
  std::string overflow;
  // The name cut to 78 characters, characters stored as "?".
  std::vector<std::string> report;
};

// The game `name` (UTF-8: the file name without its extension; upper-cased and cut to 78
// characters here) with `systems` as its Systems: each cheat "DESCRIPTION: CODE" on the codes
// page, wrapped at word or "+" boundaries to 78 characters with its continuation lines indented,
// continuing on the description page when the codes page is full (and, split, on the pages of
// the continuation games). Every byte behind a length is 0.
ChtGame MakeChtGame(std::string_view name, std::string_view systems, const std::vector<ChtCheat>& cheats,
                    const ChtLayout& layout = {});

// `base` followed by `suffix` (ASCII), `base` cut so that both fit into a line.
Line78 NameWithSuffix(const Line78& base, std::string_view suffix);

// The suffix of continuation game `part` of `parts` (counted from 1): " (2/5)".
std::string PartSuffix(std::size_t part, std::size_t parts);

}  // namespace cheatfolio
