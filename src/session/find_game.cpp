#include "session/find_game.h"

#include "session/list_view.h"
#include "session/game_file_scan.h"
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
    OpenRecordFile(state.GameFile);
    SeekRecord(state.GameFile, result.position);
    ReadRecord(state.GameFile, state.CurrentGame);
    CloseRecordFile(state.GameFile);
  }
  return result;
}

// The first candidate is record 0's name, replaced by the first name, in file order, above the
// sought one only while it lies below it: once above, it stays.
FoundGame ScanForName(ProgramState& state, Line78 name) {
  OpenRecordFile(state.GameFile);
  // Record 0 first: a file without one whole record ends the program here, as it must.
  ReadRecord(state.GameFile, state.CurrentGame);
  const Line78 first = state.CurrentGame.Name;
  GameFileScan scan(state);
  const std::optional<RecordNumber> matched = scan.StopAtFirstNamed(name);
  const std::optional<RecordNumber> above = scan.Names().FirstAbove(name);
  CloseRecordFile(state.GameFile);
  if (matched) return {true, *matched};
  RecordNumber position = Greater(name, first) && above ? *above : 0;
  PickNearest(state, position);
  return {true, position};
}

void PickNearest(ProgramState& state, RecordNumber& position) {
  PickerView picker;
  StartList(state, picker);
  MoveDownFromTop(state, picker, position);
  FillRows(state, picker);
  picker.Redraw = true;
  RunList(state, picker, [&](ListKey key) {
    ActOnPickerKey(state, picker, key, position);
    return key.code == kEnterKey;
  });
  CloseRecordFile(state.GameFile);
}

}  // namespace cheatfolio
