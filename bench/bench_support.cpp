/*
 * Makes the made-up collections the benchmarks work on, and the tools that measure with them: a
 * timer, medians, cache and disk control, and child programs whose peak memory is read back. A
 * collection's names come from one sorted list per game count, kept for the life of the process;
 * the other fields come from the game's index and a fixed seed, so a count gives the same file in
 * every run. Apart from Available, the sqlite functions start nothing: they build argument lists
 * for RunProgram. RunProgram tells a failure in its result, while the file and process helpers
 * throw, which RunBenchmark turns into exit code 1.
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
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "db/game_record.h"

// POSIX leaves this declaration to the program; RunProgram passes it on so that children get this
// process's environment, PATH included.
extern char** environ;

namespace cheatfolio::bench {

namespace {

// The words of names, codes and descriptions as real collections hold them.
constexpr const char* kNameStarts[] = {"", "", "", "THE ", "SUPER ", "NEW ", "ULTIMATE ", "MEGA ", "LITTLE "};
constexpr const char* kNameWords[] = {
    "ALIEN", "ARCADE", "BATTLE", "BLADE", "BLAST", "BUBBLE", "CASTLE", "CHAOS", "CITY", "COMBAT", "CRYSTAL", "CYBER",
    "DARK", "DEATH", "DESERT", "DRAGON", "DREAM", "DUNGEON", "EAGLE", "EARTH", "EMPIRE", "FANTASY", "FIGHTER",
    "FIRE", "FOREST", "FORTRESS", "GALAXY", "GHOST", "GOLDEN", "GRAND", "HERO", "ICE", "IRON", "ISLAND", "JUNGLE",
    "KING", "KNIGHT", "LAND", "LEGEND", "LIGHTNING", "LOST", "MAGIC", "MONSTER", "MOON", "NIGHT", "NINJA", "OCEAN",
    "PINBALL", "PIRATE", "PLANET", "POWER", "PRINCE", "QUEST", "RACER", "RALLY", "RANGER", "ROBOT", "ROCKET",
    "SHADOW", "SKY", "SOCCER", "SPACE", "SPEED", "STAR", "STEEL", "STORM", "STREET", "STRIKE", "SWORD", "TANK",
    "TEMPLE", "THUNDER", "TIME", "TOWER", "TURBO", "VALLEY", "WARRIOR", "WARS", "WING", "WIZARD", "WORLD", "ZONE"};
// Repeated empty entries are weights: four of these sixteen are empty, so about one name in four
// has no ending.
constexpr const char* kNameEnds[] = {"", "", "", "", " II", " 2", " 3", " 64", " DELUXE", " TURBO", " ADVANCE",
                                     ": THE LOST LEVELS", ": RETURN OF THE KING", " '94", " GOLD", " SPECIAL EDITION"};
constexpr const char* kCompanies[] = {"Acme Soft", "Bitworks", "Cobalt Games", "Dynamo", "Eastwind Interactive",
                                      "Fjord", "Gamma Labs", "Helix", "Ironclad Studios", "Juniper Entertainment"};
constexpr const char* kTypes[] = {"Action", "Adventure", "Racing", "Role-playing", "Sports", "Platformer",
                                  "Shoot 'em up", "Puzzle", "Strategy"};
constexpr const char* kSystems[] = {"PC", "PC, Amiga", "Genesis, SNES, PC", "Mac", "NES", "Game Boy, Game Boy Color",
                                    "PlayStation", "Nintendo 64", "Master System, Game Gear"};
constexpr const char* kCodeWords[] = {
    "Infinite lives:", "Infinite energy:", "Level select:", "Start on world", "Invincibility:", "Max money:",
    "All weapons:", "Debug menu:", "Sound test:", "Extra continues:", "Moon jump:", "Walk through walls:",
    "UP, UP, DOWN, DOWN, LEFT, RIGHT, LEFT, RIGHT, B, A", "hold L + R and press START", "00C3-0F7A", "7E0DBE:09",
    "8-bit", "16-bit", "at the title screen", "on the pause screen", "press SELECT", "enter", "AAPTAA", "SXIOPO",
    "x 99", "then reset", "(Europe)", "(USA)", "password", "code"};
constexpr const char* kTextWords[] = {
    "the", "game", "you", "and", "to", "of", "a", "in", "level", "boss", "is", "at", "your", "with", "when", "this",
    "after", "second", "castle", "enemies", "player", "each", "stage", "secret", "room", "behind", "waterfall",
    "appears", "jump", "twice", "ledge", "collect", "coins", "before", "timer", "runs", "out", "warp", "pipe",
    "leads", "bonus", "area", "hidden", "switch", "opens", "door", "final", "ending", "credits", "shows"};

// The array's length is deduced from its type, and the remainder wraps i, so callers can pass a
// raw random number or a growing index.
template <std::size_t n>
const char* Pick(const char* const (&words)[n], std::uint64_t i) {
  return words[i % n];
}

// A line of 30 to 78 characters of words, the last cut where it passes the length chosen.
std::string WordLine(std::mt19937_64& random, const char* const* words, std::size_t count, bool capital) {
  const std::size_t length = 30 + random() % 49;
  std::string line;
  while (line.size() < length) {
    if (!line.empty()) line += ' ';
    line += words[random() % count];
  }
  // The loop stops at or past the length, so this only cuts: 27 characters plus " castle" make 34,
  // and a length of 30 keeps " ca" of it.
  line.resize(length);
  if (capital && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - ('a' - 'A'));
  return line;
}

// `games` different names, in name order: made from a few words each, as real titles are.
const std::vector<std::string>& Names(int games) {
  // Adding to a std::map does not move its other elements, so a reference returned for one count
  // stays good when another is made.
  static std::map<int, std::vector<std::string>> made;
  std::vector<std::string>& names = made[games];
  // An empty list means that this count has not been made yet; for 0 games it is already the
  // answer.
  if (!names.empty() || games == 0) return names;
  std::mt19937_64 random(static_cast<std::uint64_t>(games));
  std::set<std::string> chosen;
  // Counts the names held, not the tries, so a name drawn twice is simply drawn again. The set
  // also gives the name order.
  while (chosen.size() < static_cast<std::size_t>(games)) {
    std::string name = Pick(kNameStarts, random());
    name += Pick(kNameWords, random());
    name += ' ';
    name += Pick(kNameWords, random());
    if (random() % 3 == 0) name += std::string(" ") + Pick(kNameWords, random());
    name += Pick(kNameEnds, random());
    chosen.insert(name);
  }
  names.assign(chosen.begin(), chosen.end());
  return names;
}

}  // namespace

// The first call for a count makes the whole list, later ones only look it up. An index outside
// the collection throws std::out_of_range.
std::string GameName(int i, int games) { return Names(games).at(static_cast<std::size_t>(i)); }

void WriteCollection(const std::string& path, int games) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Every collection starts from the same seed, so game i has the same pages whatever the
  // collection's size; only the names depend on it.
  std::mt19937_64 random(7);
  for (int i = 0; i < games; ++i) {
    const auto n = static_cast<std::uint64_t>(i);
    GameRecord game{};
    game.Name.Assign(GameName(i, games));
    // The three fields change at different paces, so they do not repeat together: game 20 gets
    // company 20 % 10 = 0, type 20 / 3 = 6 and systems 20 / 7 = 2.
    game.Company.Assign(Pick(kCompanies, n));
    game.GameType.Assign(Pick(kTypes, n / 3));
    game.Systems.Assign(Pick(kSystems, n / 7));
    for (Line78& line : game.Codes.lines) line.Assign(WordLine(random, kCodeWords, std::size(kCodeWords), false));
    for (Line78& line : game.Description.lines) line.Assign(WordLine(random, kTextWords, std::size(kTextWords), true));
    // The record's bytes in memory are the file's format, one after another with no header.
    out.write(reinterpret_cast<const char*>(&game), sizeof game);
  }
  // A failed open or write leaves the stream in its failed state, so this one check covers them
  // all.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// The process id keeps apart two runs that share a parent folder.
WorkFolder::WorkFolder(const std::string& parent, const std::string& name)
    : path_(parent + "/" + name + "-" + std::to_string(::getpid())) {
  std::filesystem::create_directories(path_);
}

WorkFolder::~WorkFolder() {
  std::error_code ignored;
  // The error_code form does not throw on a failed removal, which would end the program if it left
  // a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) throw std::runtime_error("cannot ask for the free space of " + path);
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 are 4096000 bytes. The cast
  // comes first so that the product is made in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

// Takes a copy because it sorts; the caller's values keep their order. An even count gives the
// mean of the middle two: 4, 1, 3, 2 gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double SecondsToReadWhole(const std::string& path) {
  // Made outside the timed work, so that allocating and zeroing it is not counted.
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
  // fsync acts on the file, not on what this descriptor wrote, so it also flushes what another
  // program, such as cp, has written.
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

namespace sqlite {

namespace {
constexpr const char* kShell = "sqlite3";
}  // namespace

std::vector<std::string> Import(const std::string& db, const std::string& json) {
  // Joins one page's lines with line ends; the %s is replaced below by the page's key in the
  // listing.
  const std::string lines = "(SELECT group_concat(l.value, char(10)) FROM json_each(g.value, '$.%s') AS l)";
  std::string codes = lines, description = lines;
  codes.replace(codes.find("%s"), 2, "codes");
  description.replace(description.find("%s"), 2, "description");
  return {kShell, db,
          "PRAGMA synchronous=FULL; BEGIN;"
          " CREATE TABLE games(name TEXT, company TEXT, type TEXT, systems TEXT, codes TEXT, description TEXT);"
          " INSERT INTO games SELECT g.value->>'name', g.value->>'company', g.value->>'type', g.value->>'systems', " +
              codes + ", " + description + " FROM json_each(readfile('" + json + "')) AS g;" +
              " CREATE INDEX games_name ON games(name); COMMIT;"};
}

std::vector<std::string> Search(const std::string& db, const std::string& text) {
  std::string where;
  for (const char* column : {"name", "company", "type", "systems", "codes", "description"}) {
    where += where.empty() ? " WHERE " : " OR ";
    where += std::string(column) + " LIKE '%" + text + "%'";
  }
  // The ORs count a game once however many columns match. A % or _ in the text would act as a LIKE
  // wildcard.
  return {kShell, db, "SELECT count(*) FROM games" + where + ";"};
}

std::vector<std::string> Dump(const std::string& db) { return {kShell, db, ".dump"}; }

std::vector<std::string> Nothing(const std::string& db) { return {kShell, db, "SELECT 1;"}; }

bool Available() { return RunProgram({kShell, ":memory:", "SELECT 1;"}).succeeded; }

}  // namespace sqlite

int RunBenchmark(int (*run)(int, char**), int argc, char** argv) {
  // Must come before anything is written to stdout, so it stands ahead of run.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Catching here also unwinds run's stack, so its WorkFolder is removed before the exit code is
  // returned.
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
    return 1;
  }
}

void InChildProcess(const std::function<void()>& work) {
  // Text still in the buffers would be copied into the child and written twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start a child process");
  if (pid == 0) {
    int code = 0;
    try {
      // What work changes in memory is lost with the child; only its files and output reach the
      // parent.
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
      code = 1;
    }
    // _exit writes out no buffers, hence this flush. It also runs no destructors, so the child's
    // copy of a WorkFolder does not delete the folder the parent still uses.
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child process failed");
}

Finished RunProgram(std::vector<std::string> arguments, const std::string& output, bool errorsToo) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order added, so standard error joins the output file opened just
  // before.
  if (errorsToo) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  // argv points into this function's own copies of the strings, which must stay unchanged until
  // the program has started.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks a bare name such as cp up in PATH, and returns the error number instead of setting
  // errno.
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return {};
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, where getrusage's RUSAGE_CHILDREN would give the
  // largest of all children so far.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // The peak is filled in for a program that failed as well, so the memory of a refused import can
  // be reported.
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

}  // namespace cheatfolio::bench
