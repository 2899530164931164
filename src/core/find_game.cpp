/*
 * Finds a game by name and leaves its record in the program state. ScanForName reads the game file
 * from its start until a name matches; failing that, PickNearest shows a list in which Enter
 * settles the position. FindGame then reads the record at that position. Scan and reread share
 * state.GameFile and state.CurrentGame, so each opens and closes the file itself.
 */
#include "core/find_game.h"

#include "core/list_view.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {


bool Greater(const Line78& a, const Line78& b) { return CompareNames(a, b) == Order::kGreater; }

// The picker's keys: Enter picks, letters and the four moves move; every other key, Esc, the
// help keys and the Alt chords included, is ignored.
void ActOnPickerKey(ProgramState& state, PickerView& picker, ListKey key, RecordNumber& position) {
  if (key.code == kEnterKey) {
    position = picker.Selected;
  } else if (key.code >= 'A' && key.code <= 'Z') {
    JumpToLetter(state, picker, key.code);
  } else if (key.code == 0) {
    MoveForKey(state, picker, key.scan);
  }
}

}  // namespace

FoundGame FindGame(ProgramState& state, Line78 name) {
  const FoundGame result = ScanForName(state, name);
  if (result.found) {
    // After a pick, CurrentGame may hold another record, since the scan read on to the end of the
    // file.
    OpenRecordFile(state.GameFile);
    SeekRecord(state.GameFile, result.position);
    ReadRecord(state.GameFile, state.CurrentGame);
    CloseRecordFile(state.GameFile);
  }
  return result;
}

FoundGame ScanForName(ProgramState& state, Line78 name) {
  OpenRecordFile(state.GameFile);
  RecordNumber position = -1;
  ReadRecord(state.GameFile, state.CurrentGame);
  // A copy, because each ReadRecord below overwrites CurrentGame.
  Line78 candidate = state.CurrentGame.Name;
  RecordNumber candidatePosition = 0;
  CloseRecordFile(state.GameFile);
  OpenRecordFile(state.GameFile);
  bool done = false;
  bool found = false;
  while (!done && !AtEndOfFile(state.GameFile)) {
    ReadRecord(state.GameFile, state.CurrentGame);
    ++position;
    const Line78& current = state.CurrentGame.Name;
    if (SameName(name, current)) {
      done = true;
      found = true;
    }
    // Holds at most once, as name is then no longer greater than candidate: for D among A, C, E, F
    // it takes E, position 2, and passes over F.
    if (Greater(current, name) && Greater(name, candidate)) {
      candidate = current;
      candidatePosition = position;
    }
  }
  CloseRecordFile(state.GameFile);
  if (!done) {
    position = candidatePosition;
    PickNearest(state, position);
    found = true;
  }
  return {found, position};
}

void PickNearest(ProgramState& state, RecordNumber& position) {
  PickerView picker;
  StartList(state, picker);
  for (RecordNumber i = 0; i < position; ++i) MoveDown(state, picker);
  FillRows(state, picker);
  picker.Redraw = true;
  RunList(state, picker, [&](ListKey key) {
    // Only Enter changes position.
    ActOnPickerKey(state, picker, key, position);
    return key.code == kEnterKey;
  });
  CloseRecordFile(state.GameFile);
}

}  // namespace cheatfolio
