// The runner and the real terminal in a pseudo-terminal: what the terminal receives on each way
// out, the exit codes, and the modes given back.
#include "screen/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "db/failure.h"
#include "db/record_file.h"
#include "db/text_file.h"
#include "screen/furniture.h"
#include "screen/terminal_modes.h"
#include "screen/terminal_signals.h"
#include "support/pty_run.h"

namespace cheatfolio {
namespace {

using testing::kGiveBack;
using testing::kTakeOver;
using testing::Drain;
using testing::PtyRun;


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

// A terminal that speaks the keyboard protocol has "disambiguate escape codes" pushed once it
// has answered, Esc and Ctrl-C arrive in the protocol's forms, and every way out pops it before
// the terminal's own screen comes back; a wait on an outside party pops it for its length.
TEST(ProgramRunner, TheKeyboardProtocolIsPushedAtStartAndPoppedOnEveryWayOut) {
  const std::string push(testing::kPushKeyboardProtocol), pop(testing::kPopKeyboardProtocol);
  const std::string askedAndTaken = std::string(kTakeOver) + std::string(testing::kAskKeyboardProtocol);
  const std::string poppedAndGivenBack = pop + std::string(kGiveBack);
  struct Case {
    const char* what;
    std::function<int(Console&)> body;
    std::string keys;
    int signal;
    int exitCode;  // -1: ended by the signal
    std::string end;  // what the terminal received last
  };
  const auto returnTheKey = [](Console& console) {
    console.WriteText("Hi");
    return static_cast<int>(console.GetKey());
  };
  const Case cases[] = {
      {"Esc at once, a normal end", returnTheKey, "\x1b[27u", 0, 27, poppedAndGivenBack + "Hi\r\n"},
      {"Alt-D as the protocol sends it", returnTheKey, "\x1b[100;3u", 0, 0, poppedAndGivenBack + "Hi\r\n"},
      {"Ctrl-C as the protocol sends it is Ctrl-Break", returnTheKey, "\x1b[99;5u", 0, kBreakExitCode,
       poppedAndGivenBack + "^C\r\r\n"},
      {"a failure",
       [](Console& console) {
         console.GetKey();
         StopOnFileError(5, "CONFIG.GAM", FileOp::kCreate);
         return 0;
       },
       "y", 0, 5, poppedAndGivenBack},
      {"a signal", returnTheKey, "", SIGTERM, -1, poppedAndGivenBack},
      {"a wait on an outside party pops it for its length, and Esc after it is at once again",
       [](Console& console) {
         console.GetKey();
         { const OutsideWait wait(console); }
         return static_cast<int>(console.GetKey());
       },
       "w", 0, 27, poppedAndGivenBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::PtyScript script;
    script.keyboardProtocol = true;
    script.keys = {c.keys};
    if (std::string_view(c.what).starts_with("a wait")) script.keys.push_back("\x1b[27u");
    script.signal = c.signal;
    const PtyRun run = testing::RunInPty(c.body, ExplainFileFailures, script);
    EXPECT_EQ(c.exitCode >= 0 ? run.exitCode : run.signal, c.exitCode >= 0 ? c.exitCode : c.signal);
    ASSERT_TRUE(run.terminal.starts_with(askedAndTaken)) << run.terminal;
    // Pushed once the answer has come, after the first frame; popped exactly once at the end.
    const std::size_t pushedAt = run.terminal.find(push);
    ASSERT_NE(pushedAt, std::string::npos) << run.terminal;
    EXPECT_GT(pushedAt, run.terminal.find("Hi") == std::string::npos ? askedAndTaken.size() : run.terminal.find("Hi"));
    const std::size_t givenBackAt = run.terminal.rfind(kGiveBack);
    ASSERT_NE(givenBackAt, std::string::npos) << run.terminal;
    EXPECT_EQ(run.terminal.rfind(pop), givenBackAt - pop.size()) << run.terminal;
    EXPECT_TRUE(run.terminal.ends_with(c.end)) << run.terminal;
    if (std::string_view(c.what).starts_with("a wait")) {
      // Popped for the wait and pushed again after it, then popped by the give-back.
      const std::size_t poppedForTheWait = run.terminal.find(pop, pushedAt);
      EXPECT_EQ(run.terminal.find(push, pushedAt + push.size()), poppedForTheWait + pop.size()) << run.terminal;
    }
    EXPECT_NE(run.modesAfter.c_lflag & ICANON, 0u);
  }
}

// Makes the calling process's group the terminal's foreground, as a shell does for a job, and
// for itself once the job has ended (SIGTTOU would stop it, outside the foreground).
void BecomeForeground(int terminal) {
  std::signal(SIGTTOU, SIG_IGN);
  ::tcsetpgrp(terminal, ::getpgrp());
  std::signal(SIGTTOU, SIG_DFL);
}

// A program that ends before its first key has not read the terminal's answer to the start's
// questions yet: it waits for it a moment and swallows it, so that no letters of it land in the
// shell's input.
TEST(ProgramRunner, AnAnswerStillOnItsWayAtTheEndIsSwallowedNotLeftToTheShell) {
  const winsize size{25, 80, 0, 0};
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, &size), 0);
  int written[2], report[2];
  ASSERT_EQ(::pipe(written), 0);
  ASSERT_EQ(::pipe(report), 0);
  // A stand-in for the shell: it holds the terminal, runs the program in the foreground, and once
  // the program has ended and the answer has been written, says how many bytes wait in its input.
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    const pid_t program = ::fork();
    if (program == 0) {
      ::setpgid(0, 0);
      BecomeForeground(terminal);
      ::setenv("TERM", "xterm", 1);
      ::_exit(testing::RunAsMainDoes([](Console&) { return 3; }, ExplainFileFailures));
    }
    ::setpgid(program, program);
    int status = 0;
    ::waitpid(program, &status, 0);
    char byte;
    [[maybe_unused]] ssize_t n = ::read(written[0], &byte, 1);
    // The terminal back in the shell's hands, read as its line editor does, not a line at a time.
    BecomeForeground(terminal);
    termios raw{};
    ::tcgetattr(terminal, &raw);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    ::tcsetattr(terminal, TCSANOW, &raw);
    // The pseudo-terminal passes what was written on a moment later.
    pollfd pending{terminal, POLLIN, 0};
    char input[256];
    const ssize_t got = ::poll(&pending, 1, 300) == 1 ? ::read(terminal, input, sizeof input) : 0;
    const int left = got > 0 ? static_cast<int>(got) : 0;
    const int results[2] = {WEXITSTATUS(status), left};
    n = ::write(report[1], results, sizeof results);
    ::_exit(0);
  }
  ::close(written[0]);
  ::close(report[1]);
  std::string shown;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown.find(testing::kAskKeyboardProtocol) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd watched{master, POLLIN, 0};
    if (::poll(&watched, 1, 50) == 1) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // A slow link: the answer comes a moment after the question.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string_view answer = testing::kDeviceAttributesAnswer;
  EXPECT_EQ(::write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  EXPECT_EQ(::write(written[1], "!", 1), 1);
  int results[2] = {-1, -1};
  EXPECT_EQ(::read(report[0], results, sizeof results), static_cast<ssize_t>(sizeof results));
  ::waitpid(shell, nullptr, 0);
  EXPECT_EQ(results[0], 3);
  EXPECT_EQ(results[1], 0) << "bytes of the answer left for the shell";
  for (const int fd : {master, terminal, written[1], report[0]}) ::close(fd);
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

// The terminal, for the hook below: a hook is a plain function and reaches it no other way.
int hookTerminal = -1;
void MarkTheTerminal() { WriteFully(hookTerminal, "[hook]"); }

// What else must stop at once when a signal ends the program (a tone) is stopped by the hook
// set at start-up: in the handler, before the terminal is given back. No other end calls it.
TEST(ProgramRunner, AnEndingSignalCallsTheHookBeforeGivingTheTerminalBack) {
  const auto waitWithTheHook = [](Console& console) {
    hookTerminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    SetEndingSignalHook(MarkTheTerminal);
    for (;;) console.GetKey();
    return 0;
  };
  const PtyRun ended = RunInPty(waitWithTheHook, "", SIGTERM);
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_TRUE(EndsWith(ended.terminal, "[hook]" + std::string(kGiveBack))) << ended.terminal;
  const PtyRun broken = RunInPty(waitWithTheHook, "\x03");
  EXPECT_EQ(broken.exitCode, kBreakExitCode);
  EXPECT_EQ(broken.terminal.find("[hook]"), std::string::npos) << broken.terminal;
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
    ::_exit(testing::RunAsMainDoes([](Console&) { return 0; }, ExplainFileFailures));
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

// Job control, ignored signals and terminals that cannot be used, in a pseudo-terminal as a
// shell would run the program: in a process group of its own in the foreground, its parent a
// small stand-in for the shell (so that a stop signal stops it; a process group without a
// parent in its session would not stop).

// The pseudo-terminals stand in for a terminal window, which says what it is: without TERM the
// programs refuse to start, and its value picks the colours the expected bytes are written in.
class TerminalType : public ::testing::Environment {
  void SetUp() override { ::setenv("TERM", "xterm", 1); }
};
[[maybe_unused]] ::testing::Environment* const kTerminalType =
    ::testing::AddGlobalTestEnvironment(new TerminalType);

// The terminal modes as stty -g shows them, so that a difference is readable.
std::string SttyG(const termios& modes) {
  char field[16];
  std::string text;
  for (const tcflag_t flags : {modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag}) {
    std::snprintf(field, sizeof field, "%x:", static_cast<unsigned>(flags));
    text += field;
  }
  for (const cc_t c : modes.c_cc) {
    std::snprintf(field, sizeof field, "%x:", static_cast<unsigned>(c));
    text += field;
  }
  return text;
}

std::string ModesOf(int fd) {
  termios modes{};
  ::tcgetattr(fd, &modes);
  return SttyG(modes);
}

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

struct Job {
  int master = -1;
  pid_t program = 0;
  std::string terminal;  // every byte the program wrote to its terminal so far
  std::size_t seen = 0;  // where the next WaitFor starts looking
  std::string modesBefore;
  int told = -1;  // the read end of the pipe the program's TellTheTest writes to
  bool stuck = false;  // a step waited in vain: the steps after it are left out
  // The keys typed that the program has not been seen to read, and how much it had read of any
  // file when the first of them was typed.
  std::size_t typedUnread = 0;
  long long readBeforeTyping = 0;
};

// How many bytes `pid` has read so far, from any file (the rchar of /proc/PID/io).
long long BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string field;
  long long count = 0;
  while (io >> field >> count) {
    if (field == "rchar:") return count;
  }
  ADD_FAILURE() << "no count of the bytes read in /proc/" << pid << "/io";
  return -1;
}

int tellTheTest = -1;
void TellTheTest() { [[maybe_unused]] const ssize_t n = ::write(tellTheTest, "!", 1); }

// Reads the terminal's output for up to `patience`; false once the program's side has closed.
bool ReadSome(Job& job, std::chrono::milliseconds patience) {
  pollfd watched{job.master, POLLIN, 0};
  if (::poll(&watched, 1, static_cast<int>(patience.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t n = ::read(job.master, buffer, sizeof buffer);
  if (n <= 0) return false;
  job.terminal.append(buffer, static_cast<std::size_t>(n));
  return true;
}

using JobStep = std::function<void(Job&)>;

JobStep WaitFor(std::string text) {
  return [text](Job& job) {
    const auto deadline = Clock::now() + kPatience;
    while (job.terminal.find(text, job.seen) == std::string::npos && Clock::now() < deadline) {
      if (!ReadSome(job, std::chrono::milliseconds(100))) break;
    }
    const std::size_t at = job.terminal.find(text, job.seen);
    if (at == std::string::npos) {
      ADD_FAILURE() << "never shown: " << text;
      job.stuck = true;
      return;
    }
    job.seen = at + text.size();
  };
}

// The first frame is complete once its cursor is shown (it is hidden while the frame is drawn,
// so "\x1b[?25l" is its start): a signal sent earlier could cut the frame in two.
const JobStep kStarted = WaitFor("\x1b[?25h");

JobStep Type(std::string keys) {
  return [keys](Job& job) {
    if (job.typedUnread == 0) job.readBeforeTyping = BytesRead(job.program);
    job.typedUnread += keys.size();
    EXPECT_EQ(::write(job.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
}

JobStep Signal(int signal) {
  return [signal](Job& job) { ::kill(job.program, signal); };
}

JobStep Resize(unsigned short columns, unsigned short rows) {
  return [columns, rows](Job& job) {
    const winsize size{rows, columns, 0, 0};
    ::ioctl(job.master, TIOCSWINSZ, &size);
  };
}

JobStep Pause(int milliseconds) {
  return [milliseconds](Job&) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
}

// Until the program has read all that was typed: it waits at a key with nothing else to read,
// so the bytes it has read grow by those typed and no more.
const JobStep kAllRead = [](Job& job) {
  const long long expected = job.readBeforeTyping + static_cast<long long>(job.typedUnread);
  const auto deadline = Clock::now() + kPatience;
  while (BytesRead(job.program) < expected && Clock::now() < deadline) ReadSome(job, std::chrono::milliseconds(1));
  job.stuck = BytesRead(job.program) != expected;
  EXPECT_FALSE(job.stuck) << "the program read " << BytesRead(job.program) - job.readBeforeTyping << " bytes of "
                          << job.typedUnread << " typed";
  job.typedUnread = 0;
};

const JobStep kTold = [](Job& job) {
  pollfd watched{job.told, POLLIN, 0};
  char byte;
  job.stuck = ::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) != 1 ||
              ::read(job.told, &byte, 1) != 1;
  EXPECT_FALSE(job.stuck) << "the program never told";
};

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(") ");
  return end == std::string::npos ? '?' : text[end + 2];
}

const JobStep kStopped = [](Job& job) {
  const auto deadline = Clock::now() + kPatience;
  while (ProcessState(job.program) != 'T' && Clock::now() < deadline) {
    ReadSome(job, std::chrono::milliseconds(5));
  }
  job.stuck = ProcessState(job.program) != 'T';
  EXPECT_FALSE(job.stuck) << "never stopped";
};

// The modes as the program found them (given back), or not (still taken).
const JobStep kModesGivenBack = [](Job& job) { EXPECT_EQ(ModesOf(job.master), job.modesBefore); };
const JobStep kModesTaken = [](Job& job) { EXPECT_NE(ModesOf(job.master), job.modesBefore); };

struct JobRun {
  int exitCode = -1;  // when the program exited
  int signal = 0;     // when a signal ended it
  std::string terminal;
  std::string standardError;
  std::string modesBefore;
  std::string modesAfter;
};

// Runs `body` as a foreground job in a fresh pseudo-terminal of that size, with TERM=xterm in
// a UTF-8 locale unless `setup` (run in the program's process first) says otherwise, and takes
// the steps; then reads the terminal to its end.
JobRun RunAsJob(unsigned short columns, unsigned short rows, const std::function<void()>& setup,
                const std::function<int(Console&)>& body, const std::vector<JobStep>& steps) {
  const winsize size{rows, columns, 0, 0};
  int master = -1, terminal = -1;
  EXPECT_EQ(::openpty(&master, &terminal, nullptr, nullptr, &size), 0);
  int err[2], report[2], told[2];
  EXPECT_EQ(::pipe(err), 0);
  EXPECT_EQ(::pipe(report), 0);
  EXPECT_EQ(::pipe(told), 0);
  Job job;
  job.master = master;
  job.told = told[0];
  job.modesBefore = ModesOf(terminal);

  const pid_t shell = ::fork();
  if (shell == 0) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    ::dup2(terminal, STDIN_FILENO);
    ::dup2(terminal, STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (const int fd : {terminal, master, err[0], err[1], report[0], told[0]}) ::close(fd);
    const pid_t program = ::fork();
    if (program == 0) {
      ::setpgid(0, 0);
      BecomeForeground(STDIN_FILENO);
      ::close(report[1]);
      tellTheTest = told[1];
      ::setenv("TERM", "xterm", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      setup();
      ::_exit(testing::RunAsMainDoes(body, [](std::exception_ptr) { return std::optional<EarlyEnd>{}; }));
    }
    ::close(told[1]);
    ::setpgid(program, program);
    int status = 0;
    [[maybe_unused]] ssize_t n = ::write(report[1], &program, sizeof program);
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    n = ::write(report[1], &status, sizeof status);
    ::_exit(0);
  }
  for (const int fd : {terminal, err[1], report[1], told[1]}) ::close(fd);
  EXPECT_EQ(::read(report[0], &job.program, sizeof job.program), static_cast<ssize_t>(sizeof job.program));

  for (const JobStep& step : steps) {
    step(job);
    if (job.stuck) break;
  }
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline && ReadSome(job, std::chrono::milliseconds(100))) {
  }
  JobRun run;
  int status = 0;
  pollfd ended{report[0], POLLIN, 0};
  if (::poll(&ended, 1, 1000) != 1 || ::read(report[0], &status, sizeof status) != sizeof status) {
    ADD_FAILURE() << "the program did not end; its terminal showed: " << job.terminal;
    ::kill(job.program, SIGKILL);
    ::kill(job.program, SIGCONT);
    ReadSome(job, std::chrono::milliseconds(100));
  }
  ::waitpid(shell, nullptr, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.terminal = job.terminal;
  run.modesBefore = job.modesBefore;
  run.modesAfter = ModesOf(master);
  run.standardError = Drain(err[0]);
  for (const int fd : {master, err[0], report[0], told[0]}) ::close(fd);
  return run;
}

// Shows "Hi" and echoes letters; q ends with 7, any other key with its code (an extended key
// with 100 and its scan code: Up 172, Down 180, Alt-D 132).
int EchoUntilQ(Console& console) {
  console.WriteText("Hi");
  for (;;) {
    const int key = console.GetKey();
    if (key == 'q') return 7;
    if (key == 0) return 100 + console.GetKey();
    if (key < 'a' || key > 'z') return key;
    console.WriteText(std::string(1, static_cast<char>(key)));
  }
}

// Fills the terminal's output until it takes no more (the terminal has stalled), then waits.
int StallTheTerminal(Console& console) {
  console.GetKey();
  const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const std::string filler(4096, '.');
  // The terminal moves what it holds on a moment after a write is refused, and a short write
  // may still fit where a long one did not: full is when a single byte is refused again and
  // again.
  for (int refused = 0; refused < 3;) {
    if (::write(terminal, filler.data(), refused == 0 ? filler.size() : 1) > 0) {
      refused = 0;
    } else {
      ++refused;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ::close(terminal);
  TellTheTest();
  for (;;) console.GetKey();
}

void NoSetup() {}

TEST(ProgramRunner, JobControlIgnoredSignalsAndUnfitTerminals) {
  const std::string takeOver(kTakeOver), giveBack(kGiveBack);
  struct JobCase {
    const char* what;
    std::function<void()> setup;
    std::function<int(Console&)> body;
    unsigned short columns, rows;
    std::vector<JobStep> steps;
    int exitCode;  // -1 when a signal ends the program
    int signal;
    std::string standardError;
    std::function<void(const JobRun&)> check;  // what the terminal received
  };
  const auto endsWith = [](std::string end) {
    return [end](const JobRun& run) { EXPECT_TRUE(run.terminal.ends_with(end)) << run.terminal; };
  };
  const auto givenBackOnceAtTheEnd = [&](std::string leftOnScreen) {
    return [=](const JobRun& run) {
      EXPECT_EQ(run.terminal.find(giveBack), run.terminal.size() - giveBack.size() - leftOnScreen.size())
          << run.terminal;
    };
  };
  const std::string refusal = "cannot show a full screen; start it from a terminal window.\n";
  const JobCase cases[] = {
      {"SIGHUP ignored at start stays ignored: the program runs on in its full screen",
       [] { std::signal(SIGHUP, SIG_IGN); }, EchoUntilQ, 80, 25,
       {kStarted, Signal(SIGHUP), Type("x"), WaitFor("x"), kModesTaken, Type("q")}, 7, 0, "",
       givenBackOnceAtTheEnd("Hix\r\n")},
      {"stop and continue: given back before it stops, taken again and drawn whole after", NoSetup, EchoUntilQ,
       80, 25,
       // The stop comes after the first frame is whole (its cursor shown), so that the frame
       // compared below is not one the stop cut in two.
       {WaitFor("\x1b[?25h"), Signal(SIGTSTP), kStopped, kModesGivenBack, WaitFor(giveBack), Signal(SIGCONT), WaitFor(takeOver),
        WaitFor("\x1b[?25h"), kModesTaken, Type("q")},
       7, 0, "",
       [&](const JobRun& run) {
         // The keyboard protocol is asked for once, at start; this terminal does not answer.
         const std::string asked = takeOver + std::string(testing::kAskKeyboardProtocol);
         const std::size_t frameEnd = run.terminal.find("\x1b[?25h") + 6;
         const std::string frame = run.terminal.substr(asked.size(), frameEnd - asked.size());
         EXPECT_EQ(run.terminal, asked + frame + giveBack + takeOver + frame + giveBack + "Hi\r\n");
       }},
      {"Ctrl-Z is a key, not a stop", NoSetup, EchoUntilQ, 80, 25, {kStarted, Type("\x1a")}, 26, 0, "",
       givenBackOnceAtTheEnd("Hi\r\n")},
      {"stop and continue in a terminal that speaks the keyboard protocol: popped before the stop, pushed again "
       "after it",
       NoSetup, EchoUntilQ, 80, 25,
       {WaitFor(std::string(testing::kAskKeyboardProtocol)), Type(std::string(testing::kKeyboardProtocolAnswer)),
        WaitFor(std::string(testing::kPushKeyboardProtocol)), Signal(SIGTSTP), kStopped, kModesGivenBack,
        WaitFor(std::string(testing::kPopKeyboardProtocol) + giveBack), Signal(SIGCONT),
        WaitFor(takeOver + std::string(testing::kPushKeyboardProtocol)), kModesTaken, Type("\x1b[27u")},
       27, 0, "", endsWith(std::string(testing::kPopKeyboardProtocol) + giveBack + "Hi\r\n")},
      {"a second signal while the first gives a stalled terminal back waits its turn", NoSetup, StallTheTerminal,
       80, 25, {kStarted, Type("f"), kTold, Signal(SIGHUP), Pause(200), Signal(SIGTERM)}, -1, SIGHUP, "", endsWith(giveBack)},
      {"TERM=dumb is refused before anything is written", [] { ::setenv("TERM", "dumb", 1); }, EchoUntilQ, 80, 25,
       {}, 1, 0, "prog: this terminal (TERM=dumb) " + refusal, endsWith("")},
      {"no TERM is refused likewise", [] { ::unsetenv("TERM"); }, EchoUntilQ, 80, 25, {}, 1, 0,
       "prog: this terminal (TERM is not set) " + refusal, [](const JobRun& run) { EXPECT_EQ(run.terminal, ""); }},
      {"keys typed behind the too-small notice have no effect", NoSetup, EchoUntilQ, 70, 20,
       {WaitFor("70 x 20."), Type("\x1b[B\x1b"), kAllRead, Pause(150), Resize(80, 25), WaitFor("Hi"),
        WaitFor("\x1b[?25h"), Type("q")},
       7, 0, "", givenBackOnceAtTheEnd("Hi\r\n")},
      {"Ctrl-C behind the too-small notice still ends the program", NoSetup, EchoUntilQ, 70, 20,
       {WaitFor("70 x 20."), Type("\x03")}, kBreakExitCode, 0, "", endsWith(giveBack + "^C\r\r\n")},
      {"a slow arrow is an arrow", NoSetup, EchoUntilQ, 80, 25, {kStarted, Type("\x1b["), kAllRead, Pause(300), Type("A")},
       172, 0, "", givenBackOnceAtTheEnd("Hi\r\n")},
      {"in a UTF-8 locale a late continuation byte makes no Alt-D", NoSetup, EchoUntilQ, 80, 25,
       {kStarted, Type("\xe4"), kAllRead, Pause(300), Type("\xbd\xa0q")}, 7, 0, "", givenBackOnceAtTheEnd("Hi\r\n")},
      // The game list's search keys as they reach it in a UTF-8 locale: F3 (as xterm and tmux send
      // it) as its scan code, "/" and an e acute typed into the prompt as code page 437's 130.
      {"F3 arrives as scan code 61", NoSetup, EchoUntilQ, 80, 25, {kStarted, Type("\x1bOR")}, 161, 0, "",
       givenBackOnceAtTheEnd("Hi\r\n")},
      {"/ arrives as itself", NoSetup, EchoUntilQ, 80, 25, {kStarted, Type("/")}, '/', 0, "",
       givenBackOnceAtTheEnd("Hi\r\n")},
      {"e acute arrives as 130", NoSetup, EchoUntilQ, 80, 25, {kStarted, Type("\xc3\xa9")}, 130, 0, "",
       givenBackOnceAtTheEnd("Hi\r\n")},
      {"outside one (LANG=C) a lone high byte is 8-bit meta, as before", [] { ::setenv("LC_ALL", "C", 1); },
       EchoUntilQ, 80, 25, {kStarted, Type("\xe4")}, 132, 0, "", givenBackOnceAtTheEnd("Hi\r\n")},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.what);
    const JobRun run = RunAsJob(c.columns, c.rows, c.setup, c.body, c.steps);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_EQ(run.standardError, c.standardError);
    EXPECT_EQ(run.modesAfter, run.modesBefore);
    c.check(run);
  }
}

}  // namespace
}  // namespace cheatfolio
