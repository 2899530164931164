// A lookup by name or by first letter answers from the index of names (collection/name_index.h),
// but it stands for a pass over GameFile from its first record: the pass reads record after
// record into CurrentGame and stops at the first one that answers or, finding none, at the end of
// the file. The screens built on such passes (the letter jump, the lookup by name, the add flow's
// duplicate check) leave GameFile and CurrentGame as the pass would, through this one adapter:
// CurrentGame holds the record read last and GameFile stands just behind it.
#pragma once

#include <cstdint>
#include <optional>

#include "session/program_state.h"
#include "collection/name_index.h"

namespace cheatfolio {

class GameFileScan {
 public:
  // GameFile is open on the collection's file, at any position. Takes the index of its names,
  // made now unless it holds the names of the file as it is (a failed read ends the program).
  explicit GameFileScan(ProgramState& state) : state_(state), names_(state.collection.Names()) {}

  // The passes: each ends at the first record, in file order, that answers, and gives its
  // number, or with none ends at the end of the file. The name is used before the pass reads
  // anything, so CurrentGame's own Name may be passed.
  // The first record named exactly `name`.
  std::optional<RecordNumber> StopAtFirstNamed(const Line78& name) { return StopAt(names_.FirstNamed(name)); }
  // The first record whose name begins with `letter` or a later character (an empty name never
  // does).
  std::optional<RecordNumber> StopAtFirstFrom(std::uint8_t letter) { return StopAt(names_.FirstFrom(letter)); }

  // The index, for lookups that stand for no pass of their own (they read nothing).
  const NameIndex& Names() const { return names_; }

 private:
  // Reads into CurrentGame the record the pass would have read last: the one `found` names, or
  // with none the last whole record, or, where a partial record ends the file, that one, which
  // ends the program with code 100 as the pass does when it reaches it; in an empty file
  // nothing. Gives `found`.
  std::optional<RecordNumber> StopAt(std::optional<RecordNumber> found);

  ProgramState& state_;
  const NameIndex& names_;
};

// The end of a pass over GameFile (open) whose last read was record `last`, for a pass made of
// records looked at elsewhere (the search's, in the read-ahead) as for the lookups': reads that
// record into CurrentGame and leaves GameFile behind it.
void EndPassAt(ProgramState& state, RecordNumber last);

}  // namespace cheatfolio
