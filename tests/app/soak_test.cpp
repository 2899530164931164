// A soak of the whole program: cheatfolio from its title screen on, on the headless console, in a
// scratch folder, driven by seeded random keys that reach every screen (the list, the help box,
// the information screen, the viewer, printing, the add, edit and delete flows with their
// prompts, editors, boxes and questions). Whenever the program ends it is started again on the
// same folder, until the key budget is spent.
//
// Whenever the program asks for a key the collection is at rest, and the soak checks it: whole
// records, names in order, every length at most 78, the scratch file empty, no stray file, at most
// one game gone and one come since the last key, a printout of 65 lines; and, when the list is
// showing, that its rows are consecutive games of the file with at most one red cursor row
// among them, the cursor hidden, and the cursor on the record and row it stood on unless the
// key moved it.
//
// CHEATFOLIO_SOAK_SEED runs that seed alone, CHEATFOLIO_SOAK_KEYS sets the keys per seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "db/failure.h"
#include "screen/furniture.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"
#include "support/recording.h"
#include "support/screen_text.h"

namespace cheatfolio {
namespace {

using testing::MakeGame;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WriteGameFile;

constexpr const char* kPrintout = "printout.txt";
constexpr std::size_t kKeysShownOnFailure = 20;

// What the program is waiting in when it asks for a key, told by the console's window and the
// screen: each has its own mix of keys.
enum class Waiting { kTitle, kList, kHelpBox, kConfirmBox, kInfo, kViewer, kEditor, kLineInput, kQuestion, kOther };

const char* NameOf(Waiting waiting) {
  switch (waiting) {
    case Waiting::kTitle: return "title";
    case Waiting::kList: return "list";
    case Waiting::kHelpBox: return "help box";
    case Waiting::kConfirmBox: return "confirm box";
    case Waiting::kInfo: return "information screen";
    case Waiting::kViewer: return "viewer";
    case Waiting::kEditor: return "editor";
    case Waiting::kLineInput: return "line input";
    case Waiting::kQuestion: return "question";
    case Waiting::kOther: return "other";
  }
  return "?";
}

constexpr TextWindow kKeyCellWindow{1, 25, 1, 25};
constexpr TextWindow kWorkWindow{2, 2, 79, 23};
constexpr TextWindow kTitleWindow{2, 6, 79, 12};
constexpr TextWindow kAddInputWindow{2, 2, 79, 11};
constexpr TextWindow kEditInputWindow{2, 2, 79, 14};
constexpr std::uint8_t kBoxCorner = 0xDA;
constexpr std::uint8_t kFrameCorner = 0xC8;  // the double frame's bottom left

bool BoxAt(const ScreenImage& screen, int column, int row) {
  const Cell& cell = screen.At(column, row);
  return cell.ch == kBoxCorner && cell.bg == colour::kLightGrey;
}

bool RowHas(const ScreenImage& screen, int row, std::string_view text) {
  std::string chars;
  for (int column = 1; column <= kScreenColumns; ++column) chars += static_cast<char>(screen.At(column, row).ch);
  return chars.find(text) != std::string::npos;
}

Waiting Classify(const TextWindow& window, const ScreenImage& screen) {
  if (window == kKeyCellWindow) {
    if (BoxAt(screen, 25, 8)) return Waiting::kHelpBox;
    if (BoxAt(screen, 25, 10)) return Waiting::kConfirmBox;
    if (screen.At(1, 24).ch == kFrameCorner) return Waiting::kList;
    if (RowHas(screen, 5, "(C) View the codes")) return Waiting::kInfo;
    return Waiting::kOther;
  }
  if (window == kWorkWindow) return screen.cursorVisible ? Waiting::kEditor : Waiting::kViewer;
  if (window == kTitleWindow) return Waiting::kTitle;
  if (window == kAddInputWindow || window == kEditInputWindow) return Waiting::kLineInput;
  return Waiting::kQuestion;  // the message box and the fanfare box
}

std::string KeyName(const KeyEvent& key) {
  static const std::map<std::uint8_t, std::string> kScanNames = {
      {scan::kAltA, "Alt-A"}, {scan::kAltE, "Alt-E"}, {scan::kAltD, "Alt-D"}, {scan::kAltH, "Alt-H"},
      {scan::kF1, "F1"},      {scan::kF10, "F10"},    {scan::kHome, "Home"},  {scan::kUp, "Up"},
      {scan::kPgUp, "PgUp"},  {scan::kLeft, "Left"},  {scan::kRight, "Right"}, {scan::kEnd, "End"},
      {scan::kDown, "Down"},  {scan::kPgDn, "PgDn"},  {scan::kDel, "Del"}};
  switch (key.kind) {
    case KeyEvent::Kind::kBreak:
      return "Ctrl-C";
    case KeyEvent::Kind::kExtended: {
      const auto found = kScanNames.find(key.code);
      return found != kScanNames.end() ? found->second : "scan " + std::to_string(key.code);
    }
    case KeyEvent::Kind::kChar:
      break;
  }
  if (key.code == kEnterKey) return "Enter";
  if (key.code == kEscapeKey) return "Esc";
  if (key.code == 8) return "Backspace";
  if (key.code > 32 && key.code < 127) return std::string(1, static_cast<char>(key.code));
  return "char " + std::to_string(key.code);
}

// Stops the soak of one seed after a failed check has been reported.
struct SoakStopped {};

// The row text of a game in the list: Name 25, Company 19, GameType 19, Systems 14, joined by a
// bar and a blank, cut to 78.
std::string ListRowOf(const GameRecord& game) {
  const Line78* const fields[] = {&game.Name, &game.Company, &game.GameType, &game.Systems};
  const std::size_t widths[] = {25, 19, 19, 14};
  std::string row;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) row += "\xB3 ";
    std::string field(fields[i]->Text());
    field.resize(widths[i], ' ');
    row += field;
  }
  row.resize(kLineCapacity);
  return row;
}

// The seeded keys, the checks, and what the run has seen.
class Soak {
 public:
  Soak(std::uint64_t seed, int budget) : seed_(seed), budget_(budget), random_(seed) {}

  bool Spent() const { return delivered_ >= budget_; }

  // Called at each key wait: checks, then gives the next key.
  KeyEvent NextKey(const TextWindow& window, const ScreenImage& screen) {
    waiting_ = Classify(window, screen);
    screen_ = screen;
    // Past the title the new run has emptied the scratch file.
    if (waiting_ != Waiting::kTitle) leftovers_ = false;
    ++reached_[waiting_];
    CheckCollection();
    if (waiting_ == Waiting::kList) CheckList(screen);
    // A fault that struck without ending the run (a retried interruption, a failure the program
    // may pass over) makes room for the next.
    if (faults_ != nullptr && faults_->Count(plannedCall_) >= plannedNth_) {
      ++faultsPassed_;
      PlanFault();
    }
    if (Spent()) throw ScriptExhausted();
    if (pending_.empty()) Choose();
    const KeyEvent key = pending_.front();
    pending_.pop_front();
    NoteHowTheListMayMove(key);
    recent_.push_back(KeyName(key) + " (" + NameOf(waiting_) + ")");
    if (recent_.size() > kKeysShownOnFailure) recent_.pop_front();
    ++delivered_;
    return key;
  }

  // Only a move (Up, Down, PgUp, PgDn, a letter) in the list changes where its cursor stands:
  // every other key, and the flows, the help box and the information screen it opens, leave the
  // cursor on the same record number and the same row. An extended key read outside the list
  // may leave its scan code for the list to read as a letter, so it counts as a move; so does a
  // new run, which starts the list afresh.
  void NoteHowTheListMayMove(const KeyEvent& key) {
    const bool extended = key.kind == KeyEvent::Kind::kExtended || (key.kind == KeyEvent::Kind::kChar && key.code == 0);
    if (waiting_ == Waiting::kTitle || key.kind == KeyEvent::Kind::kBreak) {
      listMayMove_ = true;
    } else if (waiting_ == Waiting::kList) {
      const std::uint8_t code = UpcaseKey(key.code);
      listMayMove_ = extended ? MoveForKey(key.code) : code >= 'A' && code <= 'Z';
    } else if (extended) {
      listMayMove_ = true;
    }
  }
  static bool MoveForKey(std::uint8_t scanCode) {
    return scanCode == scan::kUp || scanCode == scan::kDown || scanCode == scan::kPgUp || scanCode == scan::kPgDn;
  }

  // After a run that returned its exit code.
  void RunEnded(int exitCode) {
    ++runs_;
    if (exitCode != 0) Fail("the run ended with exit code " + std::to_string(exitCode));
    if (testing::FileExists(kScratchFileName)) Fail("Deter.pee left after a normal end");
    CheckCollection();
  }
  // After Ctrl-C, which ends the run at a key wait: the collection is as it was at that key.
  void RunBroken() {
    ++runs_;
    ++breaks_;
    CheckCollection();
  }
  // After a failure that the planned fault made: Game.dat holds the whole old or the whole new
  // collection, and the next start must cope with what the failed run left in Deter.pee. A
  // failed printout may be cut short. An interrupted call is retried, never a failure.
  void RunFailed(const FileFailure& failure) {
    ++runs_;
    ++failures_;
    if (faults_ == nullptr || faults_->Count(plannedCall_) < plannedNth_) {
      Fail(std::string("a failure that no fault made: ") + failure.what());
    }
    if (plannedError_ == EINTR) Fail(std::string("an interrupted call ended the run: ") + failure.what());
    std::filesystem::remove(kPrintout);
    leftovers_ = true;
    CheckCollection();
    PlanFault();
  }
  // From now on a system call fails now and then, one at a time.
  void InjectFaults(testing::FaultyCalls& faults) {
    faults_ = &faults;
    PlanFault();
  }
  [[noreturn]] void Fail(const std::string& what) {
    std::ostringstream report;
    report << "soak seed " << seed_ << ", after key " << delivered_ << " (" << NameOf(waiting_)
           << "): " << what << "\n  rerun: CHEATFOLIO_SOAK_SEED=" << seed_ << " CHEATFOLIO_SOAK_KEYS=" << budget_
           << "\n  the last keys, oldest first (and the screen each was typed on):";
    for (const std::string& key : recent_) report << "\n    " << key;
    report << "\n  the screen at that key:\n" << testing::ScreenCharacters(screen_);
    ADD_FAILURE() << report.str();
    throw SoakStopped{};
  }

  const std::map<Waiting, int>& Reached() const { return reached_; }
  int Runs() const { return runs_; }
  int Adds() const { return adds_; }
  int Edits() const { return edits_; }
  int Deletes() const { return deletes_; }
  int Printouts() const { return printouts_; }
  int Breaks() const { return breaks_; }
  int Failures() const { return failures_; }
  int FaultsPassed() const { return faultsPassed_; }
  std::size_t MostGames() const { return mostGames_; }
  std::size_t FewestGames() const { return fewestGames_; }

 private:
  // Makes one system call of the coming ones fail, a few hundred keys ahead: an open, a close, a
  // read, a write, a copy, a flush, a change of permissions, a rename or an erase, of the record
  // files or of the text files (the configuration, the printout); or a read, a write, a copy or a
  // close interrupted by a signal, which the program must retry.
  void PlanFault() {
    using testing::Call;
    struct Plan {
      Call call;
      std::uint32_t within;
      int error;
    };
    static const Plan kPlans[] = {
        {Call::kOpen, 60, EMFILE},  {Call::kClose, 60, EIO},   {Call::kPread, 100, EIO},
        {Call::kFstat, 50, EIO},    {Call::kPwrite, 3, ENOSPC}, {Call::kCloneRange, 5, ENOSPC},
        {Call::kFsync, 5, EIO},     {Call::kFchmod, 3, EPERM},  {Call::kRename, 3, EIO},
        {Call::kUnlink, 4, EIO},    {Call::kPread, 100, EINTR}, {Call::kPwrite, 3, EINTR},
        {Call::kCloneRange, 5, EINTR}, {Call::kClose, 60, EINTR}, {Call::kWrite, 200, ENOSPC},
        {Call::kRead, 5, EIO},      {Call::kWrite, 200, EINTR},
    };
    const Plan& plan = kPlans[Below(std::size(kPlans))];
    plannedCall_ = plan.call;
    plannedError_ = plan.error;
    plannedNth_ = faults_->Count(plan.call) + 1 + static_cast<int>(Below(plan.within));
    faults_->FailNth(plannedCall_, plannedNth_, plan.error);
  }

  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
  void Push(KeyEvent key) { pending_.push_back(key); }
  void PushChar(char c) { Push(KeyEvent::Char(static_cast<std::uint8_t>(c))); }
  char OneOf(std::string_view chars) { return chars[Below(static_cast<std::uint32_t>(chars.size()))]; }
  // Names from a few letters, so that typed names collide with stored ones now and then.
  void PushNameChar() { PushChar(OneOf("AADDPPZaz 2")); }
  void PushPrintable() {
    // Mostly ASCII, now and then a code page 437 letter.
    if (Below(20) == 0) {
      Push(KeyEvent::Char(static_cast<std::uint8_t>(128 + Below(127))));
    } else {
      PushChar(static_cast<char>(' ' + Below(95)));
    }
  }
  // Text typed straight on, past the end of a line or a prompt's capacity.
  void PushBurst() {
    const std::uint32_t length = 70 + Below(20);
    for (std::uint32_t i = 0; i < length; ++i) PushPrintable();
  }
  void PushAnyKey() {
    const std::uint32_t kind = Below(10);
    if (kind < 3) {
      Push(KeyEvent::Extended(static_cast<std::uint8_t>(1 + Below(90))));
    } else if (kind < 6) {
      PushChar(static_cast<char>('A' + Below(26)));
    } else if (kind < 9) {
      PushPrintable();
    } else {
      Push(KeyEvent::Char(0));  // Ctrl-Space, which the PC gives as 0 and a scan code
    }
  }

  using Action = std::function<void()>;
  struct Weighted {
    int weight;
    Action action;
  };
  void PickFrom(const std::vector<Weighted>& choices) {
    int total = 0;
    for (const Weighted& choice : choices) total += choice.weight;
    int pick = static_cast<int>(Below(static_cast<std::uint32_t>(total)));
    for (const Weighted& choice : choices) {
      if (pick < choice.weight) return choice.action();
      pick -= choice.weight;
    }
  }
  Action Key(KeyEvent key) {
    return [this, key] { Push(key); };
  }
  Action Char(char c) {
    return [this, c] { PushChar(c); };
  }

  void Choose() {
    switch (waiting_) {
      case Waiting::kList:
        return PickFrom({{30, [this] { PushChar(static_cast<char>((Below(2) ? 'A' : 'a') + Below(26))); }},
                         {12, Key(keys::kUp)},  {14, Key(keys::kDown)}, {4, Key(keys::kPgUp)},
                         {4, Key(keys::kPgDn)}, {1, Key(keys::kHome)},  {1, Key(keys::kEnd)},
                         {10, Key(keys::kEnter)}, {2, Key(keys::kF1)},  {1, Char('?')},
                         {1, Key(keys::kAltH)}, {8, Key(keys::kAltA)},  {5, Key(keys::kAltE)},
                         {3, Key(keys::kAltD)}, {2, Key(keys::kEsc)},   {2, [this] { PushAnyKey(); }}});
      case Waiting::kConfirmBox:
        return PickFrom({{5, Char('Y')}, {2, Char('y')}, {2, Char('N')}, {1, Char('n')},
                         {1, Key(keys::kEnter)}, {1, Key(keys::kEsc)}, {1, [this] { PushAnyKey(); }}});
      case Waiting::kInfo:
        return PickFrom({{3, Char('C')}, {1, Char('c')}, {3, Char('D')}, {1, Char('d')}, {2, Char('P')},
                         {1, Char('p')}, {2, Key(keys::kUp)}, {3, Key(keys::kDown)}, {3, Key(keys::kEnter)},
                         {3, Key(keys::kEsc)}, {2, [this] { PushAnyKey(); }}});
      case Waiting::kViewer:
        return PickFrom({{3, Key(keys::kUp)}, {4, Key(keys::kDown)}, {1, Char('H')}, {1, Char('P')},
                         {1, Char('p')}, {3, Key(keys::kEsc)}, {1, [this] { PushAnyKey(); }}});
      case Waiting::kEditor:
        return PickFrom({{45, [this] { PushPrintable(); }}, {1, [this] { PushBurst(); }},
                         {4, Key(keys::kLeft)}, {4, Key(keys::kRight)}, {4, Key(keys::kUp)},
                         {6, Key(keys::kDown)}, {2, Key(keys::kHome)}, {2, Key(keys::kEnd)},
                         {5, Key(keys::kBackspace)}, {3, Key(keys::kDel)}, {7, Key(keys::kEnter)},
                         {2, Char('\t')}, {1, [this] { Push(KeyEvent::Char(static_cast<std::uint8_t>(1 + Below(26)))); }},
                         {1, [this] { PushAnyKey(); }}, {3, Key(keys::kEsc)}});
      case Waiting::kLineInput:
        return PickFrom({{40, [this] { PushNameChar(); }}, {1, [this] { PushBurst(); }},
                         {4, Key(keys::kBackspace)}, {1, Key(keys::kEsc)}, {14, Key(keys::kEnter)},
                         {1, Key(keys::kLeft)}, {1, Char('\x04')}, {1, Char('\x06')}});
      case Waiting::kQuestion:
        return PickFrom({{3, Char('Y')}, {1, Char('y')}, {2, Char('N')}, {1, Char('n')},
                         {2, Key(keys::kEnter)}, {1, Key(keys::kEsc)}, {1, [this] { PushAnyKey(); }}});
      case Waiting::kTitle:
      case Waiting::kHelpBox:
      case Waiting::kOther:
        // Now and then Ctrl-C, which ends the run where it waits.
        return PickFrom({{60, [this] { PushAnyKey(); }}, {1, Key(keys::kBreak)}});
    }
  }

  void CheckCollection() {
    const std::string bytes = ReadBytes(kGameFileName);
    if (bytes.size() % kRecordSize != 0) {
      Fail("Game.dat is " + std::to_string(bytes.size()) + " bytes, not whole records");
    }
    std::vector<std::string> records;
    for (std::size_t at = 0; at < bytes.size(); at += kRecordSize) records.push_back(bytes.substr(at, kRecordSize));
    games_.assign(records.size(), GameRecord{});
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::memcpy(&games_[i], records[i].data(), kRecordSize);
      for (std::size_t line = 0; line < kRecordSize / sizeof(Line78); ++line) {
        const auto length = static_cast<std::uint8_t>(records[i][line * sizeof(Line78)]);
        if (length > kLineCapacity) {
          Fail("game " + std::to_string(i) + ", line " + std::to_string(line) + " has length " + std::to_string(length));
        }
      }
      if (i > 0 && CompareNames(games_[i - 1].Name, games_[i].Name) == Order::kGreater) {
        Fail("game " + std::to_string(i) + " (" + std::string(games_[i].Name.Text()) + ") sorts before the one above it");
      }
    }
    CountChange(records);
    CheckFolder();
  }

  // Between two keys at most one game goes and at most one comes: the rest stay byte for byte.
  void CountChange(std::vector<std::string>& records) {
    std::sort(records.begin(), records.end());
    std::vector<std::string> gone, come;
    std::set_difference(previous_.begin(), previous_.end(), records.begin(), records.end(), std::back_inserter(gone));
    std::set_difference(records.begin(), records.end(), previous_.begin(), previous_.end(), std::back_inserter(come));
    if (!first_ && (gone.size() > 1 || come.size() > 1)) {
      Fail(std::to_string(gone.size()) + " games gone and " + std::to_string(come.size()) + " come in one key");
    }
    if (!first_) {
      if (gone.empty() && !come.empty()) ++adds_;
      if (!gone.empty() && come.empty()) ++deletes_;
      if (!gone.empty() && !come.empty()) ++edits_;
    }
    first_ = false;
    previous_ = std::move(records);
    mostGames_ = std::max(mostGames_, previous_.size());
    fewestGames_ = std::min(fewestGames_, previous_.size());
  }

  void CheckFolder() {
    static const std::set<std::string> kExpected = {kGameFileName, kScratchFileName, kConfigFileName, kPrintout};
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (kExpected.count(name) == 0) Fail("a stray file: " + name);
    }
    if (!leftovers_ && testing::FileExists(kScratchFileName) && !ReadBytes(kScratchFileName).empty()) {
      Fail("Deter.pee holds " + std::to_string(ReadBytes(kScratchFileName).size()) + " bytes at rest");
    }
    if (testing::FileExists(kPrintout)) {
      const std::string printout = ReadBytes(kPrintout);
      std::size_t lines = 0;
      for (std::size_t at = printout.find("\r\n"); at != std::string::npos; at = printout.find("\r\n", at + 2)) ++lines;
      if (lines != 65 || printout.size() < 2 || printout.substr(printout.size() - 2) != "\r\n") {
        Fail("a printout of " + std::to_string(lines) + " lines");
      }
      // Each printout makes the file afresh, so removing it lets the next one be counted.
      std::filesystem::remove(kPrintout);
      ++printouts_;
    }
  }

  // The list window's rows 1 to 21 show games t, t + 1, ... of the file from some t between 0
  // and the number of games, blank rows after the last game; at most one row is red, wholly,
  // and only a row with a game. With no red row the cursor stands past the last game.
  void CheckList(const ScreenImage& screen) {
    std::array<std::string, 21> rows;
    std::vector<int> red;
    for (int row = 1; row <= 21; ++row) {
      int redCells = 0;
      for (int column = 2; column <= 79; ++column) {
        const Cell& cell = screen.At(column, row + 1);
        rows[static_cast<std::size_t>(row - 1)] += static_cast<char>(cell.ch);
        if (cell.bg == colour::kRed) ++redCells;
        if (cell.fg != colour::kYellow && cell.ch != ' ') Fail("row " + std::to_string(row) + " is not yellow");
      }
      if (redCells != 0 && redCells != 78) Fail("row " + std::to_string(row) + " is partly red");
      if (redCells == 78) red.push_back(row);
    }
    if (red.size() > 1) Fail(std::to_string(red.size()) + " red rows");
    if (screen.cursorVisible) Fail("the cursor shows over the list");
    if (screen.At(1, 25) != (Cell{' ', colour::kBlack, colour::kBlack})) Fail("the key cell is not black on black");
    const std::string blank(kLineCapacity, ' ');
    const std::size_t count = games_.size();
    std::vector<std::size_t> tops;  // the first game each consistent reading puts on row 1
    for (std::size_t top = 0; top <= count; ++top) {
      bool consistent = true;
      for (std::size_t row = 0; row < rows.size() && consistent; ++row) {
        const std::size_t game = top + row;
        consistent = rows[row] == (game < count ? ListRowOf(games_[game]) : blank);
      }
      if (consistent) tops.push_back(top);
    }
    if (tops.empty()) Fail("the list's rows are not consecutive games of the file");
    if (red.empty() && count > 0 && rows.back() != blank) Fail("no cursor row on a full list");
    if (!red.empty() && rows[static_cast<std::size_t>(red[0] - 1)] == blank) Fail("the cursor is on a blank row");
    // Where rows of the same text leave the first game open, nothing is compared.
    const ListPlace place{tops.size() == 1 ? tops[0] : kUnknownTop, red.empty() ? 0 : red[0]};
    if (!listMayMove_ && place.top != kUnknownTop && lastPlace_.top != kUnknownTop) {
      if (place.top != lastPlace_.top) {
        Fail("the list moved from game " + std::to_string(lastPlace_.top) + " to " + std::to_string(place.top) +
             " on row 1 without a move");
      }
      // A delete may leave the cursor's row blank (the game on it was the last); else it stays.
      const bool cursorRowNowBlank = lastPlace_.red != 0 && rows[static_cast<std::size_t>(lastPlace_.red - 1)] == blank;
      if (lastPlace_.red != 0 && place.red != lastPlace_.red && !cursorRowNowBlank) {
        Fail("the cursor moved from row " + std::to_string(lastPlace_.red) + " to " + std::to_string(place.red) +
             " without a move");
      }
    }
    lastPlace_ = place;
    listMayMove_ = false;
  }

  const std::uint64_t seed_;
  const int budget_;
  std::mt19937_64 random_;
  int delivered_ = 0;
  Waiting waiting_ = Waiting::kTitle;
  ScreenImage screen_{};  // at the last key wait
  std::deque<KeyEvent> pending_;
  std::deque<std::string> recent_;
  std::map<Waiting, int> reached_;
  std::vector<GameRecord> games_;
  std::vector<std::string> previous_;
  bool first_ = true;
  // What the list showed at its last key wait: the game on row 1 and the red row (0: none).
  static constexpr std::size_t kUnknownTop = SIZE_MAX;
  struct ListPlace {
    std::size_t top = kUnknownTop;
    int red = 0;
  };
  ListPlace lastPlace_;
  bool listMayMove_ = true;
  int runs_ = 0, adds_ = 0, edits_ = 0, deletes_ = 0, printouts_ = 0, breaks_ = 0, failures_ = 0, faultsPassed_ = 0;
  // A failed run may leave the scratch file full; the next start empties it.
  bool leftovers_ = false;
  testing::FaultyCalls* faults_ = nullptr;
  testing::Call plannedCall_ = testing::Call::kCount;
  int plannedNth_ = 0;
  int plannedError_ = 0;
  std::size_t mostGames_ = 0;
  std::size_t fewestGames_ = SIZE_MAX;
};

// The headless terminal whose keys come from the soak, which looks at the console first.
class SoakTerminal : public HeadlessTerminal {
 public:
  explicit SoakTerminal(Soak& soak) : soak_(soak) {}
  void Attach(const Console& console) { console_ = &console; }
  KeyEvent ReadKey() override { return soak_.NextKey(console_->Window(), Shown()); }

 private:
  Soak& soak_;
  const Console* console_ = nullptr;
};

// A dozen games in name order over a few letters, with long fields: a name, a company and a
// codes line of 78 characters, systems longer than the list shows. One seed in three adds ten
// more, so that the list scrolls from the start; one in three keeps only the last, so that
// deletes empty the collection now and then.
void WriteStartingCollection(std::uint64_t seed) {
  const std::string long78(78, 'W');
  std::vector<GameRecord> games = {
      MakeGame({"ALIEN", "Fox Interactive", "Shooter", "PC, Amiga, Atari ST", {"Level skip: F10"}, {"Dark."}}),
      MakeGame({"ALPHA", "Maker", "Arcade", "PC", {}, {}}),
      MakeGame({"ALPHA II", "Maker", "Arcade", "PC", {"", "", "line 3"}, {}}),
      MakeGame({"BOULDER DASH", "First Star Software Incorporated", "Puzzle", "C64", {}, {"Dig."}}),
      MakeGame({"DIG DUG", "Namco", "Arcade", "NES", {long78}, {}}),
      MakeGame({"DOOM", "id Software", "First-person shooter", "PC, Mac, Jaguar, 32X", {"IDDQD", "IDKFA"}, {"Hell."}}),
      MakeGame({"DOOM II: HELL ON EARTH", "id Software", "Shooter", "PC", {"IDCLIP"}, {}}),
      MakeGame({"PAC-MAN", "Namco", "Maze", "Arcade", {}, {}}),
      MakeGame({"PONG", long78, "Sport", "Arcade", {}, {}}),
      MakeGame({"PONG", "Atari", "Sport", "Home", {"A second entry of the same name"}, {}}),
      MakeGame({"ZAXXON " + std::string(71, 'X'), "Long", long78, long78, {}, {}}),
      MakeGame({"ZORK", "Infocom", "Adventure", "PC", {}, std::vector<std::string>(25, "xyzzy")}),
  };
  if (seed % 3 == 2) {
    const std::vector<GameRecord> more = testing::NumberedGames(10);
    games.insert(games.end(), more.begin(), more.end());
    std::stable_sort(games.begin(), games.end(), [](const GameRecord& a, const GameRecord& b) {
      return CompareNames(a.Name, b.Name) == Order::kLess;
    });
  } else if (seed % 3 == 0) {
    games = {games.back()};
  }
  WriteGameFile(kGameFileName, games);
  WriteBytes(kConfigFileName, std::string(kPrintout) + "\r\n");
}

// Soaks one seed: runs the program again and again on the folder until the keys are spent.
// `withFaults`: the soak makes system calls fail now and then, as a full disk or a failing device
// would, and a run that such a failure ends is no fault of the program.
void SoakSeed(Soak& soak, bool withFaults) {
  while (!soak.Spent()) {
    SoakTerminal terminal(soak);
    Console console(terminal, terminal);
    terminal.Attach(console);
    testing::CapturedOutput output;
    ProgramState state(console, output);
    try {
      soak.RunEnded(RunCheatfolio(state));
    } catch (const ScriptExhausted&) {
      return;
    } catch (const ProgramBreak&) {
      soak.RunBroken();
    } catch (const FileFailure& failure) {
      if (!withFaults) soak.Fail(std::string("the run failed: ") + FailureLine(failure) + " " + FailureSentence(failure, "cheatfolio"));
      soak.RunFailed(failure);
    }
  }
}

int FromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : otherwise;
}

// What the soaks of all seeds saw together.
struct SoakTotals {
  std::map<Waiting, int> reached;
  int adds = 0, edits = 0, deletes = 0, printouts = 0, runs = 0, failures = 0, faultsPassed = 0;
};

// Soaks each seed (CHEATFOLIO_SOAK_SEED alone when set) in a fresh folder with the starting
// collection, for CHEATFOLIO_SOAK_KEYS keys (`keys` when unset) each.
SoakTotals SoakSeeds(std::vector<std::uint64_t> seeds, int keys, bool withFaults) {
  keys = FromEnvironment("CHEATFOLIO_SOAK_KEYS", keys);
  if (const char* seed = std::getenv("CHEATFOLIO_SOAK_SEED"); seed != nullptr && *seed != '\0') {
    seeds = {std::strtoull(seed, nullptr, 10)};
  }
  SoakTotals totals;
  for (const std::uint64_t seed : seeds) {
    ScratchFolder folder;
    WriteStartingCollection(seed);
    Soak soak(seed, keys);
    std::optional<testing::FaultyCalls> faults;
    if (withFaults) soak.InjectFaults(faults.emplace());
    try {
      SoakSeed(soak, withFaults);
    } catch (const SoakStopped&) {
      continue;
    }
    for (const auto& [waiting, times] : soak.Reached()) totals.reached[waiting] += times;
    totals.adds += soak.Adds();
    totals.edits += soak.Edits();
    totals.deletes += soak.Deletes();
    totals.printouts += soak.Printouts();
    totals.runs += soak.Runs();
    totals.failures += soak.Failures();
    totals.faultsPassed += soak.FaultsPassed();
    std::cout << "soak seed " << seed << ": " << keys << " keys, " << soak.Runs() << " runs ended (" << soak.Breaks()
              << " by Ctrl-C, " << soak.Failures() << " by a failure, " << soak.FaultsPassed() << " faults passed over), " << soak.Adds() << " adds, " << soak.Edits()
              << " edits, " << soak.Deletes() << " deletes, " << soak.Printouts() << " printouts, "
              << soak.FewestGames() << " to " << soak.MostGames() << " games\n";
  }
  return totals;
}

TEST(Soak, RandomKeysKeepTheCollectionWholeAndTheListInBounds) {
  const SoakTotals totals = SoakSeeds({1, 2, 3}, 3000, false);
  if (::testing::Test::HasFailure() || std::getenv("CHEATFOLIO_SOAK_SEED") != nullptr) return;
  // The keys reach every screen and every change of the collection, and the program ends and
  // starts again.
  for (const Waiting waiting : {Waiting::kTitle, Waiting::kList, Waiting::kHelpBox, Waiting::kConfirmBox,
                                Waiting::kInfo, Waiting::kViewer, Waiting::kEditor, Waiting::kLineInput,
                                Waiting::kQuestion}) {
    EXPECT_GT(totals.reached.count(waiting), 0u) << NameOf(waiting) << " was never reached";
  }
  EXPECT_GT(totals.adds, 0);
  EXPECT_GT(totals.edits, 0);
  EXPECT_GT(totals.deletes, 0);
  EXPECT_GT(totals.printouts, 0);
  EXPECT_GT(totals.runs, 0);
}

// Every few hundred keys one system call fails (a full disk, a device error, no descriptors
// left): each failure ends the run with the collection whole, old or new, and the next run
// carries on from what it left.
TEST(Soak, FailuresAtRandomLeaveTheCollectionWhole) {
  const SoakTotals totals = SoakSeeds({4, 5}, 2000, true);
  if (::testing::Test::HasFailure() || std::getenv("CHEATFOLIO_SOAK_SEED") != nullptr) return;
  EXPECT_GT(totals.failures, 1);
  EXPECT_GT(totals.faultsPassed, 0);
  EXPECT_GT(totals.adds + totals.edits + totals.deletes, 0);
}

}  // namespace
}  // namespace cheatfolio
