/*
 * Answers a letter jump and a name lookup by reading GameFile record by record, and puts the
 * result of either that pass or the program's own routine into one line of text. A caller runs
 * AfterJump or AfterLookup once with `byScan` and once without, and compares the two strings. Both
 * routes work on the ProgramState given and overwrite its CurrentGame. Failures become text as
 * well, so the routes must also fail alike.
 */
#include "support/scan_reference.h"

#include <functional>
#include <string_view>

#include "db/failure.h"
#include "screen/pc_keys.h"

namespace cheatfolio::testing {

namespace {

bool Greater(const Line78& a, const Line78& b) { return CompareNames(a, b) == Order::kGreater; }

// Covers every byte of the record, so a wrong game of the same name is likely to show. std::hash
// promises equal results only within one run of a program, so these texts are not for storing.
std::string Fingerprint(const GameRecord& record) {
  const std::string_view bytes(reinterpret_cast<const char*>(&record), kRecordSize);
  return std::string(record.Name.Text()) + " #" + std::to_string(std::hash<std::string_view>{}(bytes) % 100000);
}

// `work`'s own text, or how the failure rule ended it.
std::string Outcome(const std::function<std::string()>& work) {
  try {
    return work();
  } catch (const FileFailure& failure) {
    return "ends with code " + std::to_string(failure.Code()) + " on " + failure.FileName() + " (operation " +
           std::to_string(static_cast<int>(failure.Op())) + ")";
  }
}

}  // namespace

void ScanToLetter(ProgramState& state, ListState& list, std::uint8_t letter) {
  list.Selected = 0;
  list.CursorRow = 1;
  list.Redraw = true;
  OpenRecordFile(state.GameFile);
  while (!AtEndOfFile(state.GameFile)) {
    ReadRecord(state.GameFile, state.CurrentGame);
    const Line78& name = state.CurrentGame.Name;
    // An empty name has no first character to compare, so such a game is passed over like a
    // smaller one. On a break GameFile stays open just behind the record that stopped the pass.
    if (!name.Empty() && name.chars[0] >= letter) break;
    MoveDown(state, list);
  }
}

// `name` is a copy because each read overwrites CurrentGame, which the caller's name may come
// from.
FoundGame ScanForNameAlone(ProgramState& state, Line78 name) {
  OpenRecordFile(state.GameFile);
  RecordNumber position = -1;
  // Record 0 is read before any check for the end, so an empty file gets as far as this read. The
  // file is then opened again so that the pass covers record 0 too.
  ReadRecord(state.GameFile, state.CurrentGame);
  Line78 candidate = state.CurrentGame.Name;
  RecordNumber candidatePosition = 0;
  CloseRecordFile(state.GameFile);
  OpenRecordFile(state.GameFile);
  bool done = false;
  while (!done && !AtEndOfFile(state.GameFile)) {
    ReadRecord(state.GameFile, state.CurrentGame);
    ++position;
    const Line78& current = state.CurrentGame.Name;
    done = SameName(name, current);
    // Looking for C in B, D, F: the candidate starts as B, becomes D at position 1, and stays
    // there at F because C is not above D. Looking for A keeps record 0.
    if (Greater(current, name) && Greater(name, candidate)) {
      candidate = current;
      candidatePosition = position;
    }
  }
  CloseRecordFile(state.GameFile);
  return {done, done ? position : candidatePosition};
}

std::string AfterJump(ProgramState& state, std::uint8_t letter, bool byScan) {
  return Outcome([&] {
    ListView list;
    // Cleared so that the text shows whether the jump itself asked for a redraw.
    list.Redraw = false;
    if (byScan) {
      ScanToLetter(state, list, letter);
    } else {
      JumpToLetter(state, list, letter);
    }
    std::string text = "selected " + std::to_string(list.Selected) + " on row " + std::to_string(list.CursorRow) +
                       (list.Redraw ? ", redrawn" : "") + ", CurrentGame " + Fingerprint(state.CurrentGame);
    if (state.GameFile.IsOpen()) text += ", GameFile at " + std::to_string(RecordPosition(state.GameFile));
    return text;
  });
}

std::string AfterLookup(ProgramState& state, HeadlessTerminal& terminal, const Line78& name, bool byScan) {
  return Outcome([&] {
    FoundGame found;
    bool picked = false;
    if (byScan) {
      found = ScanForNameAlone(state, name);
      picked = !found.found;
      // The pass may have read beyond the candidate, so the chosen record is read again to put it
      // in CurrentGame.
      OpenRecordFile(state.GameFile);
      SeekRecord(state.GameFile, found.position);
      ReadRecord(state.GameFile, state.CurrentGame);
      CloseRecordFile(state.GameFile);
    } else {
      // Queued before the count, so a picker that reads it leaves fewer keys than `keys`.
      // `terminal` must be the one the picker reads from.
      terminal.Key(keys::kEnter);
      const std::size_t keys = terminal.KeysLeft();
      // The Enter that no picker read is taken back, also when the lookup ends the program.
      const auto takeBackEnter = [&] {
        if (terminal.KeysLeft() == keys) terminal.ReadKey();
      };
      try {
        found = FindGame(state, name);
      } catch (...) {
        takeBackEnter();
        throw;
      }
      // Has to be settled before the Enter is taken back, which lowers the count as well.
      picked = terminal.KeysLeft() < keys;
      takeBackEnter();
    }
    return "record " + std::to_string(found.position) + (picked ? " picked" : " matched") + ", CurrentGame " +
           Fingerprint(state.CurrentGame) + (state.GameFile.IsOpen() ? ", GameFile open" : "");
  });
}

}  // namespace cheatfolio::testing
