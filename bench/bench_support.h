// What the benchmarks share: collections of made-up games, a work folder that is removed again,
// a clock, and medians of interleaved runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cheatfolio::bench {

inline constexpr int kFullCollection = 32767;

// The name of game `i` (from 0) of a collection of `games`: names of two to four words, as real
// titles are ("THE DRAGON QUEST II", "SPACE RALLY: THE LOST LEVELS"), in name order, no two alike.
std::string GameName(int i, int games);

// Writes `games` such games, each with its company, type and systems and full pages, as real
// collections hold them: 25 code lines and 25 description lines of 30 to 78 characters.
void WriteCollection(const std::string& path, int games);

// A fresh folder inside `parent`, removed with everything in it when the object goes.
class WorkFolder {
 public:
  WorkFolder(const std::string& parent, const std::string& name);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& file) const { return path_ + "/" + file; }

 private:
  std::string path_;
};

// Bytes free to this user on the file system that holds `path`.
std::uint64_t FreeBytes(const std::string& path);

// Seconds that `work` takes, by the monotonic clock.
double Seconds(const std::function<void()>& work);

double Median(std::vector<double> values);

// Reads the whole file front to back in 1 MB reads and gives the seconds it took.
double SecondsToReadWhole(const std::string& path);

// Flushes the file at `path` to the disk (fsync).
void FlushFile(const std::string& path);

// Writes back whatever an earlier step left dirty on the file system of `folder`, so that no
// measured step pays for the one before it. The pause lets the release of a replaced collection
// (a helper thread's close, which may discard its blocks) end before the next step is timed, as
// it does long before a user's next change.
void Settle(const std::string& folder);

// How a program that RunProgram started ended: whether it exited with 0, and its peak resident
// memory (ru_maxrss).
struct Finished {
  bool succeeded = false;
  long peakKilobytes = 0;
};

// Runs `work` in a child process of its own and waits for it. A program started here counts the
// peak memory of this process in its own ru_maxrss (posix_spawn starts it in this process's
// memory), so work that takes much memory, such as shuffling a whole listing, is done there.
void InChildProcess(const std::function<void()>& work);

// Runs a program with its standard output to `output`, and its standard error too where
// `errorsToo`, and waits for it.
Finished RunProgram(std::vector<std::string> arguments, const std::string& output = "/dev/null",
                    bool errorsToo = false);

// The SQLite peer, through Debian's sqlite3 shell: the same games in one table
// games(name, company, type, systems, codes, description) with an index on name, each page as
// its lines joined by line ends, written with synchronous=FULL. Each gives the shell's command
// line (RunProgram's arguments).
namespace sqlite {
// Makes the database `db` (which must not exist) from the JSON listing `json` in one transaction,
// reading the listing with the shell's readfile and SQLite's own JSON functions; the index is
// made after the rows, inside the transaction, SQLite's quickest way.
std::vector<std::string> Import(const std::string& db, const std::string& json);
// Counts the games that hold `text` (no quote in it) in any of the six columns, with LIKE, which
// folds a to z as the list's search does.
std::vector<std::string> Search(const std::string& db, const std::string& text);
// The database as SQL text (.dump).
std::vector<std::string> Dump(const std::string& db);
// The shell started on the database for nothing (SELECT 1): what every figure above includes.
std::vector<std::string> Nothing(const std::string& db);
// Whether the shell is there; without it the peer's figures are left out.
bool Available();
}  // namespace sqlite

// Runs a benchmark's main part with its output line by line, also into a pipe; a failure is
// told on standard error and gives exit code 1.
int RunBenchmark(int (*run)(int, char**), int argc, char** argv);

}  // namespace cheatfolio::bench
