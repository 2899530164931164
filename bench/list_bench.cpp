// How the game list, the name lookup and the terminal output scale from a small collection to a
// full one of 32767 games, all measured in this one run:
//  - for each kind of list key, the time per key on 21 games and on the full collection, and
//    their ratio, with the index of names made first as start-up makes it: a key costs a refill
//    of 21 rows whatever the size, and a letter one record more;
//  - on the full collection, JumpToLetter to the last letter, FindGame of the last game and
//    FindGame of a name no game bears (the picker, its letter Z and Enter), all answered from the
//    index of names, and a search ("/") for a text no game holds, which reads every game, against
//    one sequential read of the whole file measured beside them (medians of interleaved runs,
//    warm cache), and the search beside SQLite's LIKE over the same games (the sqlite3 shell on a
//    table of them made from the tool's export); and the one pass over the file that makes the
//    index, against the same read and the start cue it runs during;
//  - on the full collection, the add flow's duplicate check (answered from the index of names)
//    beside the pass over the file it replaces, for the last game's name and for a name no game
//    bears: the records each reads (the bytes read through the system-call seam) and its time,
//    in interleaved rounds;
//  - the bytes that the real terminal's renderer sends for the list screen: the whole screen,
//    one Down key, the keys that redraw all rows, and a scroll by one row either way (through
//    the terminal's scrolling region; the goal is at most 400 bytes);
//  - how much memory the process gained while browsing the full collection.
// Usage: cheatfolio_bench [work folder]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/browse_games.h"
#include "base/system_calls.h"
#include "bench_support.h"
#include "session/find_game.h"
#include "session/list_view.h"
#include "session/program_state.h"
#include "collection/name_index.h"
#include "edit/flows.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "screen/renderer.h"

namespace cheatfolio::bench {
namespace {

constexpr int kSmallCollection = 21;
constexpr int kRounds = 7;
constexpr const char* kNoSuchText = "NO SUCH TEXT";

class NoOutput : public StandardOutput {
 public:
  void Write(std::string_view) override {}
  bool IsScreen() const override { return false; }
};

// A program state over a headless terminal, with GameFile bound to `path`.
struct Bench {
  explicit Bench(const std::string& path) : console(terminal, terminal), state(console, output) {
    BindFile(state.GameFile, path);
  }
  HeadlessTerminal terminal;
  Console console;
  NoOutput output;
  ProgramState state;
};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::vector<KeyEvent> Repeat(KeyEvent key, int times) { return std::vector<KeyEvent>(static_cast<std::size_t>(times), key); }

// The index of names, made as start-up makes it, before anything is timed.
void MakeIndex(Bench& bench) {
  OpenRecordFile(bench.state.GameFile);
  bench.state.collection.Names();
  CloseRecordFile(bench.state.GameFile);
}

// Seconds per key for `keys` pressed in the game list over `path` (then Esc).
double SecondsPerKey(const std::string& path, const std::vector<KeyEvent>& keys) {
  Bench bench(path);
  MakeIndex(bench);
  for (const KeyEvent& key : keys) bench.terminal.Key(key);
  bench.terminal.Key(keys::kEsc);
  return Seconds([&] { BrowseGames(bench.state); }) / static_cast<double>(keys.size() + 1);
}

void ReportKeys(const std::string& small, const std::string& full) {
  const auto report = [](const char* what, double onSmall, double onFull) {
    std::printf("  %-36s %9.1f us %12.1f us %9.2f\n", what, onSmall * 1e6, onFull * 1e6, onFull / onSmall);
  };
  const auto both = [&](const char* what, KeyEvent key, int times) {
    report(what, SecondsPerKey(small, Repeat(key, times)), SecondsPerKey(full, Repeat(key, times)));
  };
  std::printf("per key in the list %21s %15s %12s\n", "21 games", "32767 games", "full/small");
  both("Down (refill of 21 rows)", keys::kDown, 2000);
  both("PgDn", keys::kPgDn, 1000);
  both("other key (refill only)", KeyEvent::Char('1'), 2000);
  both("letter M (index, one record, refill)", KeyEvent::Char('M'), 1000);
  both("letter Z (index, one record, refill)", KeyEvent::Char('Z'), 1000);
}

// The last game's name, and the name just before it that no game bears (its last character one
// lower, an ending no name has): looked up, it opens the picker on the last game.
Line78 LastName() { return MakeLine(GameName(kFullCollection - 1, kFullCollection)); }
Line78 NameBeforeLast() {
  std::string name = GameName(kFullCollection - 1, kFullCollection);
  --name.back();
  return MakeLine(name);
}

// JumpToLetter('Z'), FindGame of the last game and FindGame of a name that opens the picker, on
// the full collection, each against one sequential read of the file, in interleaved rounds; and
// the pass that makes the index of names.
void ReportLookups(const std::string& full, const std::string& database) {
  const Line78 lastName = LastName();
  const Line78 missing = NameBeforeLast();
  std::vector<double> read, passRead, pass, jump, find, pick, search, like, shell;
  SecondsToReadWhole(full);  // warm the cache
  for (int round = 0; round < kRounds; ++round) {
    passRead.push_back(SecondsToReadWhole(full));
    pass.push_back(Seconds([&] {
      NameIndex names;
      const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat info {};
      ::fstat(fd, &info);
      names.Build(fd, info, full);
      ::close(fd);
    }));
  }
  Bench bench(full);
  MakeIndex(bench);
  for (int round = 0; round < kRounds; ++round) {
    read.push_back(SecondsToReadWhole(full));
    jump.push_back(Seconds([&] {
      ListView list;
      JumpToLetter(bench.state, list, 'Z');
    }));
    find.push_back(Seconds([&] { FindGame(bench.state, lastName); }));
    bench.terminal.Key(KeyEvent::Char('Z')).Key(keys::kEnter);
    pick.push_back(Seconds([&] { FindGame(bench.state, missing); }));
    // The whole list run around it: its start (with the index of names made before, as
    // start-up makes it), one refill and the Esc that ends it.
    Bench searching(full);
    MakeIndex(searching);
    searching.terminal.Key(KeyEvent::Char('/')).Type(kNoSuchText).Keys({keys::kEnter, keys::kEsc});
    search.push_back(Seconds([&] { BrowseGames(searching.state); }));
    if (!database.empty()) {
      like.push_back(Seconds([&] { RunProgram(sqlite::Search(database, kNoSuchText)); }));
      shell.push_back(Seconds([&] { RunProgram(sqlite::Nothing(database)); }));
    }
  }
  const double once = Median(read);
  std::printf("\non the full collection, medians of %d interleaved rounds, warm cache:\n", kRounds);
  std::printf("  %-52s %8.3f ms\n", "one sequential read of the file (1 MB reads)", once * 1e3);
  std::printf("  %-52s %8.3f ms %6.2f x its own rounds' read (the start cue: 200 ms)\n",
              "the pass that makes the index of names", Median(pass) * 1e3, Median(pass) / Median(passRead));
  const auto report = [&](const char* what, const std::vector<double>& runs) {
    const double ratio = Median(runs) / once;
    std::printf("  %-52s %8.3f ms %6.3f x the read (goal <= 0.10: %s)\n", what, Median(runs) * 1e3, ratio,
                ratio <= 0.1 ? "met" : "MISSED");
  };
  report("JumpToLetter('Z'), to the first Z game", jump);
  report("FindGame of the last game", find);
  report("FindGame of no game's name: the picker, Z, Enter", pick);
  const double searchRatio = Median(search) / once;
  std::printf("  %-44s %7.2f ms %6.2f x the read (goal <= 5: %s)\n", "a search (/) that no game answers",
              Median(search) * 1e3, searchRatio, searchRatio <= 5 ? "met" : "MISSED");
  if (database.empty()) return;
  const double peer = Median(like);
  std::printf("  %-44s %7.2f ms %6.2f x the read; the search is %.2f x it (goal <= 0.5: %s)\n",
              "SQLite's LIKE over the six columns", peer * 1e3, peer / once, Median(search) / peer,
              Median(search) / peer <= 0.5 ? "met" : "MISSED");
  std::printf("  %-44s %7.2f ms (in SQLite's figure: less it, the search is %.2f x it)\n",
              "the sqlite3 shell doing nothing", Median(shell) * 1e3, Median(search) / (peer - Median(shell)));
}

// The bytes and the calls of every pread made while CountingReads() is the process's table.
struct ReadCount {
  long calls = 0;
  long long bytes = 0;
  long long Records() const { return (bytes + kRecordBytes - 1) / kRecordBytes; }
  static constexpr long long kRecordBytes = static_cast<long long>(kRecordSize);
};
ReadCount reads;

ssize_t CountedPread(int fd, void* buffer, std::size_t size, off_t offset) {
  const ssize_t got = RealSystemCalls().pread(fd, buffer, size, offset);
  if (got > 0) {
    ++reads.calls;
    reads.bytes += got;
  }
  return got;
}

SystemCalls CountingReads() {
  SystemCalls calls = RealSystemCalls();
  calls.pread = CountedPread;
  return calls;
}

// The duplicate check as the add flow made it before: a pass over the file from its first record
// up to the first game of the name, or to its end.
bool PassForDuplicate(ProgramState& state, const Line78& name) {
  OpenRecordFile(state.GameFile);
  while (!AtEndOfFile(state.GameFile)) {
    ReadRecord(state.GameFile, state.CurrentGame);
    if (SameName(state.CurrentGame.Name, name)) return true;
  }
  return false;
}

// The bytes that `check` reads and the reads it makes: a read of GameFile takes up to a batch of
// the records from there on (its read-ahead). GameFile, which keeps the calls it was opened
// under, is closed before they go.
ReadCount ReadsOf(ProgramState& state, const std::function<void()>& check) {
  const SystemCalls calls = CountingReads();  // the scope keeps a pointer to it
  const ScopedSystemCalls counting(calls);
  reads = {};
  check();
  const ReadCount counted = reads;
  CloseRecordFile(state.GameFile);
  return counted;
}

// The add flow's duplicate check on the full collection (the index of names made first, as
// start-up makes it), beside the pass it replaces: records read, reads made and time.
void ReportDuplicateCheck(const std::string& full) {
  const struct {
    const char* what;
    Line78 name;
  } names[] = {{"the first game's name", MakeLine(GameName(0, kFullCollection))},
               {"the middle game's name", MakeLine(GameName(kFullCollection / 2, kFullCollection))},
               {"the last game's name", LastName()},
               {"a name no game bears", NameBeforeLast()}};
  Bench bench(full);
  MakeIndex(bench);
  std::printf("\nthe add flow's duplicate check on the full collection, medians of %d interleaved rounds:\n", kRounds);
  std::printf("  %-24s %27s   %27s   %17s\n", "", "from the index", "the pass it replaced", "index/pass");
  std::printf("  %-24s %9s %6s %10s   %9s %6s %10s   %8s %8s\n", "", "records", "reads", "time", "records", "reads",
              "time", "records", "time");
  bool oneRead = true;
  for (const auto& [what, name] : names) {
    const ReadCount byIndex = ReadsOf(bench.state, [&] { NameInCollection(bench.state, name); });
    const ReadCount byPass = ReadsOf(bench.state, [&] { PassForDuplicate(bench.state, name); });
    std::vector<double> index, pass;
    for (int round = 0; round < kRounds; ++round) {
      index.push_back(Seconds([&] { NameInCollection(bench.state, name); }));
      pass.push_back(Seconds([&] { PassForDuplicate(bench.state, name); }));
    }
    oneRead = oneRead && byIndex.calls <= 1;
    std::printf("  %-24s %9lld %6ld %7.3f ms   %9lld %6ld %7.3f ms   %8.5f %8.5f\n", what, byIndex.Records(),
                byIndex.calls, Median(index) * 1e3, byPass.Records(), byPass.calls, Median(pass) * 1e3,
                static_cast<double>(byIndex.Records()) / static_cast<double>(byPass.Records()),
                Median(index) / Median(pass));
  }
  std::printf("  (goal: one read, of one batch of the read-ahead at most, whatever the name: %s)\n",
              oneRead ? "met" : "MISSED");
  CloseRecordFile(bench.state.GameFile);
}

// Keeps every screen the list presents, to play them through the real terminal's renderer.
class FrameRecorder : public HeadlessTerminal {
 public:
  void Present(const ScreenImage& screen) override {
    HeadlessTerminal::Present(screen);
    frames.push_back(screen);
  }
  std::vector<ScreenImage> frames;
};

// The bytes the renderer sends for the list: the screen before the first key on a fresh
// terminal, then what each key changes.
void ReportTerminalBytes(const std::string& full) {
  struct Step {
    const char* what;
    KeyEvent key;
    bool scroll = false;  // a move of the rows by one, held to the goal
  };
  std::vector<Step> steps = {{"Down, cursor from row 1 to row 2", keys::kDown}};
  for (int row = 3; row <= 21; ++row) steps.push_back({nullptr, keys::kDown});
  steps.push_back({"Down on row 21 (the list scrolls up by one)", keys::kDown, true});
  steps.push_back({"PgDn (every row shows other games)", keys::kPgDn});
  steps.push_back({"a key that changes nothing (refill)", KeyEvent::Char('1')});
  steps.push_back({nullptr, keys::kPgUp});
  steps.push_back({"Up on row 1 (the list scrolls down by one)", keys::kUp, true});

  FrameRecorder terminal;
  for (const Step& step : steps) terminal.Key(step.key);
  terminal.Key(keys::kEsc);
  Console console(terminal, terminal);
  NoOutput output;
  ProgramState state(console, output);
  BindFile(state.GameFile, full);
  BrowseGames(state);

  std::printf("\nbytes sent to the terminal (80 x 25, by the real renderer):\n");
  std::printf("  %-44s %10s %10s\n", "", "TERM=xterm", "256 colours");
  Renderer sixteen(ColourMode::kSixteen);
  Renderer many(ColourMode::k256);
  constexpr std::size_t kScrollGoal = 400;
  const auto report = [&](const char* what, const ScreenImage& screen, bool scroll) {
    const std::size_t a = sixteen.Frame(screen, {kScreenColumns, kScreenRows}).size();
    const std::size_t b = many.Frame(screen, {kScreenColumns, kScreenRows}).size();
    if (what == nullptr) return;
    std::printf("  %-44s %10zu %10zu", what, a, b);
    if (scroll) std::printf("   (goal <= %zu: %s)", kScrollGoal, a <= kScrollGoal && b <= kScrollGoal ? "met" : "MISSED");
    std::printf("\n");
  };
  // frames[0] is the list before the first key; frames[i] the screen after key i.
  report("the whole list screen, on a fresh terminal", terminal.frames.at(0), false);
  for (std::size_t i = 0; i < steps.size(); ++i) report(steps[i].what, terminal.frames.at(i + 1), steps[i].scroll);
}

int Run(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : ".";
  const WorkFolder folder(parent, "cheatfolio-list-bench");
  const std::string small = folder / "small.dat";
  const std::string full = folder / "full.dat";
  WriteCollection(small, kSmallCollection);
  WriteCollection(full, kFullCollection);
  std::printf("collections of %d and %d games (%.1f MB) in %s\n", kSmallCollection, kFullCollection,
              kFullCollection * static_cast<double>(kRecordSize) / 1e6, parent.c_str());
  // The SQLite peer of the search: the same games, through the tool's export.
  std::string database;
  if (sqlite::Available()) {
    const std::string listing = folder / "full.json";
    database = folder / "full.sqlite";
    if (!RunProgram({CHEATFOLIO_TOOL, "export", full}, listing).succeeded ||
        !RunProgram(sqlite::Import(database, listing)).succeeded) {
      throw std::runtime_error("the SQLite peer could not be made");
    }
    std::remove(listing.c_str());
  } else {
    std::printf("(no sqlite3 shell: the SQLite peer is left out)\n");
  }
  const long before = PeakKilobytes();
  ReportKeys(small, full);
  ReportLookups(full, database);
  ReportDuplicateCheck(full);
  ReportTerminalBytes(full);
  std::printf("\nmemory gained while browsing: %ld KB (peak %ld KB)\n", PeakKilobytes() - before, PeakKilobytes());
  return 0;
}

}  // namespace
}  // namespace cheatfolio::bench

int main(int argc, char** argv) {
  return cheatfolio::bench::RunBenchmark(cheatfolio::bench::Run, argc, argv);
}
