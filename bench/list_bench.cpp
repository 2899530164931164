// How the game list and the name lookup scale from a small collection to a full one of 32767
// games. Prints, for each kind of key, the time per key on both and their ratio, all measured in
// this one run; and how much memory the process gained while browsing the full collection.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/browse_games.h"
#include "core/find_game.h"
#include "core/program_state.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"

namespace cheatfolio {
namespace {

constexpr int kFullCollection = 32767;
constexpr int kSmallCollection = 21;

class NoOutput : public StandardOutput {
 public:
  void Write(std::string_view) override {}
  bool IsScreen() const override { return false; }
};

// Game names spread over the alphabet like a real collection: "A 00000" ... "Z 32766".
std::string GameName(int i, int games) {
  char name[32];
  std::snprintf(name, sizeof name, "%c %05d", 'A' + (i * 26 / games), i);
  return name;
}

void WriteCollection(const std::string& path, int games) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < games; ++i) {
    GameRecord game{};
    game.Name.Assign(GameName(i, games));
    game.Company.Assign("Company");
    game.GameType.Assign("Type");
    game.Systems.Assign("Systems");
    out.write(reinterpret_cast<const char*>(&game), sizeof game);
  }
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Seconds per key for `keys` pressed in the game list over `path` (then Esc).
double SecondsPerKey(const std::string& path, const std::vector<KeyEvent>& keys) {
  HeadlessTerminal terminal;
  for (const KeyEvent& key : keys) terminal.Key(key);
  terminal.Key(keys::kEsc);
  Console console(terminal, terminal);
  NoOutput output;
  ProgramState state(console, output);
  BindFile(state.GameFile, path);
  const auto start = std::chrono::steady_clock::now();
  BrowseGames(state);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / static_cast<double>(keys.size() + 1);
}

double SecondsPerLookup(const std::string& path, const std::string& name, int times) {
  HeadlessTerminal terminal;
  Console console(terminal, terminal);
  NoOutput output;
  ProgramState state(console, output);
  BindFile(state.GameFile, path);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) FindGame(state, MakeLine(name));
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / times;
}

std::vector<KeyEvent> Repeat(KeyEvent key, int times) { return std::vector<KeyEvent>(static_cast<std::size_t>(times), key); }

void Report(const char* what, double small, double full) {
  std::printf("%-34s %10.1f us %12.1f us %10.2f\n", what, small * 1e6, full * 1e6, full / small);
}

int Run() {
  const auto folder = std::filesystem::temp_directory_path() / ("cheatfolio-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string small = (folder / "small.dat").string();
  const std::string full = (folder / "full.dat").string();
  WriteCollection(small, kSmallCollection);
  WriteCollection(full, kFullCollection);

  std::printf("collections of %d and %d games (%.0f MB)\n", kSmallCollection, kFullCollection,
              kFullCollection * 4266.0 / 1e6);
  std::printf("%-34s %13s %15s %10s\n", "per key", "small", "full", "full/small");
  const long before = PeakKilobytes();
  Report("Down", SecondsPerKey(small, Repeat(keys::kDown, 400)), SecondsPerKey(full, Repeat(keys::kDown, 400)));
  Report("PgDn", SecondsPerKey(small, Repeat(keys::kPgDn, 200)), SecondsPerKey(full, Repeat(keys::kPgDn, 200)));
  Report("other key (refill only)", SecondsPerKey(small, Repeat(KeyEvent::Char('1'), 400)),
         SecondsPerKey(full, Repeat(KeyEvent::Char('1'), 400)));
  Report("letter M (reads up to the M games)", SecondsPerKey(small, Repeat(KeyEvent::Char('M'), 10)),
         SecondsPerKey(full, Repeat(KeyEvent::Char('M'), 10)));
  Report("letter Z (reads up to the Z games)", SecondsPerKey(small, Repeat(KeyEvent::Char('Z'), 10)),
         SecondsPerKey(full, Repeat(KeyEvent::Char('Z'), 10)));
  Report("find the last game by name",
         SecondsPerLookup(small, GameName(kSmallCollection - 1, kSmallCollection), 10),
         SecondsPerLookup(full, GameName(kFullCollection - 1, kFullCollection), 10));
  std::printf("memory gained while browsing: %ld KB (peak %ld KB)\n", PeakKilobytes() - before, PeakKilobytes());
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace cheatfolio

int main() { return cheatfolio::Run(); }
