// Memory that runs out during a save: the program ends by the failure rule with code 203, the
// terminal given back and the collection as it was; the collection tool ends with exit status 3.
// The memory runs out through the test binary's own operator new, and once for real, under an
// address-space limit, in the optimised build's cheatfolio.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/failure_ending.h"
#include "app/startup.h"
#include "session/standard_output.h"
#include "db/file_names.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"
#include "setup/prnsetup.h"
#include "support/failing_allocation.h"
#include "support/fixtures.h"
#include "support/pty_process.h"
#include "support/pty_run.h"
#include "support/recording.h"
#include "support/rewrite_checks.h"
#include "support/screen_text.h"
#include "tool/tool_run.h"

namespace cheatfolio {
namespace {

using namespace std::chrono_literals;
using testing::FailingAllocation;
using testing::IsFailureLine;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

constexpr const char* kProgram = CHEATFOLIO_PROGRAM;
constexpr std::string_view kSavingNotice = "Saving.. Please wait";
// Larger than anything a run allocates before it saves; the rewrite reads and copies records in
// buffers of about 1 MB.
constexpr std::size_t kLarge = 512 * 1024;
constexpr const char* kSentence = "cheatfolio: out of memory.";

// More games than one of the rewrite's buffers holds.
void WriteCollection() {
  testing::WriteGameFile(kGameFileName, testing::NumberedGames(1000));
  WriteBytes(kConfigFileName, "printout.txt\r\n");
}

// Alt-A with a name, a company, a type, systems and both pages left empty, then Y to save.
const std::vector<KeyEvent> kAddition = [] {
  std::vector<KeyEvent> sequence = {KeyEvent::Char('x'), keys::kAltA};
  for (const char c : std::string_view("ZAXXON\rSega\rShooter\rArcade\rx")) {
    sequence.push_back(KeyEvent::Char(static_cast<std::uint8_t>(c)));
  }
  for (const KeyEvent key : {keys::kEsc, KeyEvent::Char('x'), keys::kEsc, KeyEvent::Char('Y')}) sequence.push_back(key);
  return sequence;
}();

// The headless terminal, making the chosen allocation fail once the saving notice is shown.
struct FailingAtTheSave : HeadlessTerminal {
  FailingAtTheSave(long failingNth, std::size_t failingMinimum) : nth(failingNth), minimum(failingMinimum) {}
  void Present(const ScreenImage& screen) override {
    HeadlessTerminal::Present(screen);
    if (!failing && testing::RowText(screen, 1).starts_with(kSavingNotice)) failing.emplace(nth, minimum);
  }
  long nth;
  std::size_t minimum;
  std::optional<FailingAllocation> failing;
};

TEST(OutOfMemory, DuringASaveCheatfolioEndsWithCode203AndTheCollectionAsItWas) {
  struct Case {
    const char* name;
    long nth;
    std::size_t minimum;
  };
  for (const Case& test : {Case{"the save's first allocation", 1, 0}, Case{"the rewrite's buffer", 1, kLarge}}) {
    SCOPED_TRACE(test.name);
    ScratchFolder folder;
    WriteCollection();
    const std::string collection = ReadBytes(kGameFileName);
    FailingAtTheSave terminal(test.nth, test.minimum);
    for (const KeyEvent key : kAddition) terminal.Key(key);
    Console console(terminal, terminal);
    testing::CapturedOutput output;
    ProgramState state(console, output);
    std::optional<EarlyEnd> end;
    try {
      RunCheatfolio(state);
    } catch (...) {
      end = ExplainCheatfolioEnd(std::current_exception());
    }
    ASSERT_TRUE(terminal.failing.has_value()) << "no save began";
    EXPECT_TRUE(terminal.failing->Struck());
    ASSERT_TRUE(end.has_value()) << "the run did not end by the failure rule";
    EXPECT_EQ(end->code, 203);
    EXPECT_TRUE(IsFailureLine(end->line, 203));
    EXPECT_EQ(end->sentence, kSentence);
    EXPECT_TRUE(ReadBytes(kGameFileName) == collection) << "the collection changed";
  }
}

int RunCheatfolioBody(Console& console) {
  DescriptorOutput output;
  ProgramState state(console, output);
  return RunCheatfolio(state);
}

// The ending through the real terminal: the failure line at the cursor and on standard output,
// the sentence on standard error, the terminal's modes and screen given back.
TEST(OutOfMemory, TheRealTerminalIsGivenBackAndTheFailureLineAndSentenceWritten) {
  ScratchFolder folder;
  WriteCollection();
  const std::string collection = ReadBytes(kGameFileName);
  testing::PtyScript script;
  for (const std::string keys : {"x", "\x1b" "a", "ZAXXON\rSega\rShooter\rArcade\rx", "\x1b", "x", "\x1b", "y"}) {
    script.keys.push_back(keys);
  }
  script.pauseMilliseconds = 250;
  const testing::PtyRun run = testing::RunInPty(
      [](Console& console) {
        const FailingAllocation failing(1, kLarge);
        return RunCheatfolioBody(console);
      },
      ExplainCheatfolioEnd, script);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 203);
  const std::size_t saving = run.terminal.find(kSavingNotice);
  ASSERT_NE(saving, std::string::npos) << "no save began";
  EXPECT_NE(run.terminal.find(testing::kGiveBack, saving), std::string::npos);
  ASSERT_TRUE(run.standardOutput.ends_with("\r\n")) << run.standardOutput;
  const std::string line = run.standardOutput.substr(0, run.standardOutput.size() - 2);
  EXPECT_TRUE(IsFailureLine(line, 203));
  EXPECT_EQ(run.standardError, line + "\r\n" + kSentence + "\n");
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection) << "the collection changed";
}

// The peak of the address space of the process `pid`, in bytes (VmPeak of its status).
rlim_t PeakAddressSpace(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmPeak:")) return static_cast<rlim_t>(std::stoul(line.substr(7))) * 1024;
  }
  return 0;
}

// Memory run out for real: the optimised build's cheatfolio, limited to the address space that
// a run needs to reach the game list and half a megabyte more, runs out in the save's first
// buffer of about a megabyte.
TEST(OutOfMemory, UnderAnAddressSpaceLimitTheRealCheatfolioEndsASaveWithCode203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build cannot start under an address-space limit (AddressSanitizer "
                  "reserves terabytes of it for its shadow memory); build/release-warnings runs this test";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the ThreadSanitizer build cannot start under an address-space limit (ThreadSanitizer "
                  "maps terabytes of it for its shadow memory); build/release-warnings runs this test";
#endif
  ScratchFolder folder;
  WriteCollection();
  const std::string collection = ReadBytes(kGameFileName);
  rlim_t needed = 0;
  {
    testing::PtyProcess probe(kProgram, folder.Path());
    ASSERT_TRUE(probe.WaitForText("v1.0"));
    probe.Type("x");
    ASSERT_TRUE(probe.WaitForText("GAME 0001"));
    probe.ReadFor(300ms);
    needed = PeakAddressSpace(probe.Pid());
    probe.Type("\x1b");
    ASSERT_EQ(probe.WaitForEnd(), 0);
  }
  ASSERT_GT(needed, 0u);
  testing::PtyProcess run(kProgram, folder.Path(), nullptr, {}, needed + kLarge);
  const std::pair<std::string_view, std::string_view> steps[] = {
      {"v1.0", "x"},         {"GAME 0001", "\x1b" "a"}, {"adding?", "ZAXXON\r"}, {"company", "Sega\r"},
      {"type", "Shooter\r"}, {"systems", "Arcade\r"},   {"continue", "x"},       {"", "\x1b"},
      {"continue", "x"},     {"", "\x1b"},              {"Y-n", "y"},
  };
  for (const auto& [text, keys] : steps) {
    ASSERT_TRUE(text.empty() || run.WaitForText(text)) << "the program never showed \"" << text << "\"";
    run.Type(keys);
  }
  EXPECT_EQ(run.WaitForEnd(), 203) << run.StandardError();
  const std::string& shown = run.TerminalOutput();
  const std::size_t saving = shown.find(kSavingNotice);
  ASSERT_NE(saving, std::string::npos) << "no save began";
  EXPECT_NE(shown.find(testing::kGiveBack, saving), std::string::npos);
  const std::string& out = run.StandardOutput();
  ASSERT_TRUE(out.ends_with("\r\n")) << out;
  EXPECT_TRUE(IsFailureLine(out.substr(0, out.size() - 2), 203));
  EXPECT_EQ(run.StandardError(), out + kSentence + "\n");
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection) << "the collection changed";
}

TEST(OutOfMemory, TheCollectionToolEndsWithStatus3AndItsSentence) {
  ScratchFolder folder;
  WriteCollection();
  const std::string collection = ReadBytes(kGameFileName);
  WriteBytes("game.json",
             R"([{"name": "ZAXXON", "company": "Sega", "type": "Shooter", "systems": "Arcade",)"
             R"( "codes": [], "description": []}])");
  testing::ToolRun run;
  {
    const FailingAllocation failing(1, kLarge);
    run = testing::RunTool({"import", "--merge", "game.json"});
    EXPECT_TRUE(failing.Struck());
  }
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cheatfolio-tool: out of memory.\n");
  EXPECT_TRUE(ReadBytes(kGameFileName) == collection) << "the collection changed";
}

TEST(OutOfMemory, BothProgramsExplainItAsCode203) {
  for (const auto& [explain, sentence] : {std::pair{EndExplainer(ExplainCheatfolioEnd), kSentence},
                                          std::pair{EndExplainer(ExplainPrnsetupEnd), "prnsetup: out of memory."}}) {
    const std::optional<EarlyEnd> end = explain(std::make_exception_ptr(std::bad_alloc()));
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 203);
    EXPECT_TRUE(IsFailureLine(end->line, 203));
    EXPECT_EQ(end->sentence, sentence);
  }
}

}  // namespace
}  // namespace cheatfolio
