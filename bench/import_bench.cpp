// What `cheatfolio-tool import --replace` and `export` cost on a full collection of 32767 games
// with full pages, fed the collection's own export (and the same listing with its games in a
// shuffled order, a fixed seed: its time against the sorted listing's, against the goal of 1.2
// times, shows that the records are read back from the import's spool as cheaply in any order),
// beside the SQLite peer doing the same with
// the same games (the sqlite3 shell: the listing read in one transaction into one table with an
// index on the names, synchronous=FULL; the export as .dump) and beside the floor: for the
// import, `cp --reflink=never` of Game.dat followed by an fsync of the copy (the plainest way to
// write a file of the collection's size); for the export, one warm read of Game.dat and a cp of
// the JSON listing (the bytes it writes). In one run, in interleaved rounds (medians), on the
// file system of the work folder; the peak resident memory (ru_maxrss from wait4) of each
// program against the goal of 32 MB for the import, and that of imports of listings made to
// cost memory (a name of 50 MB, values nested 50 MB deep, 25 million games that are not
// objects), with the length of the longest line they tell.
// Usage: cheatfolio_import_bench [work folder [cheatfolio-tool binary]]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/game_record.h"

namespace cheatfolio::bench {
namespace {

constexpr int kRounds = 7;
constexpr double kMemoryGoalBytes = 32e6;
constexpr double kShuffledGoal = 1.2;
constexpr unsigned kShuffleSeed = 23;
// Game.dat, its export, the scratch file, the copies, the SQLite database and its dump, and
// room to spare.
constexpr std::uint64_t kBytesNeeded = 8ull * kFullCollection * kRecordSize + (64ull << 20);

off_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

void Remove(const std::string& path) { std::remove(path.c_str()); }

// The listing `sorted` (as export writes it: "[", each game an object whose first line starts
// with "  {", separated by ",\n", then "]") written to `shuffled` with its games in a random
// order. Strings in the listing have their line ends escaped, so "\n  {" starts a game.
void WriteShuffled(const std::string& sorted, const std::string& shuffled) {
  std::ifstream in(sorted, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const std::string separator = ",\n  {";
  const std::size_t first = text.find("\n  {");
  const std::size_t last = text.rfind("\n]");
  if (first == std::string::npos || last == std::string::npos) throw std::runtime_error("the listing has no games");
  std::vector<std::string> games;
  for (std::size_t at = first + 1; at < last;) {
    std::size_t end = text.find(separator, at);
    if (end == std::string::npos || end > last) end = last;
    games.push_back(text.substr(at, end - at));
    at = end + 2;  // past ",\n"
  }
  std::shuffle(games.begin(), games.end(), std::mt19937(kShuffleSeed));
  std::ofstream out(shuffled, std::ios::binary);
  out << "[\n";
  for (std::size_t i = 0; i < games.size(); ++i) out << (i == 0 ? "" : ",\n") << games[i];
  out << "\n]\n";
  if (!out.flush()) throw std::runtime_error("could not write the shuffled listing");
}

// One kind of work timed in every round, with the peak memory of its program.
struct Step {
  Step(const char* name, std::function<Finished()> work) : what(name), run(std::move(work)) {}
  const char* what;
  std::function<Finished()> run;
  std::vector<double> seconds;
  long peak = 0;
};

// Runs every step once a round, each round starting one step further on, after a settled file
// system.
void MeasureInRounds(const std::string& folder, std::vector<Step>& steps) {
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      Step& step = steps[(i + static_cast<std::size_t>(round)) % steps.size()];
      Settle(folder);
      Finished finished;
      step.seconds.push_back(Seconds([&] { finished = step.run(); }));
      if (!finished.succeeded) throw std::runtime_error(std::string(step.what) + " failed");
      step.peak = std::max(step.peak, finished.peakKilobytes);
    }
  }
}

const Step& Named(const std::vector<Step>& steps, const char* what) {
  return *std::find_if(steps.begin(), steps.end(), [&](const Step& step) { return step.what == what; });
}

void Report(const Step& step, const Step* peer, const Step& floor) {
  const double seconds = Median(step.seconds);
  std::printf("  %-36s %9.1f ms %7.2f x %s", step.what, seconds * 1e3, seconds / Median(floor.seconds), floor.what);
  if (peer != nullptr) std::printf(", %5.2f x %s", seconds / Median(peer->seconds), peer->what);
  std::printf("; peak %ld KB\n", step.peak);
}

// The longest line of a file.
std::size_t LongestLine(const std::string& path) {
  std::ifstream in(path);
  std::size_t longest = 0;
  for (std::string line; std::getline(in, line);) longest = std::max(longest, line.size());
  return longest;
}

// Writes `head`, then `count` times `repeated`, then `tail`, a MB at a time, so that the
// benchmark itself never holds the listing (a program it starts would count its memory too:
// the child of posix_spawn shares the parent's memory until it starts the program).
void WriteRepeated(const std::string& path, const std::string& head, const std::string& repeated, std::size_t count,
                   const std::string& tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  std::string chunk;
  for (std::size_t i = 0; i < (std::size_t{1} << 20) / repeated.size(); ++i) chunk += repeated;
  const std::size_t perChunk = chunk.size() / repeated.size();
  for (std::size_t left = count; left > 0;) {
    const std::size_t now = std::min(left, perChunk);
    out.write(chunk.data(), static_cast<std::streamsize>(now * repeated.size()));
    left -= now;
  }
  out << tail;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Imports of listings that hold far more than any game can: their peak memory and the longest
// line they tell.
void ReportBoundedMemory(const WorkFolder& folder, const std::string& tool) {
  constexpr std::size_t kSize = 50u << 20;
  struct Listing {
    const char* what;
    std::string head, repeated;
    std::size_t count;
    std::string tail;
  };
  const Listing listings[] = {
      {"a name of 50 MB", R"([{"name": ")", "N", kSize, "\"}]"},
      {"arrays nested 50 MB deep", R"([{"codes": )", "[", kSize, ""},
      {"25 million games that are not objects", "[1", ",1", kSize / 2, "]"},
  };
  std::printf("\nimports refused for what no game can hold (each once):\n");
  for (const Listing& listing : listings) {
    const std::string json = folder / "huge.json";
    const std::string told = folder / "told.txt";
    WriteRepeated(json, listing.head, listing.repeated, listing.count, listing.tail);
    Finished finished;
    const double seconds = Seconds([&] {
      finished = RunProgram({tool, "import", json, folder / "huge.dat"}, told, true);
    });
    const double peakBytes = static_cast<double>(finished.peakKilobytes) * 1024;
    std::printf("  %-40s %7.1f ms, peak %6ld KB (goal <= %.0f MB: %s), longest line told %zu bytes\n",
                listing.what, seconds * 1e3, finished.peakKilobytes, kMemoryGoalBytes / 1e6,
                peakBytes <= kMemoryGoalBytes ? "met" : "MISSED", LongestLine(told));
    Remove(json);
    Remove(told);
  }
}

int RunImportBench(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : ".";
  const std::string tool = std::filesystem::absolute(argc > 2 ? argv[2] : CHEATFOLIO_TOOL).string();
  if (FreeBytes(parent) < kBytesNeeded) {
    std::fprintf(stderr, "%s has too little free space; the benchmark needs %llu MB\n", parent.c_str(),
                 static_cast<unsigned long long>(kBytesNeeded >> 20));
    return 1;
  }
  const WorkFolder folder(parent, "cheatfolio-import-bench");
  const std::string gameDat = folder / "Game.dat";
  const std::string listing = folder / "games.json";
  const std::string shuffledListing = folder / "shuffled.json";
  const std::string copy = folder / "copy.dat";
  const std::string exported = folder / "exported.json";
  const std::string database = folder / "games.sqlite";
  WriteCollection(gameDat, kFullCollection);
  const off_t size = FileSize(gameDat);
  if (!RunProgram({tool, "export", gameDat}, listing).succeeded) throw std::runtime_error("the export failed");
  InChildProcess([&] { WriteShuffled(listing, shuffledListing); });
  const bool peer = sqlite::Available();
  std::printf("%s on a full collection (%d games, full pages, %.1f MB of records, %.1f MB of JSON), %d interleaved "
              "rounds, medians\n",
              tool.c_str(), kFullCollection, static_cast<double>(size) / 1e6,
              static_cast<double>(FileSize(listing)) / 1e6, kRounds);
  if (!peer) std::printf("(no sqlite3 shell: the SQLite peer is left out)\n");

  const auto checked = [&](Finished finished, bool ok) {
    finished.succeeded = finished.succeeded && ok;
    return finished;
  };
  std::vector<Step> imports = {
      {"import --replace",
       [&] { return checked(RunProgram({tool, "import", "--replace", listing, gameDat}), FileSize(gameDat) == size); }},
      {"import --replace, shuffled",
       [&] {
         return checked(RunProgram({tool, "import", "--replace", shuffledListing, gameDat}), FileSize(gameDat) == size);
       }},
      {"cp + fsync",
       [&] {
         Finished finished = RunProgram({"cp", "--reflink=never", gameDat, copy});
         FlushFile(copy);
         Remove(copy);
         return finished;
       }},
  };
  if (peer) {
    imports.push_back({"SQLite's import", [&] {
                         Remove(database);
                         return RunProgram(sqlite::Import(database, listing));
                       }});
  }
  MeasureInRounds(folder.Path(), imports);
  std::vector<Step> exports = {
      {"export", [&] { return RunProgram({tool, "export", gameDat}, exported); }},
      {"one warm read of Game.dat",
       [&] {
         SecondsToReadWhole(gameDat);
         return Finished{true, 0};
       }},
      {"cp of the JSON", [&] { return RunProgram({"cp", "--reflink=never", listing, copy}); }},
  };
  if (peer) {
    exports.push_back({".dump", [&] { return RunProgram(sqlite::Dump(database), folder / "dump.sql"); }});
    exports.push_back({"the shell doing nothing", [&] { return RunProgram(sqlite::Nothing(database)); }});
  }
  MeasureInRounds(folder.Path(), exports);
  Remove(copy);

  const Step* sqliteImport = peer ? &Named(imports, "SQLite's import") : nullptr;
  Report(Named(imports, "import --replace"), sqliteImport, Named(imports, "cp + fsync"));
  if (peer) Report(*sqliteImport, nullptr, Named(imports, "cp + fsync"));
  std::printf("  %-36s %9.1f ms\n", "cp + fsync", Median(Named(imports, "cp + fsync").seconds) * 1e3);
  const double sorted = Median(Named(imports, "import --replace").seconds);
  const Step& shuffled = Named(imports, "import --replace, shuffled");
  const double shuffledRatio = Median(shuffled.seconds) / sorted;
  std::printf("  %-36s %9.1f ms %7.2f x the sorted listing (goal <= %.1f x: %s); peak %ld KB\n", shuffled.what,
              Median(shuffled.seconds) * 1e3, shuffledRatio, kShuffledGoal,
              shuffledRatio <= kShuffledGoal ? "met" : "MISSED", shuffled.peak);
  const long peak = std::max(Named(imports, "import --replace").peak, shuffled.peak);
  const double peakBytes = static_cast<double>(peak) * 1024;
  std::printf("  import's peak resident memory %ld KB = %.1f MB (goal <= %.0f MB: %s)\n", peak, peakBytes / 1e6,
              kMemoryGoalBytes / 1e6, peakBytes <= kMemoryGoalBytes ? "met" : "MISSED");
  const Step* dump = peer ? &Named(exports, ".dump") : nullptr;
  Report(Named(exports, "export"), dump, Named(exports, "cp of the JSON"));
  if (peer) Report(*dump, nullptr, Named(exports, "cp of the JSON"));
  for (const char* what : {"one warm read of Game.dat", "cp of the JSON"}) {
    std::printf("  %-36s %9.1f ms\n", what, Median(Named(exports, what).seconds) * 1e3);
  }
  if (peer) {
    std::printf("  %-36s %9.1f ms (in each SQLite figure)\n", "the shell doing nothing",
                Median(Named(exports, "the shell doing nothing").seconds) * 1e3);
  }
  const bool sameText = RunProgram({"cmp", "-s", exported, listing}).succeeded;
  std::printf("  the export gives back the listing it was imported from: %s\n", sameText ? "yes" : "NO");
  ReportBoundedMemory(folder, tool);
  return 0;
}

}  // namespace
}  // namespace cheatfolio::bench

int main(int argc, char** argv) {
  return cheatfolio::bench::RunBenchmark(cheatfolio::bench::RunImportBench, argc, argv);
}
