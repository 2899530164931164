/*
 * Makes the data, timings and child processes that the benchmarks are built from. WriteCollection
 * names record i by GameName, so a caller can rebuild a record's name without reading the file.
 * Seconds times a callable, SecondsToReadWhole goes through it, and Median condenses such times
 * from repeated rounds. The file helpers throw on failure, which RunBenchmark turns into an exit
 * code, whereas RunProgram reports failure in its result.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "db/game_record.h"

extern char** environ;

namespace cheatfolio::bench {

namespace {

// Words that make neighbouring rows of the list differ as a real collection's do; no list is
// 3 or 7 long, so a page of 21 rows further on differs too.
constexpr const char* kWords[] = {"STAR", "QUEST", "RACER", "LEGEND", "WARS", "KNIGHT",
                                  "DUNGEON", "ISLAND", "FIGHTER", "SOCCER", "PINBALL"};
constexpr const char* kCompanies[] = {"Acme Soft", "Bitworks", "Cobalt Games", "Dynamo",
                                      "Eastwind Interactive", "Fjord", "Gamma Labs", "Helix"};
constexpr const char* kTypes[] = {"Action", "Adventure", "Racing", "Role-playing", "Sports"};
constexpr const char* kSystems[] = {"PC", "PC, Amiga", "Genesis, SNES, PC", "Mac"};

template <std::size_t n>
const char* Pick(const char* const (&words)[n], int i) {
  return words[static_cast<std::size_t>(i) % n];
}

}  // namespace

std::string GameName(int i, int games) {
  // The letter never falls as i grows and the padded number breaks ties, so names sort by i. With
  // 32767 games, i = 32766 gives 851916 / 32767 = 25, hence 'Z'. The second word changes every 11
  // rows, when the first starts over.
  char name[64];
  std::snprintf(name, sizeof name, "%c %05d %s %s", 'A' + (i * 26 / games), i, Pick(kWords, i),
                Pick(kWords, i / 11 + 3));
  return name;
}

void WriteCollection(const std::string& path, int games) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < games; ++i) {
    GameRecord game{};
    game.Name.Assign(GameName(i, games));
    game.Company.Assign(Pick(kCompanies, i));
    game.GameType.Assign(Pick(kTypes, i));
    game.Systems.Assign(Pick(kSystems, i));
    game.Codes.lines[0].Assign("A code");
    game.Description.lines[0].Assign("A description");
    // Records go out as raw bytes with no header, so the file is exactly games *
    // sizeof(GameRecord) long, and empty for 0 games.
    out.write(reinterpret_cast<const char*>(&game), sizeof game);
  }
  // Stream errors stick, so this one check also catches a failed open or an earlier failed write.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

WorkFolder::WorkFolder(const std::string& parent, const std::string& name)
    : path_(parent + "/" + name + "-" + std::to_string(::getpid())) {
  std::filesystem::create_directories(path_);
}

WorkFolder::~WorkFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) throw std::runtime_error("cannot ask for the free space of " + path);
  // f_bavail counts blocks of f_frsize bytes; it is widened first so the product is computed in 64
  // bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An even count averages the middle two: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double SecondsToReadWhole(const std::string& path) {
  // Allocated before the clock starts, so only open, reads and close are timed.
  std::vector<char> buffer(std::size_t{1} << 20);
  return Seconds([&] {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  });
}

void FlushFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot flush " + path);
  ::close(fd);
}

void Settle(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("cannot sync " + folder);
  ::close(fd);
  ::usleep(250000);
}

int RunBenchmark(int (*run)(int, char**), int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    // Catching what run throws ensures the stack unwinds, so a WorkFolder inside it still removes
    // its folder.
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
    return 1;
  }
}

Finished RunProgram(std::vector<std::string> arguments, const std::string& output, bool errorsToo) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order added: standard output must already point at the file when it is
  // duplicated.
  if (errorsToo) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  // These pointers reach into the by-value `arguments`, which must stay unchanged until the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return {};
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, so peaks of earlier children don't mix in; an
  // interrupted wait is repeated.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

}  // namespace cheatfolio::bench
