// The real cheatfolio in a pseudo-terminal (TERM=xterm) under locales that are not UTF-8: the
// frames go through the terminal's line-drawing set, the other characters through the locale's
// own set, and a key of an 8-bit locale is its character.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pty_process.h"
#include "support/pty_run.h"

namespace cheatfolio {
namespace {

using testing::NamedGames;
using testing::PtyProcess;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WriteGameFile;
using namespace std::chrono_literals;

// The title's double frame, drawn single in xterm's line-drawing set: ESC ( 0 switches it on,
// l q k are the top left corner, the line and the top right corner, x the side on the next row
// before ESC ( B switches it off for the title.
const std::string kTitleTop = "\x1b[5;1H\x1b(0l" + std::string(78, 'q') + "k\x1b[6;1Hx\x1b[97;44m\x1b(B Cheatfolio v1.0";
// The list's separator, alone in the set.
const std::string kSeparator = "\x1b(0x\x1b(B";

// A Latin-1 locale, made with localedef into a folder of its own (LOCPATH), since few systems
// have one installed.
class Latin1Locale {
 public:
  Latin1Locale() : folder_(std::filesystem::temp_directory_path() / ("cheatfolio-locale-XXXXXX")) {
    std::string pattern = folder_.string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    const std::string command = "localedef -i fr_FR -f ISO-8859-1 '" + (folder_ / kName).string() + "' 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }
  ~Latin1Locale() { std::filesystem::remove_all(folder_); }
  bool Made() const { return made_; }
  // Leaks are not looked for in this run: under LOCPATH the C library's newlocale, which the
  // print system's p11-kit calls as it is loaded, keeps its copy of the search path for ever.
  std::vector<std::string> Environment() const {
    return {"LOCPATH=" + folder_.string(), std::string("LC_ALL=") + kName, "LSAN_OPTIONS=detect_leaks=0"};
  }

 private:
  static constexpr const char* kName = "fr_FR.ISO-8859-1";
  std::filesystem::path folder_;
  bool made_ = false;
};

std::string HighBytes(const std::string& text) {
  std::string high;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) high += c;
  }
  return high;
}

void WriteCollection() {
  // CAFÉ's É is code page 437's 144, é its 130.
  WriteGameFile("Game.dat", NamedGames({"ALPHA", "BETA", "CAF\x82"}));
  WriteBytes("CONFIG.GAM", "printout.txt\r\n");
}

TEST(LocaleTerminal, TheCLocaleGetsTheLineDrawingSetAndNoByteAbove127) {
  ScratchFolder folder;
  WriteCollection();
  PtyProcess run(CHEATFOLIO_PROGRAM, folder.Path(), nullptr, {}, RLIM_INFINITY, {"LC_ALL=C"});
  ASSERT_TRUE(run.WaitForText(kTitleTop)) << run.TerminalOutput();
  run.Type("x");
  ASSERT_TRUE(run.WaitForText(kSeparator)) << run.TerminalOutput();
  ASSERT_TRUE(run.WaitForText("CAF?")) << run.TerminalOutput();  // é: the C locale has no such character
  run.ReadFor(200ms);
  run.Type("\x1b");
  EXPECT_EQ(run.WaitForEnd(), 0);
  EXPECT_EQ(HighBytes(run.TerminalOutput()), "");
  // The line-drawing set is switched off in the give-back too, for a frame a signal cut short.
  EXPECT_NE(run.TerminalOutput().find("\x1b(B" + std::string(testing::kGiveBack)), std::string::npos);
}

TEST(LocaleTerminal, ASignalGivesTheTerminalBackWithTheLineDrawingSetOff) {
  ScratchFolder folder;
  WriteCollection();
  PtyProcess run(CHEATFOLIO_PROGRAM, folder.Path(), nullptr, {}, RLIM_INFINITY, {"LC_ALL=C"});
  ASSERT_TRUE(run.WaitForText(kTitleTop)) << run.TerminalOutput();
  run.ReadFor(100ms);
  ::kill(run.Pid(), SIGTERM);
  EXPECT_EQ(run.WaitForEnd(), -1);
  EXPECT_TRUE(run.TerminalOutput().ends_with("\x1b(B" + std::string(testing::kGiveBack))) << run.TerminalOutput();
}

TEST(LocaleTerminal, ALatin1LocaleShowsAndTypesEAcuteAsItsByte) {
  const Latin1Locale locale;
  ASSERT_TRUE(locale.Made()) << "localedef (Debian's locales package) could not make fr_FR.ISO-8859-1";
  ScratchFolder folder;
  WriteCollection();
  PtyProcess run(CHEATFOLIO_PROGRAM, folder.Path(), nullptr, {}, RLIM_INFINITY, locale.Environment());
  ASSERT_TRUE(run.WaitForText(kTitleTop)) << run.TerminalOutput();
  run.Type("x");
  ASSERT_TRUE(run.WaitForText(kSeparator)) << run.TerminalOutput();
  ASSERT_TRUE(run.WaitForText("CAF\xe9")) << run.TerminalOutput();
  // é typed into the search finds CAFÉ, whose row is drawn again under the cursor's bar.
  run.Type("/");
  ASSERT_TRUE(run.WaitForText("Find:")) << run.TerminalOutput();
  run.Type("\xe9");
  ASSERT_TRUE(run.WaitForText("\xe9")) << run.TerminalOutput();
  run.Type("\r");
  ASSERT_TRUE(run.WaitForText("CAF\xe9")) << run.TerminalOutput();
  run.ReadFor(200ms);
  run.Type("\x1b");
  EXPECT_EQ(run.WaitForEnd(), 0) << run.StandardError() << run.TerminalOutput().substr(run.TerminalOutput().size() - 400);
  // Every byte above 127 is an é: nothing was written in UTF-8.
  const std::string high = HighBytes(run.TerminalOutput());
  EXPECT_EQ(high, std::string(high.size(), '\xe9'));
  EXPECT_GE(high.size(), 3u);
}

}  // namespace
}  // namespace cheatfolio
