// What a change to the collection costs against the plainest way to rewrite a file of the same
// size: copying it with cp. For a full collection of 32767 games and for one of 1000, in one
// run, on the file system of the work folder:
//  - the insert, the removal and the edit's replace of a game that moves (one rewrite each),
//    with their flushes to disk as the program makes them (durable) and with the flushes left
//    out (fsync made a no-op through the system call seam), each as a median of interleaved runs
//    and as a ratio to `cp --reflink=never` of the same file, and to that copy followed by an
//    fsync of the copy; the durable ones also to a copy with every byte one record further
//    forward (dd), flushed, which writes what an insert or a removal writes; the unflushed ones
//    also to the copy renamed over a file of the same size (the rename in which ext4 starts
//    writing the unflushed file back);
//  - the edit of a game that keeps its place, written over its own record, against the same
//    copy followed by an fsync, with the time of its flushes;
//  - how cp moves the bytes (copy_file_range or read and write), whether the file system shares
//    blocks between files (where it does, the records that stay in place are shared), and where
//    the time of one insert goes, call by call, with its flushes and without them (where ext4
//    starts writing the unflushed file back inside the rename, which is why the unflushed times
//    are also given less their rename);
//  - the copy back over the old bytes of a full collection that has a second name (a hard link),
//    against cp + fsync, and what the hash its mark records of the scratch file adds to it;
//  - the peak memory of the real cheatfolio program, driven by keys in a pseudo-terminal,
//    through an add, an edit (in place) and a delete, each in a run of its own, and through a run
//    that only opens the list, for comparison.
// Usage: cheatfolio_rewrite_bench [work folder [cheatfolio binary]]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/record_file.h"
#include "collection/collection.h"
#include "db/copy_mark.h"
#include "base/system_calls.h"


namespace cheatfolio::bench {
namespace {

constexpr int kSmallCollection = 1000;
constexpr int kRounds = 18;  // twice round the nine steps of a round
// Game.dat, the scratch file, the copy of the baseline and room to spare.
constexpr std::uint64_t kBytesNeeded = 4ull * kFullCollection * kRecordSize + (64ull << 20);

// ---- system calls as the benchmark sees them ----------------------------------------------------

// What one rewrite spends in each kind of call, timed through the system call seam.
struct CallTimes {
  long shares = 0;  // runs whose blocks the file system was asked to share
  std::uint64_t sharedBytes = 0;
  long reads = 0;
  long writes = 0;
  std::uint64_t writtenBytes = 0;
  std::vector<double> flushes;  // in order: the new file, then its folder
  double shareSeconds = 0, readSeconds = 0, writeSeconds = 0, renameSeconds = 0, closeSeconds = 0;
};
CallTimes times;

template <typename Call>
auto Timed(double& seconds, Call call) {
  const auto start = std::chrono::steady_clock::now();
  auto result = call();
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

int TimedShare(int in, off_t from, int out, off_t to, off_t length) {
  const int result = Timed(times.shareSeconds, [&] { return RealSystemCalls().clone_range(in, from, out, to, length); });
  ++times.shares;
  if (result == 0) times.sharedBytes += static_cast<std::uint64_t>(length);
  return result;
}
ssize_t TimedRead(int fd, void* buffer, std::size_t size, off_t offset) {
  ++times.reads;
  return Timed(times.readSeconds, [&] { return RealSystemCalls().pread(fd, buffer, size, offset); });
}
ssize_t TimedWrite(int fd, const void* buffer, std::size_t size, off_t offset) {
  const ssize_t n = Timed(times.writeSeconds, [&] { return RealSystemCalls().pwrite(fd, buffer, size, offset); });
  ++times.writes;
  if (n > 0) times.writtenBytes += static_cast<std::uint64_t>(n);
  return n;
}
// A flush left out, counted so that the file's and the folder's stay apart.
int TimedNoFlush(int) {
  times.flushes.push_back(0);
  return 0;
}

// The collection keeps the calls it was opened with: the flushes are left out by this switch,
// not by other calls.
bool flushing = true;

class FlushesLeftOut {
 public:
  FlushesLeftOut() { flushing = false; }
  ~FlushesLeftOut() { flushing = true; }
  FlushesLeftOut(const FlushesLeftOut&) = delete;
  FlushesLeftOut& operator=(const FlushesLeftOut&) = delete;
};

int TimedFlush(int fd) {
  if (!flushing) return TimedNoFlush(fd);
  double seconds = 0;
  const int result = Timed(seconds, [&] { return RealSystemCalls().fsync(fd); });
  times.flushes.push_back(seconds);
  return result;
}
int TimedRename(const char* from, const char* to) {
  return Timed(times.renameSeconds, [&] { return RealSystemCalls().rename(from, to); });
}
int TimedClose(int fd) {
  return Timed(times.closeSeconds, [&] { return RealSystemCalls().close(fd); });
}

SystemCalls TimingCalls() {
  SystemCalls calls = RealSystemCalls();
  calls.clone_range = TimedShare;
  calls.pread = TimedRead;
  calls.pwrite = TimedWrite;
  calls.fsync = TimedFlush;
  calls.rename = TimedRename;
  calls.close = TimedClose;
  return calls;
}


// ---- the baseline -------------------------------------------------------------------------------

// Runs a program, its standard error into `output` too, and waits for it; false when it could
// not be run or did not exit with 0.
bool Ran(std::vector<std::string> arguments, const std::string& output = "/dev/null") {
  return RunProgram(std::move(arguments), output, true).succeeded;
}

void Copy(const std::string& from, const std::string& to) {
  if (!Ran({"cp", "--reflink=never", from, to})) throw std::runtime_error("cp failed");
}

// The same copy with every byte one record further forward (the first record left out), as an
// insert or a removal leaves the bytes behind its change, made by a plain tool in whole-page
// writes: what moving the bytes by a record costs in itself, against the copy in place.
void ShiftedCopy(const std::string& from, const std::string& to) {
  if (!Ran({"dd", "if=" + from, "of=" + to, "bs=1M", "iflag=skip_bytes", "skip=" + std::to_string(kRecordSize),
                   "status=none"})) {
    throw std::runtime_error("dd failed");
  }
}

// How cp moves the bytes, from its system calls under strace: "copy_file_range", "read/write",
// or why it is not known.
std::string CpMechanism(const std::string& from, const std::string& to) {
  const std::string trace = to + ".strace";
  const bool traced = Ran({"strace", "-f", "-c", "-o", trace, "-e", "trace=copy_file_range,read,write,ioctl",
                                  "cp", "--reflink=never", from, to});
  std::remove(to.c_str());
  if (!traced) return "not known (strace is not installed)";
  std::map<std::string, long> calls;
  if (FILE* file = std::fopen(trace.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) {
      double percent = 0, seconds = 0;
      long usecs = 0, number = 0;
      char name[64] = {};
      if (std::sscanf(line, "%lf %lf %ld %ld %*s %63s", &percent, &seconds, &usecs, &number, name) == 5 ||
          std::sscanf(line, "%lf %lf %ld %ld %63s", &percent, &seconds, &usecs, &number, name) == 5) {
        calls[name] = number;
      }
    }
    std::fclose(file);
  }
  std::remove(trace.c_str());
  std::string mechanism = calls["copy_file_range"] > 0 ? "copy_file_range" : "read/write";
  return mechanism + " (" + std::to_string(calls["copy_file_range"]) + " copy_file_range, " +
         std::to_string(calls["read"]) + " read, " + std::to_string(calls["write"]) + " write calls)";
}

// Whether the file system of `folder` shares blocks between files, as the copier asks it to: "yes",
// or why not.
std::string SharesBlocks(const std::string& folder) {
  const std::string from = folder + "/share-from.dat";
  const std::string to = folder + "/share-to.dat";
  const int in = ::open(from.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int out = ::open(to.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string answer = "not known (cannot make two files)";
  if (in >= 0 && out >= 0) {
    const std::vector<char> unit(std::size_t{1} << 16, 'x');
    if (::pwrite(in, unit.data(), unit.size(), 0) == static_cast<ssize_t>(unit.size()) && ::fsync(in) == 0) {
      answer = RealSystemCalls().clone_range(in, 0, out, 0, static_cast<off_t>(unit.size())) == 0
                   ? "yes"
                   : std::string("no (") + std::strerror(errno) + ")";
    }
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  std::remove(from.c_str());
  std::remove(to.c_str());
  return answer;
}

// ---- the rewrites -------------------------------------------------------------------------------

struct BenchCollection {
  std::string folder;
  std::string gameDat;
  int games;
  Collection files;
  RecordFile& gameFile = files.GameFile();

  BenchCollection(const std::string& where, int count) : folder(where), gameDat(where + "/Game.dat"), games(count) {
    WriteCollection(gameDat, games);
    files.Open(gameDat, folder, Collection::Use::kChange);
    OpenRecordFile(gameFile);
    SeekRecord(gameFile, games / 2);
    ReadRecord(gameFile, middle);
    ReadRecord(gameFile, next);
    // The index of names, which the program makes at start-up, made before anything is timed.
    files.Names();
    CloseRecordFile(gameFile);
  }

  GameRecord middle{};  // the game in the middle, as written
  GameRecord next{};    // and the one after it
};

// A game of the same name as the one in the middle of the collection: it goes in right after
// that one, and removing it there gives back the collection as it was.
GameRecord MiddleGame(const BenchCollection& collection, const char* company) {
  GameRecord game{};
  game.Name.Assign(GameName(collection.games / 2, collection.games));
  game.Company.Assign(company);
  return game;
}

double TimeInsert(BenchCollection& c) {
  const GameRecord game = MiddleGame(c, "Inserted");
  return Seconds([&] { c.files.InsertGame(game); });
}
double TimeRemove(BenchCollection& c) {
  return Seconds([&] { c.files.RemoveGame(c.games / 2 + 1); });
}
// An edit that moves the game: the middle game renamed as the next one goes behind it, one
// rewrite; the pair's second edit gives it back its own record, before that game again.
double TimeReplace(BenchCollection& c) {
  GameRecord game = c.middle;
  game.Name = c.next.Name;
  return Seconds([&] { c.files.ReplaceGame(c.games / 2, game); });
}
double TimeReplaceBack(BenchCollection& c) {
  return Seconds([&] { c.files.ReplaceGame(c.games / 2 + 1, c.middle); });
}
// An edit that keeps the middle game's name, written over its own record.
double TimeEditInPlace(BenchCollection& c) {
  const GameRecord game = MiddleGame(c, "Edited in place");
  return Seconds([&] { c.files.ReplaceGame(c.games / 2, game); });
}

struct Timings {
  std::vector<double> copy, copyFlush, copyFsync, shiftedFlush, shiftedFsync;
  std::vector<double> copyRenamed;  // cp, then the copy renamed over a file of the same size
  std::vector<double> insert, remove, replace;          // durable
  std::vector<double> insertFast, removeFast, replaceFast;  // flushes left out
  std::vector<double> insertFastOwn, removeFastOwn, replaceFastOwn;  // the same, less the rename
  std::vector<double> fileFsync, folderFsync;  // of the durable rewrites
  std::vector<double> inPlace, inPlaceFsyncs;  // the edit in place, and all its flushes together
  std::size_t inPlaceFlushes = 0;
};

// One round: each way of rewriting once, every step after a settled file system. The round
// starts one step further on each time, so that no kind always follows the same one.
void MeasureRound(BenchCollection& c, Timings& t, int round) {
  const std::string copy = c.folder + "/copy.dat";
  // The file a copy is renamed over: there from the first round on, each copy taking its place.
  const std::string renamed = c.folder + "/renamed.dat";
  if (round == 0) Copy(c.gameDat, renamed);
  const auto step = [&](std::vector<double>& into, const std::function<double()>& work) {
    Settle(c.folder);
    into.push_back(work());
  };
  // The durable rewrites are timed call by call too (a clock read around each call).
  const auto durable = [&](std::vector<double>& into, double (*rewrite)(BenchCollection&)) {
    step(into, [&] {
      times = {};
      const double seconds = rewrite(c);
      if (times.flushes.size() == 2) {
        t.fileFsync.push_back(times.flushes.front());
        t.folderFsync.push_back(times.flushes.back());
      }
      return seconds;
    });
  };
  // Without flushes, ext4 starts writing the new file back inside the rename that puts it over
  // the old one (its auto_da_alloc), work that a durable rewrite does in its fsync: the time
  // less the rename is kept too.
  const auto unflushed = [&](std::vector<double>& into, std::vector<double>& own, double (*rewrite)(BenchCollection&)) {
    const FlushesLeftOut fast;
    step(into, [&] {
      times = {};
      const double seconds = rewrite(c);
      own.push_back(seconds - times.renameSeconds);
      return seconds;
    });
  };
  const auto flushedCopy = [&](std::vector<double>& into, std::vector<double>& fsyncs,
                               void (*copier)(const std::string&, const std::string&)) {
    step(into, [&] {
      return Seconds([&] {
        copier(c.gameDat, copy);
        fsyncs.push_back(Seconds([&] { FlushFile(copy); }));
      });
    });
    std::remove(copy.c_str());
  };
  // The removal takes out the record the insert put in, so each pair keeps its order.
  const std::vector<std::function<void()>> steps = {
      [&] {
        step(t.copy, [&] { return Seconds([&] { Copy(c.gameDat, copy); }); });
        std::remove(copy.c_str());
      },
      // What an unflushed rewrite cannot do with less: write the file and rename it over
      // another, inside which ext4 starts writing the unflushed file back (auto_da_alloc).
      [&] {
        step(t.copyRenamed, [&] {
          return Seconds([&] {
            Copy(c.gameDat, copy);
            if (std::rename(copy.c_str(), renamed.c_str()) != 0) throw std::runtime_error("cannot rename the copy");
          });
        });
      },
      [&] { flushedCopy(t.copyFlush, t.copyFsync, Copy); },
      [&] { flushedCopy(t.shiftedFlush, t.shiftedFsync, ShiftedCopy); },
      [&] {
        durable(t.insert, TimeInsert);
        durable(t.remove, TimeRemove);
      },
      [&] {
        durable(t.replace, TimeReplace);
        durable(t.replace, TimeReplaceBack);
      },
      [&] {
        unflushed(t.insertFast, t.insertFastOwn, TimeInsert);
        unflushed(t.removeFast, t.removeFastOwn, TimeRemove);
      },
      [&] {
        unflushed(t.replaceFast, t.replaceFastOwn, TimeReplace);
        unflushed(t.replaceFast, t.replaceFastOwn, TimeReplaceBack);
      },
      [&] {
        step(t.inPlace, [&] {
          times = {};
          const double seconds = TimeEditInPlace(c);
          double flushes = 0;
          for (const double flush : times.flushes) flushes += flush;
          t.inPlaceFsyncs.push_back(flushes);
          t.inPlaceFlushes = times.flushes.size();
          return seconds;
        });
      },
  };
  for (std::size_t i = 0; i < steps.size(); ++i) steps[(i + static_cast<std::size_t>(round)) % steps.size()]();
}

struct Baselines {
  double copy, copyFlush, shiftedFlush, copyRenamed;
};

// A rewrite's median and its ratios. Durable: to the copy and its fsync, the goal's floor, and
// to the shifted copy and its fsync. Without flushes: to the copy renamed over a file, the goal's
// floor (a rewrite ends in the rename, inside which ext4 starts writing the unflushed file back),
// then to the copy alone and to the copy leaving out the rename (`second`: the medians of those
// times).
void PrintRow(const char* what, const std::vector<double>& runs, const Baselines& base, bool durable,
              const std::vector<double>& second = {}) {
  const double median = Median(runs);
  const double goal = durable ? 1.1 : 1.25;
  const auto verdict = [&](double ratio) { return ratio <= goal ? "met" : "MISSED"; };
  const double ratio = median / (durable ? base.copyFlush : base.copyRenamed);
  std::printf("  %-30s %7.1f ms %6.2f x %-10s (goal <= %.2f: %s)", what, median * 1e3, ratio,
              durable ? "cp + fsync" : "cp + rename over a file", goal, verdict(ratio));
  if (durable) {
    const double shifted = median / base.shiftedFlush;
    std::printf(" %6.2f x shifted copy + fsync (%s)", shifted, verdict(shifted));
  } else {
    std::printf(" %6.2f x cp, %.2f x cp less the rename", median / base.copy, Median(second) / base.copy);
  }
  std::printf("\n");
}

// One more insert, timed call by call, with its flushes or without them.
void ReportWhereTimeGoes(BenchCollection& c, bool durable) {
  Settle(c.folder);
  double total = 0;
  {
    std::optional<FlushesLeftOut> fast;
    if (!durable) fast.emplace();
    times = {};
    total = TimeInsert(c);
  }
  const CallTimes insert = times;
  TimeRemove(c);
  const auto ms = [](double seconds) { return seconds * 1e3; };
  const double flushFile = insert.flushes.empty() ? 0 : insert.flushes.front();
  const double flushFolder = insert.flushes.size() < 2 ? 0 : insert.flushes.back();
  const double calls = insert.readSeconds + insert.shareSeconds + insert.writeSeconds + flushFile + flushFolder +
                       insert.renameSeconds + insert.closeSeconds;
  std::printf("  one %s insert, %.1f ms: reading %.1f (%ld reads, which find its place), writing %.1f (%ld "
              "writes, %.1f MB), sharing blocks %.1f (%ld asked, %.1f MB shared)",
              durable ? "durable" : "unflushed", ms(total), ms(insert.readSeconds), insert.reads,
              ms(insert.writeSeconds), insert.writes, static_cast<double>(insert.writtenBytes) / 1e6,
              ms(insert.shareSeconds), insert.shares, static_cast<double>(insert.sharedBytes) / 1e6);
  if (durable) std::printf(", fsync of the new file %.1f", ms(flushFile));
  std::printf(", rename %.2f", ms(insert.renameSeconds));
  if (durable) std::printf(", fsync of the folder %.1f", ms(flushFolder));
  std::printf(", closes %.2f, the rest %.1f\n", ms(insert.closeSeconds), ms(total - calls));
}

// What removing a flushed file of the collection's size costs: the work the rewrite leaves to a
// helper thread when it lets go of the old collection.
void ReportRelease(const BenchCollection& c) {
  const std::string copy = c.folder + "/copy.dat";
  Copy(c.gameDat, copy);
  FlushFile(copy);
  Settle(c.folder);
  std::printf("  removing a flushed file of this size (the old collection's release, left to a helper thread): "
              "%.1f ms\n",
              Seconds([&] { std::remove(copy.c_str()); }) * 1e3);
}

void ReportRewrites(const std::string& parent, int games) {
  const WorkFolder folder(parent, "cheatfolio-rewrite-bench");
  // Every call of the collection is timed: it is opened with these calls and keeps them.
  const SystemCalls calls = TimingCalls();  // the scope keeps a pointer to it
  const ScopedSystemCalls timing(calls);
  BenchCollection c(folder.Path(), games);
  const double megabytes = static_cast<double>(games) * kRecordSize / 1e6;
  std::printf("\n%d games (%.1f MB), %d interleaved rounds, medians:\n", games, megabytes, kRounds);
  // Warm the cache before anything is timed.
  TimeInsert(c);
  TimeRemove(c);
  std::printf("  cp --reflink=never moves them by %s\n", CpMechanism(c.gameDat, c.folder + "/copy.dat").c_str());
  std::printf("  the file system shares blocks between files: %s\n", SharesBlocks(c.folder).c_str());
  Timings t;
  for (int round = 0; round < kRounds; ++round) MeasureRound(c, t, round);
  const Baselines base{Median(t.copy), Median(t.copyFlush), Median(t.shiftedFlush), Median(t.copyRenamed)};
  std::printf("  %-30s %7.1f ms\n", "cp --reflink=never", base.copy * 1e3);
  std::printf("  %-30s %7.1f ms\n", "cp, then rename over a file", base.copyRenamed * 1e3);
  std::printf("  %-30s %7.1f ms (its fsync %.1f ms)\n", "cp, then fsync of the copy", base.copyFlush * 1e3,
              Median(t.copyFsync) * 1e3);
  std::printf("  %-30s %7.1f ms (its fsync %.1f ms)\n", "shifted copy (dd), then fsync", base.shiftedFlush * 1e3,
              Median(t.shiftedFsync) * 1e3);
  std::printf("  %-30s %7.1f ms, of the folder %.1f ms\n", "the rewrites' fsync of the file", Median(t.fileFsync) * 1e3,
              Median(t.folderFsync) * 1e3);
  PrintRow("insert, without flushes", t.insertFast, base, false, t.insertFastOwn);
  PrintRow("removal, without flushes", t.removeFast, base, false, t.removeFastOwn);
  PrintRow("edit-replace, without flushes", t.replaceFast, base, false, t.replaceFastOwn);
  PrintRow("insert, durable", t.insert, base, true);
  PrintRow("removal, durable", t.remove, base, true);
  PrintRow("edit-replace, durable", t.replace, base, true);
  // Its cost does not grow with the collection: the goal is set for a full one.
  const double inPlace = Median(t.inPlace) / base.copyFlush;
  std::printf("  %-30s %7.2f ms %6.2f x cp + fsync", "edit in place, durable", Median(t.inPlace) * 1e3, inPlace);
  if (games == kFullCollection) std::printf(" (goal <= 0.10: %s)", inPlace <= 0.1 ? "met" : "MISSED");
  std::printf("; its %zu fsyncs %.2f ms\n", t.inPlaceFlushes, Median(t.inPlaceFsyncs) * 1e3);
  ReportWhereTimeGoes(c, true);
  ReportWhereTimeGoes(c, false);
  ReportRelease(c);
}


// The copy back over the collection's own bytes, the way a collection with a second name (a hard
// link) is changed, durable: the insert and the removal of a middle game against cp + fsync, and
// the hash that its mark records of the flushed scratch file, timed alone over a file of the same
// size, for what it adds to the copy back.
void ReportCopyBack(const std::string& parent, int games) {
  const WorkFolder folder(parent, "cheatfolio-copy-back-bench");
  BenchCollection c(folder.Path(), games);
  std::filesystem::create_hard_link(c.gameDat, c.folder + "/second-name.dat");
  TimeInsert(c);
  TimeRemove(c);
  const std::string copy = c.folder + "/copy.dat";
  const auto bytes = static_cast<std::int64_t>(games) * static_cast<std::int64_t>(kRecordSize);
  std::vector<double> copyFlush, copyBack, hash;
  for (int round = 0; round < kRounds; ++round) {
    Settle(c.folder);
    copyFlush.push_back(Seconds([&] {
      Copy(c.gameDat, copy);
      FlushFile(copy);
    }));
    std::remove(copy.c_str());
    Settle(c.folder);
    copyBack.push_back(TimeInsert(c));
    Settle(c.folder);
    copyBack.push_back(TimeRemove(c));
    const int fd = ::open(c.gameDat.c_str(), O_RDONLY | O_CLOEXEC);
    Settle(c.folder);
    hash.push_back(Seconds([&] { HashOfFile(fd, bytes, c.gameDat); }));
    ::close(fd);
  }
  const double base = Median(copyFlush);
  const double back = Median(copyBack);
  const double hashed = Median(hash);
  const double adds = hashed / (back - hashed);
  std::printf("\n%d games with a second name (a hard link): the copy back in place, %d rounds, medians:\n", games,
              kRounds);
  std::printf("  %-30s %7.1f ms\n", "cp, then fsync of the copy", base * 1e3);
  std::printf("  %-30s %7.1f ms %6.2f x cp + fsync\n", "insert or removal, durable", back * 1e3, back / base);
  std::printf("  %-30s %7.1f ms %6.2f x cp + fsync; it adds %.2f to the copy back without it (goal <= 0.25: %s)\n",
              "the mark's hash of the scratch", hashed * 1e3, hashed / base, adds, adds <= 0.25 ? "met" : "MISSED");
}

// ---- peak memory of the real program ------------------------------------------------------------

// Keys as an xterm sends them. Alt comes as an Esc prefix.
constexpr const char* kEsc = "\x1b";
constexpr const char* kAltA = "\x1b" "a";
constexpr const char* kAltE = "\x1b" "e";
constexpr const char* kAltD = "\x1b" "d";

// Reads what the program writes to its terminal until it has been quiet for a moment, so the
// next key reaches the screen it was meant for (and a lone Esc stays alone).
void WaitForQuiet(int master) {
  constexpr int kQuietMilliseconds = 300;
  constexpr int kMostPolls = 200;  // a minute at most
  for (int i = 0; i < kMostPolls; ++i) {
    pollfd watched{master, POLLIN, 0};
    if (::poll(&watched, 1, kQuietMilliseconds) <= 0) return;
    char buffer[4096];
    if (::read(master, buffer, sizeof buffer) <= 0) return;
  }
}

struct ProgramRun {
  int exitCode = -1;
  long peakKilobytes = 0;
};

// Starts cheatfolio in `folder` on a fresh 80 x 25 pseudo-terminal, types `keys` one after
// another, and gives its exit code and the peak of its resident memory.
ProgramRun RunCheatfolio(const std::string& binary, const std::string& folder, const std::vector<std::string>& keys) {
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("cannot make a pseudo-terminal");
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::setenv("TERM", "xterm", 1);
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  WaitForQuiet(master);
  for (const std::string& key : keys) {
    if (::write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
    WaitForQuiet(master);
  }
  int status = 0;
  rusage usage{};
  for (int i = 0; i < 100 && ::wait4(child, &status, WNOHANG, &usage) == 0; ++i) WaitForQuiet(master);
  ProgramRun run;
  if (::wait4(child, &status, WNOHANG, &usage) == 0) {
    ::kill(child, SIGKILL);
    ::wait4(child, &status, 0, &usage);
  }
  ::close(master);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

off_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

struct Flow {
  const char* what;
  std::vector<std::string> keys;
  int gamesAfter;  // relative to the collection's own count
};

// Each flow starts at the title screen and ends with Esc in the list. The edited and the
// deleted game is the first Z game, which the letter Z puts under the cursor.
std::vector<Flow> Flows() {
  return {
      {"only the list", {"x", kEsc}, 0},
      {"add (to the end)",
       {"x", kAltA, "ZZ BENCH GAME", "\r", "Company\r", "Type\r", "PC\r", "x", "TURBO", kEsc, "x", "Fast", kEsc, "Y",
        kEsc},
       1},
      {"edit", {"x", "z", kAltE, "y", "\r", "New Co\r", "\r", "\r", "x", "X", kEsc, "x", kEsc, "y", kEsc}, 0},
      {"delete", {"x", "z", kAltD, "y", kEsc}, -1},
  };
}

void ReportMemory(const std::string& parent, const std::string& binary) {
  std::printf("\npeak resident memory (ru_maxrss) of %s in an 80 x 25 pseudo-terminal, a run of its own for "
              "each flow; the add ends with that many games:\n",
              binary.c_str());
  std::printf("  %-18s %16s %16s\n", "flow", "1000 games", "32767 games");
  for (const Flow& flow : Flows()) {
    std::printf("  %-18s", flow.what);
    for (const int games : {kSmallCollection, kFullCollection}) {
      // A full collection takes no more games: the add starts one short of it.
      const int before = flow.gamesAfter > 0 ? games - flow.gamesAfter : games;
      const WorkFolder folder(parent, "cheatfolio-memory-bench");
      WriteCollection(folder / "Game.dat", before);
      WriteCollection(folder / "CONFIG.GAM", 0);
      const ProgramRun run = RunCheatfolio(binary, folder.Path(), flow.keys);
      const off_t expected = static_cast<off_t>(before + flow.gamesAfter) * static_cast<off_t>(kRecordSize);
      if (run.exitCode != 0 || FileSize(folder / "Game.dat") != expected) {
        std::printf(" %16s", ("FAILED (exit " + std::to_string(run.exitCode) + ")").c_str());
      } else {
        std::printf(" %13ld KB", run.peakKilobytes);
      }
    }
    std::printf("\n");
  }
}

int Run(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : ".";
  // The program runs in the work folder: its path must not depend on this one.
  const std::string binary = std::filesystem::absolute(argc > 2 ? argv[2] : CHEATFOLIO_BINARY).string();
  const std::uint64_t free = FreeBytes(parent);
  if (free < kBytesNeeded) {
    std::fprintf(stderr, "%s has %llu MB free; the benchmark needs %llu MB\n", parent.c_str(),
                 static_cast<unsigned long long>(free >> 20), static_cast<unsigned long long>(kBytesNeeded >> 20));
    return 1;
  }
  std::printf("rewrites in %s; the baseline is `cp --reflink=never OLD NEW` of the collection in the same "
              "folder, warm cache, and that copy followed by an fsync of NEW in this process\n",
              parent.c_str());
  ReportRewrites(parent, kFullCollection);
  ReportCopyBack(parent, kFullCollection);
  ReportRewrites(parent, kSmallCollection);
  ReportMemory(parent, binary);
  return 0;
}

}  // namespace
}  // namespace cheatfolio::bench

int main(int argc, char** argv) {
  return cheatfolio::bench::RunBenchmark(cheatfolio::bench::Run, argc, argv);
}
