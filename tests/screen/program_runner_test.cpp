// The runner and the real terminal in a pseudo-terminal: what the terminal receives on each way
// out, the exit codes, and the modes given back.
#include "screen/program_runner.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "db/failure.h"
#include "db/record_file.h"
#include "db/text_file.h"
#include "screen/furniture.h"
#include "support/pty_run.h"

namespace cheatfolio {
namespace {

using testing::kGiveBack;
using testing::kTakeOver;
using testing::PtyRun;

std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Failed file operations end the way the programs end them; every other exception is unknown.
std::optional<EarlyEnd> ExplainFileFailures(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileFailure& failure) {
    return EarlyEnd{failure.Code(), FailureLine(failure), FailureSentence(failure, "prog")};
  } catch (...) {
    return std::nullopt;
  }
}

// Runs `body` in a pseudo-terminal; `keys` are typed and `signal` (if not 0) is sent.
PtyRun RunInPty(const std::function<int(Console&)>& body, std::string_view keys, int signal = 0) {
  testing::PtyScript script;
  if (!keys.empty()) script.keys.emplace_back(keys);
  script.signal = signal;
  return testing::RunInPty(body, ExplainFileFailures, script);
}

bool EndsWith(const std::string& text, std::string_view end) { return text.ends_with(end); }

TEST(ProgramRunner, NormalEndGivesTheTerminalBackAndReturnsTheBodysCode) {
  const PtyRun run = RunInPty(
      [](Console& console) {
        console.WriteText("Hi");
        return console.GetKey() == 'q' ? 7 : 1;
      },
      "q");
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_TRUE(run.terminal.starts_with(kTakeOver)) << run.terminal;
  EXPECT_NE(run.terminal.find("Hi"), std::string::npos);
  // What the last screen showed stays readable on the terminal's own screen.
  EXPECT_TRUE(EndsWith(run.terminal, std::string(kGiveBack) + "Hi\r\n")) << run.terminal;
  // The modes as forkpty made them: canonical input with echo, output processing.
  EXPECT_NE(run.modesAfter.c_lflag & ICANON, 0u);
  EXPECT_NE(run.modesAfter.c_lflag & ECHO, 0u);
  EXPECT_NE(run.modesAfter.c_oflag & OPOST, 0u);
  EXPECT_NE(run.modesAfter.c_cc[VSUSP], _POSIX_VDISABLE);
  EXPECT_EQ(run.standardOutput, "");
}

TEST(ProgramRunner, TextLeftOnScreenKeepsRowsUpToTheLastWithText) {
  ScreenImage screen;
  auto put = [&](int column, int row, std::string_view text) {
    for (const char c : text) screen.At(column++, row).ch = static_cast<std::uint8_t>(c);
  };
  EXPECT_EQ("", TextLeftOnScreen(screen));
  put(1, 1, "What port? LPT1");
  put(1, 2, "LPT1 Is this correct?");
  put(3, 4, "\xC9\xCD");  // code page 437 comes out as UTF-8
  put(80, 4, "x");
  EXPECT_EQ("What port? LPT1\nLPT1 Is this correct?\n\n  \u2554\u2550" + std::string(75, ' ') + "x\n",
            TextLeftOnScreen(screen));
}

TEST(ProgramRunner, KeysArriveDecodedWithCtrlBackslashAndCtrlZAsPlainKeys) {
  const PtyRun run = RunInPty(
      [](Console& console) {
        const bool ok = console.GetKey() == 28 && console.GetKey() == 26 && console.GetKey() == 0 &&
                        console.GetKey() == 72 && console.GetKey() == 130 && console.GetKey() == 27;
        return ok ? 0 : 1;
      },
      "\x1c\x1a\x1b[A\xc3\xa9\x1b");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.signal, 0);
}

TEST(ProgramRunner, AFailureShowsItsLineOnTheScreenThenOnStandardOutputAndError) {
  const PtyRun run = RunInPty(
      [](Console& console) {
        console.WriteText("Is this correct?");
        console.GetKey();
        StopOnFileError(5, "CONFIG.GAM", FileOp::kCreate);
        return 0;
      },
      "y");
  EXPECT_EQ(run.exitCode, 5);
  // On the screen at the cursor (only the cells that changed are sent, so the blanks between
  // the words are not), before the terminal is given back.
  const std::size_t shown = run.terminal.find("\x1b[?25lRuntime\x1b[1;25Herror\x1b[1;31H005\x1b[1;35Hat");
  ASSERT_NE(shown, std::string::npos) << run.terminal;
  EXPECT_LT(shown, run.terminal.find(kGiveBack));
  const std::string line = run.standardOutput;
  EXPECT_TRUE(line.starts_with("Runtime error 005 at ")) << line;
  EXPECT_TRUE(EndsWith(line, ".\r\n")) << line;
  // Standard output is a pipe here, not the terminal, so standard error has the line too.
  EXPECT_EQ(run.standardError, line + "prog: could not create \"CONFIG.GAM\": error 5.\n");
}

TEST(ProgramRunner, CtrlCEndsWithCode255AndCaretCAfterTheTerminalIsGivenBack) {
  const PtyRun run = RunInPty(
      [](Console& console) {
        for (;;) console.GetKey();
        return 0;
      },
      "\x03");
  EXPECT_EQ(run.exitCode, kBreakExitCode);
  // "^C\r\n", written once the modes are back: the terminal's own ONLCR makes its LF CR LF.
  EXPECT_TRUE(EndsWith(run.terminal, std::string(kGiveBack) + "^C\r\r\n")) << run.terminal;
}

TEST(ProgramRunner, AnEndingSignalGivesTheTerminalBackAndStillEndsTheProgram) {
  for (const int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGSEGV, SIGABRT}) {
    const PtyRun run = RunInPty(
        [](Console& console) {
          for (;;) console.GetKey();
          return 0;
        },
        "", signal);
    // A crash signal ends it through the action there was before: the default, or under the
    // sanitizers their report and exit.
    EXPECT_TRUE(run.signal == signal || run.exitCode > 0) << signal;
    EXPECT_TRUE(EndsWith(run.terminal, kGiveBack)) << signal << run.terminal;
    EXPECT_NE(run.modesAfter.c_lflag & ICANON, 0u) << signal;
  }
}

TEST(ProgramRunner, AWriteToAClosedPipeIsAFailureNotASilentDeath) {
  // Printouts go to standard output; when that is a pipe whose reader has gone, the write must
  // fail like any other (and the terminal be given back), not kill the program with SIGPIPE.
  const PtyRun run = RunInPty(
      [](Console& console) {
        console.GetKey();
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return 1;
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        TextFile output;
        output.Attach(STDOUT_FILENO, "");
        output.Write("printout\r\n");
        return 0;
      },
      "p");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 162);
  EXPECT_NE(run.terminal.find(kGiveBack), std::string::npos) << run.terminal;
  EXPECT_TRUE(run.standardError.starts_with("Runtime error 162 at ")) << run.standardError;
}

TEST(ProgramRunner, AWriteBeyondTheFileSizeLimitIsDiskFullNotASilentDeath) {
  const PtyRun run = RunInPty(
      [](Console& console) {
        console.GetKey();
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecordFile file;
        BindFile(file, "/tmp/cheatfolio-fsize-test.dat");
        CreateRecordFile(file);
        EraseRecordFile(file);
        WriteRecord(file, GameRecord{});
        return 0;
      },
      "w");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_NE(run.terminal.find(kGiveBack), std::string::npos) << run.terminal;
}

TEST(ProgramRunner, WithoutATerminalSaysSoAndReturns1) {
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();  // no controlling terminal any more
    ::dup2(err[1], STDERR_FILENO);
    ::_exit(RunInRealTerminal("prog", [](Console&) { return 0; }, ExplainFileFailures));
  }
  ::close(err[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Drain(err[0]), "prog: there is no terminal to run in; start it from a terminal window.\n");
  ::close(err[0]);
}

TEST(ProgramRunner, CuesKeepTheirTimeAndPrintNothingWhereTheyCannotSound) {
  // This machine has no sound card and the pseudo-terminal is no virtual console: the speaker
  // falls back to silence. The cues still take their time, and no sound library says a word on
  // standard error, which would be the user's screen.
  const PtyRun run = RunInPty(
      [](Console& console) {
        console.GetKey();
        const auto started = std::chrono::steady_clock::now();
        CueFanfare(console);
        CueExit(console);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        return static_cast<int>(took.count() / 10);  // in hundredths of a second
      },
      "k");
  EXPECT_GE(run.exitCode, 60);
  EXPECT_LE(run.exitCode, 64);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, "");
}

}  // namespace
}  // namespace cheatfolio
