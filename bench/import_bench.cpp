// What `cheatfolio-tool import --replace` costs on a full collection of 32767 games, fed its own
// export, against the plainest way to write a file of the collection's size: `cp --reflink=never`
// of Game.dat followed by an fsync of the copy. In one run, in interleaved rounds (medians), on
// the file system of the work folder: the import's time and the ratio to the copy, and its peak
// resident memory (ru_maxrss from wait4) against the goal of 32 MB. The same listing with its
// games in a shuffled order (a fixed seed) is imported in the same rounds: its time against the
// sorted listing's, against the goal of 1.2 times, shows that the games' records are read back
// from the import's spool as cheaply in any order.
// Usage: cheatfolio_import_bench [work folder [cheatfolio-tool binary]]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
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
// Game.dat, its export, the scratch file, the copy and room to spare.
constexpr std::uint64_t kBytesNeeded = 4ull * kFullCollection * kRecordSize + (64ull << 20);

off_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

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
  WriteCollection(gameDat, kFullCollection);
  const off_t size = FileSize(gameDat);
  if (!RunProgram({tool, "export", gameDat}, listing).succeeded) throw std::runtime_error("the export failed");
  WriteShuffled(listing, shuffledListing);
  std::printf("%s import --replace of a full collection's own export (%d games, %.1f MB of JSON, %.1f MB of "
              "records), %d interleaved rounds, medians; the baseline is cp --reflink=never of Game.dat and an "
              "fsync of the copy\n",
              tool.c_str(), kFullCollection, static_cast<double>(FileSize(listing)) / 1e6,
              static_cast<double>(size) / 1e6, kRounds);
  std::vector<double> imports, shuffledImports, copies;
  long peak = 0;
  long shuffledPeak = 0;
  for (int round = 0; round < kRounds; ++round) {
    const auto importOf = [&](const std::string& from, std::vector<double>& times, long& peakOf) {
      Settle(folder.Path());
      Finished finished;
      times.push_back(Seconds([&] { finished = RunProgram({tool, "import", "--replace", from, gameDat}); }));
      if (!finished.succeeded || FileSize(gameDat) != size) throw std::runtime_error("the import failed");
      peakOf = std::max(peakOf, finished.peakKilobytes);
    };
    const auto import = [&] {
      if (round % 2 == 0) importOf(listing, imports, peak);
      importOf(shuffledListing, shuffledImports, shuffledPeak);
      if (round % 2 != 0) importOf(listing, imports, peak);
    };
    const auto copyFlushed = [&] {
      Settle(folder.Path());
      copies.push_back(Seconds([&] {
        if (!RunProgram({"cp", "--reflink=never", gameDat, copy}).succeeded) throw std::runtime_error("cp failed");
        FlushFile(copy);
      }));
      std::remove(copy.c_str());
    };
    if (round % 2 == 0) {
      import();
      copyFlushed();
    } else {
      copyFlushed();
      import();
    }
  }
  const double import = Median(imports);
  const double shuffled = Median(shuffledImports);
  const double baseline = Median(copies);
  const double peakBytes = static_cast<double>(peak) * 1024;
  std::printf("  %-34s %8.1f ms\n", "cp, then fsync of the copy", baseline * 1e3);
  std::printf("  %-34s %8.1f ms %6.2f x cp + fsync\n", "import --replace", import * 1e3, import / baseline);
  std::printf("  %-34s %8.1f ms %6.2f x the sorted listing (goal <= %.1f x: %s)\n", "import --replace, shuffled",
              shuffled * 1e3, shuffled / import, kShuffledGoal, shuffled / import <= kShuffledGoal ? "met" : "MISSED");
  std::printf("  %-34s %8ld KB = %.1f MB (goal <= %.0f MB: %s)\n", "import's peak resident memory", peak,
              peakBytes / 1e6, kMemoryGoalBytes / 1e6, peakBytes <= kMemoryGoalBytes ? "met" : "MISSED");
  const double shuffledPeakBytes = static_cast<double>(shuffledPeak) * 1024;
  std::printf("  %-34s %8ld KB = %.1f MB (goal <= %.0f MB: %s)\n", "the same, shuffled", shuffledPeak,
              shuffledPeakBytes / 1e6, kMemoryGoalBytes / 1e6, shuffledPeakBytes <= kMemoryGoalBytes ? "met" : "MISSED");
  return 0;
}

}  // namespace
}  // namespace cheatfolio::bench

int main(int argc, char** argv) {
  return cheatfolio::bench::RunBenchmark(cheatfolio::bench::RunImportBench, argc, argv);
}
